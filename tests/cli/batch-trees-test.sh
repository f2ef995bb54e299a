#!/usr/bin/env bash
# Folder trees under --output-dir, one case per run: batch-trees-test.sh CASE IMAGEPROC_CLI
#   card    a camera card's tree (the same names in two folders, spaces, a line break, a name
#           that is not UTF-8) kept with --parents and --base, from the command line and from
#           lists, with -j 1 and -j 4: each output the picture's own, where it was below the card
#   checks  what stays as without folders: names that would climb out refused with their reason,
#           collisions caught, an input never its own output, folders made as mkdir -p makes them
set -euo pipefail
source "$(dirname "$0")/batch-lib.sh"
start_case "$@"

nl=$'\n'
odd=$'caf\xe9'  # Latin-1, not UTF-8
card_files=(
  "DCIM/100CANON/IMG_0001.JPG" "DCIM/101CANON/IMG_0001.JPG" "DCIM/101CANON/IMG_0002.JPG"
  "my trip/IMG 0003.png" "my trip/line${nl}break.gif" "$odd/$odd.bmp" "top.png"
)

# The card under $work/card, every picture different; each one's output alone, with -o, in
# $work/reference at its place below the card.
make_card() {
  local i=0 file folder
  for file in "${card_files[@]}"; do
    folder=$(dirname "$file")
    mkdir -p "card/$folder" "reference/$folder"
    convert -seed "$i" -size "$((20 + i * 7))x$((15 + i * 5))" plasma:fractal "card/$file"
    "$cli" "card/$file" -o "reference/${file%.*}.bmp" smooth
    i=$((i + 1))
  done
}

# Fails unless NAME's run ended with status 0 and said nothing.
quiet_success() {
  [[ $(<"$1.status") == 0 && ! -s $1.err ]] || fail "$1: status $(<"$1.status"): $(<"$1.err")"
}

case_card() {
  make_card
  # Flat, as the README's example was: the second IMG_0001 collides with the first.
  find card -type f -print0 | sort -z | run flat --inputs-from - --null --output-dir flat smooth
  [[ $(<flat.status) == 1 ]] || fail "flat: status $(<flat.status)"
  [[ $(grep -c "IMG_0001.JPG: an earlier input has the same output; not written over$" \
    flat.err) == 1 ]] || fail "flat: $(<flat.err)"
  # The README's example, kept below the card.
  find card -type f -print0 | run readme --inputs-from - --null --output-dir readme/ --base card smooth
  quiet_success readme
  same_tree reference readme
  # A list of lines cannot name the picture whose name holds a line break.
  cp -r reference reference-lines
  rm "reference-lines/my trip/line${nl}break.bmp"
  (cd card && find . -type f ! -name "*${nl}*" | LC_ALL=C sort) >lines.list
  local jobs inputs
  for jobs in 1 4; do
    # A NUL list of absolute names, kept below the card.
    find "$work/card" -type f -print0 | sort -z |
      run "base$jobs" --inputs-from - --null --output-dir "base$jobs" --base "$work/card" \
        -j "$jobs" smooth
    quiet_success "base$jobs"
    same_tree reference "base$jobs"
    # The command line's names, kept as given, from a relative path with a ./ in it.
    mapfile -d '' inputs < <(find ./card -type f -print0 | sort -z)
    run "parents$jobs" "${inputs[@]}" --output-dir "parents$jobs/" --parents -j "$jobs" smooth
    quiet_success "parents$jobs"
    same_tree reference "parents$jobs/card"
    [[ $(ls "parents$jobs") == card ]] || fail "parents$jobs: $(ls "parents$jobs")"
    # The list's names as find gives them from inside the card.
    (cd card && run "../lines$jobs" --inputs-from ../lines.list --output-dir "../lines$jobs" \
      --parents -j "$jobs" smooth)
    quiet_success "lines$jobs"
    same_tree reference-lines "lines$jobs"
  done
}

