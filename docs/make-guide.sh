#!/usr/bin/env bash
# Regenerates every picture of the guide from docs/sample.jpg: each filter's result through
# imageproc-cli, and screenshots of the real program under Xvfb.
# Usage: docs/make-guide.sh [BUILD_DIR]   (default build/release; needs ImageMagick, Xvfb, xdotool)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
cli="$build/cli/imageproc-cli"
app="$build/app/imageproc"
out=docs/guide
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert docs/sample.jpg "$out/original.png"
for filter in smooth sharpen emboss diffuse pixelize solarize; do
  "$cli" --input docs/sample.jpg --output "$work/$filter.bmp" "$filter" 2>/dev/null
  convert "$work/$filter.bmp" "$out/$filter.png"
done
for filter in edges soft5x5; do
  "$cli" --input docs/sample.jpg --output "$work/$filter.bmp" "custom=$out/$filter.flr" 2>/dev/null
  convert "$work/$filter.bmp" "$out/custom-$filter.png"
done

if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" docs/screenshots.sh "$app"
fi
docs/screenshots.sh "$app"
