#!/usr/bin/env bash
# What a user waits for when opening a photo: Open Image of an 800 x 800 JPEG in the real desktop
# program under Xvfb, from the Return that confirms the Open dialog to the caption that names the
# picture (set once every row is read in; the last paint follows within a frame). With a second
# build given, the two programs are measured in turns and their medians compared.
# Usage: bench/desktop-open-speed.sh [BUILD_DIR] [OTHER_BUILD_DIR] [RUNS]   (default build/release, none, 9)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
other=${2:-}
runs=${3:-9}
source bench/bench-lib.sh
start_desktop_bench "$@"
convert -size 800x800 -seed 7 plasma:fractal -quality 90 "$work/p800.jpg"

now_ms() { date +%s%3N; }

# One Open Image in a fresh program: milliseconds from the dialog's Return to the caption.
open_once() {
  local program=$1 dialog start
  start_window '^Image Processing$' "$work/program.log" env QT_QPA_PLATFORM=xcb "$program"
  choose Down
  dialog=$(wait_window '^Open$')
  type_to "$dialog" "$work/p800.jpg"
  start=$(now_ms)
  xdotool key --window "$dialog" Return
  until xdotool search --onlyvisible --name '^p800\.jpg    \(800, 800\)$' >/dev/null 2>&1; do :; done
  echo $(($(now_ms) - start))
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  pid=""
}

ours=() theirs=()
for _ in $(seq "$runs"); do
  ours+=("$(open_once "$build/app/imageproc")")
  [[ -n "$other" ]] && theirs+=("$(open_once "$other/app/imageproc")")
done
o=$(printf '%s\n' "${ours[@]}" | median)
echo "Open Image of an 800 x 800 JPEG, Return to caption, median of $runs runs"
echo "  $build: ${o} ms   [${ours[*]}]"
if [[ -n "$other" ]]; then
  t=$(printf '%s\n' "${theirs[@]}" | median)
  echo "  $other: ${t} ms   [${theirs[*]}]"
  awk -v o="$o" -v t="$t" 'BEGIN { if (t > 0) printf "  ratio: %.2f (goal: at most 1)\n", o / t }'
fi
