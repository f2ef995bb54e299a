#!/usr/bin/env bash
# The batch's limits, one case per run: batch-limits-test.sh CASE IMAGEPROC_CLI
#   full        a disk that fills: said once, and the later pictures are not tried (needs root
#               to mount a small tmpfs; status 77, skipped, without)
#   jobs-bound  --jobs never starts more threads than pictures in hand, nor past its bound
set -euo pipefail
source "$(dirname "$0")/batch-lib.sh"
start_case "$@"

case_full() {
  mkdir corpus full
  local i
  for ((i = 0; i < 12; i++)); do
    convert -seed "$i" -size 300x300 plasma:fractal "corpus/p$i.png"
  done
  mount -t tmpfs -o size=1m imageproc-test "$work/full" 2>/dev/null || exit 77
  trap 'umount "$work/full"; rm -rf "$work"' EXIT
  "$cli" corpus/p*.png --output-dir reference smooth
  run batch corpus/p*.png --output-dir full/out -j 2 -v smooth
  [[ $(<batch.status) == 1 ]] || fail "a full disk gave status $(<batch.status)"
  local saved full told
  saved=$(ls full/out | wc -l)
  ((saved >= 1 && saved < 12)) || fail "$saved outputs on a disk with room for three"
  full=$(grep -c ": No space left on device$" batch.err || true)
  ((full >= 1 && full <= 2)) || fail "$full pictures tried on the full disk: $(<batch.err)"
  told=$(grep -c "^imageproc-cli: full/out: the disk is full; no further pictures are saved" \
    batch.err || true)
  [[ $told == 1 ]] || fail "the full disk was told $told times: $(<batch.err)"
  grep -q "^12 pictures: $saved saved, 0 refused, $((12 - saved)) failed" batch.err ||
    fail "summary: $(tail -n 1 batch.err)"
  local file
  for file in full/out/*; do
    cmp -s "$file" "reference/${file##*/}" || fail "$file is not whole"
  done
  [[ -z $(find full -name '.imageproc*') ]] || fail "a temporary file was left"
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
