#!/usr/bin/env bash
# What a user sees: Smooth of an 800 x 800 picture in the real desktop program under Xvfb
# (progress window, its repaints and the event pump included), read from the completion message,
# against the same run headless (imageproc-cli's completion message).
# Usage: bench/desktop-speed.sh [BUILD_DIR] [RUNS]   (default build/release, 7 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-7}
source bench/bench-lib.sh
start_desktop_bench "$@"
convert -size 800x800 -seed 7 plasma:fractal "$work/p800.jpg"

seconds() { sed -n 's/^Processing completed in \(-\?[0-9]*\.[0-9]*\)$/\1/p'; }

headless=()
for _ in $(seq "$runs"); do
  headless+=("$("$build/cli/imageproc-cli" --verbose --input "$work/p800.jpg" --output "$work/o.bmp" smooth \
    2>&1 >/dev/null | seconds)")
done

start_window '^Image Processing$' "$work/program.log" env QT_QPA_PLATFORM=xcb "$build/app/imageproc"
open_picture "$work/p800.jpg"
desktop=()
for _ in $(seq "$runs"); do
  choose Right
  box=$(wait_window '^Image Processing$' 60)
  desktop+=("$(message_text "$box" | seconds)")
  keys_to "$box" Escape
  wait_gone '^Image Processing$'
done

h=$(printf '%s\n' "${headless[@]}" | median)
d=$(printf '%s\n' "${desktop[@]}" | median)
echo "smooth 800x800, median of $runs runs"
echo "  headless (imageproc-cli): ${h} s   [${headless[*]}]"
echo "  desktop (real windows):   ${d} s   [${desktop[*]}]"
awk -v d="$d" -v h="$h" 'BEGIN { if (h > 0) printf "  desktop / headless: %.2f (goal: at most 2)\n", d / h }'
