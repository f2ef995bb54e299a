# shellcheck shell=bash disable=SC2154,SC2034
# Shared by the batch tests: their opening, a corpus of small pictures and the checks on what a
# run wrote. Sourced; start_case sets $cli (the built imageproc-cli) and $work (a scratch folder).

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# start_case CASE IMAGEPROC_CLI: $case_name and $cli set, $work made (removed at exit) and entered.
start_case() {
  case_name=$1
  cli=$(realpath "$2")
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work" || exit
}

run() {  # run NAME ARGS...: status to NAME.status, standard error to NAME.err
  local name=$1
  shift
  local status=0
  "$cli" "$@" 2>"$name.err" || status=$?
  echo "$status" >"$name.status"
}

# A few dozen small pictures of each format the loader reads, all different, in $work/corpus,
# with a file that is not a picture and one that is cut off among them. Writes the list of
# their paths, one a line, to $work/corpus.list.
make_corpus() {
  local count=${1:-24} i w h
  mkdir -p "$work/corpus"
  for ((i = 1; i <= count; i++)); do
    w=$((3 + (i * 7) % 41)) h=$((3 + (i * 11) % 37))
    convert -seed "$i" -size "${w}x${h}" plasma:fractal \
      -write "$work/corpus/p$i.png" -write "$work/corpus/g$i.gif" \
      -write "$work/corpus/b$i.bmp" -quality 85 "$work/corpus/j$i.jpg"
  done
  echo "not a picture" >"$work/corpus/notes.bmp"
  convert -size 801x4 xc:red png:- | head -c 120 >"$work/corpus/cut.png"
  (cd "$work" && find corpus -type f | sort) >"$work/corpus.list"
}

# The lines of standard error with what varies from run to run (the seconds) taken out.
steady() {
  sed -E 's/completed in [0-9]*\.[0-9]{3}$/completed in T/; s/, [0-9]+\.[0-9] s$/, T s/' "$1"
}

# Fails unless the two folders hold the same names with the same bytes.
same_tree() {
  diff -r "$1" "$2" >/dev/null || fail "$1 and $2 differ: $(diff -rq "$1" "$2" | head -3)"
  [[ -n "$(ls -A "$1")" ]] || fail "$1 is empty"
}
