#!/usr/bin/env bash
# Times the Custom Filter of imageproc-cli against ImageMagick's -morphology Convolve with the
# same kernels, on one 800 x 800 picture and one core: the dialog's first state (the 3 x 3 mean)
# and a 5 x 5 Gaussian of non-integer weights. Both programs run whole, from reading the picture
# to writing a BMP, so the figures include start-up and file work on both sides.
#
#   bench/compare-custom.sh [RUNS]      (RUNS defaults to 20; set CONVERT to choose the convert)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-20}
cli=build/release/cli/imageproc-cli
convert=${CONVERT:-convert}
core=${CORE:-0}
[[ -x "$cli" ]] || { echo "build first: cmake --preset release && cmake --build --preset release" >&2; exit 1; }
command -v "$convert" >/dev/null || { echo "ImageMagick's convert is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$convert" -seed 7 -size 800x800 plasma:fractal "BMP3:$work/in.bmp"

# The 3 x 3 mean as the dialog first shows it, and the 5 x 5 Gaussian with a spread of one pixel.
"$cli" --save-filter "$work/mean.FLR"
gauss=$(awk 'BEGIN { for (r = -2; r <= 2; r++) for (c = -2; c <= 2; c++)
                       printf "%s%.6f", (r + 2 + c + 2 ? "," : ""), exp(-(r*r + c*c) / 2) / (2 * 3.14159265358979) }')
{
  printf '"5"\r\n"1"\r\n"0"\r\n'
  tr ',' '\n' <<<"$gauss" | while read -r w; do printf '"%s"\r\n' "$w"; done
} >"$work/gauss.FLR"

# Mean milliseconds of one run of the command, over $runs runs on one core.
time_ms() {
  local start end
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }  # and warms the caches
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do taskset -c "$core" "$@" >/dev/null 2>&1; done
  end=$(date +%s%N)
  echo $(((end - start) / runs / 1000000))
}

mean=0.111111,0.111111,0.111111,0.111111,0.111111,0.111111,0.111111,0.111111,0.111111
printf '%-28s %12s %12s\n' "kernel (800 x 800, 1 core)" "imageproc" "ImageMagick"
printf '%-28s %10s ms %10s ms\n' "3 x 3 mean (first state)" \
  "$(time_ms "$cli" --input "$work/in.bmp" --output "$work/ours.bmp" "custom=$work/mean.FLR")" \
  "$(time_ms "$convert" "$work/in.bmp" -limit thread 1 -morphology Convolve "3x3: $mean" \
       "BMP3:$work/theirs.bmp")"
printf '%-28s %10s ms %10s ms\n' "5 x 5 Gaussian" \
  "$(time_ms "$cli" --input "$work/in.bmp" --output "$work/ours.bmp" "custom=$work/gauss.FLR")" \
  "$(time_ms "$convert" "$work/in.bmp" -limit thread 1 -morphology Convolve "5x5: $gauss" \
       "BMP3:$work/theirs.bmp")"
