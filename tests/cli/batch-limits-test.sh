#!/usr/bin/env bash
# The batch's limits, one case per run: batch-limits-test.sh CASE IMAGEPROC_CLI
#   full        a disk that fills: said once, the same pictures saved (and folders made) with
#               -j 1, 2 and 8, those before the first that found no room (needs root to mount a
#               small tmpfs; status 77, skipped, without)
#   jobs-bound  --jobs never starts more threads than pictures in hand, nor past its bound
set -euo pipefail
source "$(dirname "$0")/batch-lib.sh"
start_case "$@"

case_full() {
  mkdir full
  # Pictures of many sizes, so that which of them fit would follow the order they were written
  # in; in folders, so that the folders made for pictures not saved are seen too.
  local i size
  for ((i = 0; i < 16; i++)); do
    size=$((150 + (i * 37) % 200))
    mkdir -p "corpus/d$((i % 5))"
    convert -seed "$i" -size "${size}x$((size + 20))" plasma:fractal \
      "corpus/d$((i % 5))/p$(printf %02d "$i").png"
  done
  find corpus -name '*.png' | LC_ALL=C sort >list
  mount -t tmpfs -o size=1m imageproc-test "$work/full" 2>/dev/null || exit 77
  trap 'umount "$work/full"; rm -rf "$work"' EXIT
  "$cli" --inputs-from list --output-dir reference --parents smooth
  local jobs kept file
  for kept in flat parents; do
    for jobs in 1 2 8; do
      local name=$kept$jobs
      local -a tree=()
      [[ $kept == parents ]] && tree=(--parents)
      run "$name" --inputs-from list --output-dir full/out "${tree[@]}" -j "$jobs" -v smooth
      [[ $(<"$name.status") == 1 ]] || fail "$name: a full disk gave status $(<"$name.status")"
      steady "$name.err" >"$name.said"
      (cd full/out && find . | LC_ALL=C sort) >"$name.saved"
      [[ -z $(find full -name '.imageproc*') ]] || fail "$name: a temporary file was left"
      # Each name is the corpus's once.
      while IFS= read -r file; do
        cmp -s "$file" "$(find reference -name "${file##*/}")" || fail "$name: $file is not whole"
      done < <(find full/out -type f)
      rm -r full/out
    done
    # Every -j says the same and saves the same pictures (and folders) as one job.
    for jobs in 2 8; do
      diff "$kept"1.said "$kept$jobs.said" >/dev/null ||
        fail "$kept -j $jobs said: $(diff "$kept"1.said "$kept$jobs.said")"
      diff "$kept"1.saved "$kept$jobs.saved" >/dev/null ||
        fail "$kept -j $jobs saved: $(diff "$kept"1.saved "$kept$jobs.saved")"
    done
    # One job: the pictures in order up to the first that found no room, said in one line.
    local saved
    saved=$(grep -c '\.bmp$' "$kept"1.saved)
    ((saved >= 2 && saved < 16)) || fail "$saved outputs on a disk with room for a few"
    [[ $(grep -c "No space left" "$kept"1.said) == 0 ]] || fail "said per picture: $(<"$kept"1.said)"
    [[ $(grep -c "^imageproc-cli: " "$kept"1.said) == 1 ]] || fail "not one line: $(<"$kept"1.said)"
    grep -qx "imageproc-cli: full/out: the disk is full; no further pictures are saved in this folder" \
      "$kept"1.said || fail "$kept: $(<"$kept"1.said)"
    diff <(grep -o 'p[0-9][0-9]\.bmp' "$kept"1.saved | LC_ALL=C sort) \
      <(head -n "$saved" list | grep -o 'p[0-9][0-9]' | sed 's/$/.bmp/') >/dev/null ||
      fail "$kept: not the first pictures: $(<"$kept"1.saved)"
    grep -q "^16 pictures: $saved saved, 0 refused, $((16 - saved)) failed" "$kept"1.said ||
      fail "summary: $(tail -n 1 "$kept"1.said)"
  done
}

# Each thread of the batch is seen as a task of the process; counts the most seen at once.
most_threads() {
  local pid=$1 most=0 now
  while kill -0 "$pid" 2>/dev/null; do
    now=$(ls "/proc/$pid/task" 2>/dev/null | wc -l)
    ((now > most)) && most=$now
    sleep 0.005
  done
  echo "$most"
}

case_jobs-bound() {
  mkdir corpus
  convert -seed 3 -size 400x400 plasma:fractal corpus/base.bmp
  local i
  for ((i = 0; i < 3; i++)); do ln corpus/base.bmp "corpus/n$i.bmp"; done
  # Three pictures in a list, whose length is not known: no more than three jobs.
  (cd corpus && ls n*.bmp) | sed 's|^|corpus/|' >list
  local fifo=list.fifo
  mkfifo "$fifo"
  "$cli" --inputs-from "$fifo" --output-dir out -j 5000 -q smooth sharpen emboss &
  local pid=$!
  { cat list; sleep 1; } >"$fifo" &
  local most
  most=$(most_threads "$pid")
  wait "$pid" || fail "the batch failed"
  # The main thread and one job for each picture in hand.
  ((most <= 4)) || fail "$most threads for three pictures"
  [[ $(ls out | wc -l) == 3 ]] || fail "not every picture was saved"
  # Many pictures: never past the bound, which the warning names.
  for ((i = 3; i < 400; i++)); do ln corpus/base.bmp "corpus/n$i.bmp"; done
  (cd corpus && ls n*.bmp) | sed 's|^|corpus/|' >list
  "$cli" --inputs-from list --output-dir many -j 5000 smooth 2>many.err &
  pid=$!
  most=$(most_threads "$pid")
  wait "$pid" || fail "the large batch failed: $(<many.err)"
  local bound
  bound=$(sed -nE 's/^imageproc-cli: warning: --jobs 5000 is more than this machine runs at once; running ([0-9]+), as many as (its [0-9]+ processors? allows?|[0-9]+ MiB of memory allows)$/\1/p' many.err)
  [[ -n $bound ]] || fail "no word of the bound: $(<many.err)"
  ((bound <= 4 * $(nproc))) || fail "a bound of $bound on $(nproc) processors"
  ((most <= bound + 1)) || fail "$most threads past a bound of $bound"
  [[ $(ls many | wc -l) == 400 ]] || fail "not every picture was saved"
}

"case_$case_name"
echo "ok: $case_name"
