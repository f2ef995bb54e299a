#!/usr/bin/env bash
# Writes the picture fuzzer's seeds into fuzz/corpus/picture: small files, a few KB at most,
# of every kind the decoders take their own paths for. The BMP variants, the EXIF orientations
# and a transparent GIF come from the tests' corpus maker; the JPEG, GIF and PNG variants are
# the tests' gradient picture written by cjpeg and ImageMagick.
#
#   fuzz/make-seeds.sh BUILD_DIR      (a configured build of the project, e.g. build/release)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$1")
seeds=$here/fuzz/corpus/picture
for tool in cjpeg convert; do
  command -v "$tool" >/dev/null || { echo "make-seeds: $tool is missing (libjpeg-turbo-progs, imagemagick)" >&2; exit 1; }
done
cmake --build "$build" --target make-corpus >/dev/null
"$build/tests/support/make-corpus" --seeds "$seeds"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tests/support/make-corpus" "$work"
convert "$work/pattern-57x43.png" -crop 40x24+0+0 +repage "$work/base.ppm"
base=$work/base.ppm
small=$work/small.ppm
convert "$base" -crop 16x12+0+0 +repage "$small"

# JPEG: the sampling factors, progression, restart markers, arithmetic coding, colour spaces.
cjpeg -quality 75 -sample 2x2 -outfile "$seeds/jpeg-420.jpg" "$base"
cjpeg -quality 75 -sample 2x1 -outfile "$seeds/jpeg-422.jpg" "$base"
cjpeg -quality 75 -sample 1x1 -outfile "$seeds/jpeg-444.jpg" "$base"
cjpeg -quality 75 -sample 4x1 -outfile "$seeds/jpeg-411.jpg" "$base"
cjpeg -quality 75 -optimize -outfile "$seeds/jpeg-optimized.jpg" "$base"
cjpeg -quality 75 -progressive -outfile "$seeds/jpeg-progressive.jpg" "$base"
cjpeg -quality 75 -progressive -grayscale -outfile "$seeds/jpeg-progressive-grey.jpg" "$small"
cjpeg -quality 75 -restart 1 -outfile "$seeds/jpeg-restart-rows.jpg" "$base"
cjpeg -quality 75 -restart 2B -outfile "$seeds/jpeg-restart-blocks.jpg" "$base"
cjpeg -quality 75 -progressive -restart 1B -outfile "$seeds/jpeg-progressive-restart.jpg" "$small"
cjpeg -quality 75 -arithmetic -outfile "$seeds/jpeg-arithmetic.jpg" "$base"
cjpeg -quality 75 -arithmetic -progressive -outfile "$seeds/jpeg-arithmetic-progressive.jpg" "$small"
cjpeg -quality 75 -grayscale -outfile "$seeds/jpeg-grey.jpg" "$base"
cjpeg -quality 75 -rgb -outfile "$seeds/jpeg-rgb.jpg" "$small"
convert "$small" -colorspace CMYK -quality 75 "$seeds/jpeg-cmyk.jpg"
# One bit flipped in the scan, after which the codes run out of step and fill the picture's
# blocks before the data ends: coded data left before the end marker or a restart marker, which
# libjpeg reports only as stray bytes (the bits chosen from every bit of these files' scans, those
# whose decoded pixels differ most from the file's own).
flip() {  # SEED OFFSET BIT NAME
  local byte
  byte=$(od -An -tu1 -j "$2" -N1 "$seeds/$1" | tr -d ' ')
  { head -c "$2" "$seeds/$1"
    printf "\\$(printf %03o $((byte ^ (1 << $3))))"
    tail -c +"$(($2 + 2))" "$seeds/$1"; } > "$seeds/$4"
}
flip jpeg-420.jpg 736 5 jpeg-420-bytes-after-scan.jpg
flip jpeg-444.jpg 651 7 jpeg-444-bytes-after-scan.jpg
flip jpeg-grey.jpg 370 0 jpeg-grey-bytes-after-scan.jpg
flip jpeg-restart-rows.jpg 685 0 jpeg-restart-rows-bytes-before-restart.jpg
flip jpeg-restart-blocks.jpg 668 0 jpeg-restart-blocks-bytes-before-restart.jpg

# GIF: interlaced, several frames with their own palettes and places, a two-colour palette.
convert "$base" -colors 64 -interlace GIF "$seeds/gif-interlaced.gif"
convert -delay 5 "$small" \( "$small" -negate \) \( "$small" -crop 8x6+2+2 \) -colors 16 \
  -loop 0 "$seeds/gif-frames.gif"
convert "$small" -colors 2 "$seeds/gif-two-colours.gif"
# The first frame inside the screen at an offset, and running past its edges.
convert "$small" -colors 8 -repage 24x16+5+3 "$seeds/gif-offset-frame.gif"
convert "$small" -colors 8 -repage 20x10+8+2 "$seeds/gif-clipped-frame.gif"

# PNG: every colour type and bit depth the decoders treat apart, transparency, interlacing.
# Without the dates ImageMagick writes, so that the seeds come out the same each time.
png() {
  convert "$1" -define png:color-type="$2" -define png:bit-depth="$3" "${@:5}" \
    -define png:exclude-chunks=date,time "$seeds/$4"
}
png "$small" 0 1 png-grey1.png -colorspace Gray
png "$small" 0 4 png-grey4.png -colorspace Gray
png "$small" 0 16 png-grey16.png -colorspace Gray
png "$small" 2 16 png-rgb16.png
png "$small" 3 2 png-palette2.png -colors 4
png "$small" 4 8 png-grey-alpha.png -colorspace Gray -alpha set -channel A -fx "i/w"
png "$small" 6 16 png-rgba16.png -alpha set -channel A -fx "j/h"
png "$small" 2 8 png-rgb-trns.png -transparent "rgb(0,0,0)"
png "$small" 3 8 png-palette-trns.png -colors 8 -transparent "rgb(0,0,0)"
png "$base" 2 8 png-interlaced.png -interlace PNG
png "$small" 3 4 png-palette-interlaced.png -colors 12 -interlace PNG
ls -l "$seeds" | awk 'NR > 1 { total += $5; n++ } END { print n " seeds, " total " bytes" }'