case_checks() {
  make_card
  # Names that would climb out of the output folder: refused, with their reasons, and the rest
  # made; nothing is written outside the folder.
  run climb "card/../card/top.png" "$work/card/top.png" "card/DCIM/100CANON/IMG_0001.JPG" \
    --output-dir climb --parents smooth
  [[ $(<climb.status) == 1 ]] || fail "climb: status $(<climb.status)"
  grep -qx "imageproc-cli: card/../card/top.png: a name through '..' would climb out of the output folder" \
    climb.err || fail "climb: $(<climb.err)"
  grep -qx "imageproc-cli: $work/card/top.png: an absolute name would climb out of the output folder; give --base" \
    climb.err || fail "climb: $(<climb.err)"
  [[ $(find climb -type f) == climb/card/DCIM/100CANON/IMG_0001.bmp ]] ||
    fail "climb made $(find climb -type f)"
  # Joined as they come, the absolute name would have been its own folder's.
  [[ ! -e card/top.bmp ]] || fail "an output outside its folder"
  # Not below the base.
  run outside card/top.png --output-dir outside --base card/DCIM smooth
  [[ $(<outside.status) == 1 && -z $(find outside -type f) ]] ||
    fail "outside the base: status $(<outside.status)"
  grep -qx "imageproc-cli: card/top.png: not below the --base folder, so it has no place under the output folder" \
    outside.err || fail "outside the base: $(<outside.err)"

  # A collision in the tree: the same path with two extensions.
  convert -size 5x5 xc:red "card/DCIM/100CANON/IMG_0001.png"
  run twice card/DCIM/100CANON/IMG_0001.JPG card/DCIM/100CANON/IMG_0001.png \
    --output-dir twice --parents smooth
  [[ $(<twice.status) == 2 && ! -e twice ]] || fail "twice: status $(<twice.status)"
  grep -q "two inputs would both be saved as twice/card/DCIM/100CANON/IMG_0001.bmp" twice.err ||
    fail "twice: $(<twice.err)"
  find card/DCIM/100CANON -type f | LC_ALL=C sort |
    run twice-listed --inputs-from - --output-dir twice --base card -j 3 smooth
  [[ $(<twice-listed.status) == 1 ]] || fail "twice listed: status $(<twice-listed.status)"
  grep -qx "imageproc-cli: card/DCIM/100CANON/IMG_0001.png: an earlier input has the same output; not written over" \
    twice-listed.err || fail "twice listed: $(<twice-listed.err)"
  cmp -s twice/DCIM/100CANON/IMG_0001.bmp reference/DCIM/100CANON/IMG_0001.bmp ||
    fail "the first one's output was written over"

  # An input that would be its own output: the tree written into itself.
  cp -r reference self
  run self self/DCIM/100CANON/IMG_0001.bmp --output-dir . --parents smooth
  [[ $(<self.status) == 1 ]] || fail "its own output: status $(<self.status)"
  grep -qx "imageproc-cli: self/DCIM/100CANON/IMG_0001.bmp: the input and its output are the same file" \
    self.err || fail "self: $(<self.err)"
  cmp -s self/DCIM/100CANON/IMG_0001.bmp reference/DCIM/100CANON/IMG_0001.bmp ||
    fail "the input was written over"

  # The folders are made as mkdir -p makes them: the umask's mode.
  (umask 027 && "$cli" "card/my trip/IMG 0003.png" --output-dir modes --parents smooth)
  (umask 027 && mkdir -p "made/card/my trip")
  local folder
  for folder in modes modes/card "modes/card/my trip"; do
    [[ $(stat -c %a "$folder") == $(stat -c %a "made/${folder#modes}") ]] ||
      fail "$folder: mode $(stat -c %a "$folder")"
  done
  # A folder that cannot be made: the output's reason, the other pictures made.
  mkdir blocked && touch "blocked/my trip"
  run blocked card/top.png "card/my trip/IMG 0003.png" --output-dir blocked --base card smooth
  [[ $(<blocked.status) == 1 ]] || fail "blocked: status $(<blocked.status)"
  grep -qx "imageproc-cli: blocked/my trip/IMG 0003.bmp: cannot make its folder: Not a directory" \
    blocked.err || fail "blocked: $(<blocked.err)"
  cmp -s blocked/top.bmp reference/top.bmp || fail "blocked: the other picture was not made"
}

"case_$case_name"
echo "ok: $case_name"
