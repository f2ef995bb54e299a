#!/usr/bin/env bash
# Makes the guide's picture of every filter from docs/sample.jpg with imageproc-cli.
# Usage: docs/filter-pictures.sh CLI OUT_DIR   (needs ImageMagick to write PNG)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$1 out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# PNG without time stamps, so that the same pixels give the same file.
png() { convert "$1" -strip -define png:exclude-chunks=date,time "$2"; }

png docs/sample.jpg "$out/original.png"
for filter in smooth sharpen emboss diffuse pixelize solarize; do
  "$cli" --input docs/sample.jpg --output "$work/$filter.bmp" "$filter" 2>/dev/null
  png "$work/$filter.bmp" "$out/$filter.png"
done
for filter in edges soft5x5; do
  "$cli" --input docs/sample.jpg --output "$work/$filter.bmp" "custom=docs/guide/$filter.flr" 2>/dev/null
  png "$work/$filter.bmp" "$out/custom-$filter.png"
done
