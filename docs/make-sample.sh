#!/usr/bin/env bash
# Draws the guide's sample picture, a small landscape, so that every picture of the guide comes
# from a picture the project made itself. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 320x240 gradient:'#5b8fd6-#f4d9b5' \
  -fill '#ffd75e' -draw 'circle 248,58 248,84' \
  -fill '#7a9b5a' -draw 'polygon 0,150 60,118 130,140 200,104 270,132 320,120 320,240 0,240' \
  -fill '#4f7a3a' -draw 'polygon 0,180 90,150 170,176 250,148 320,170 320,240 0,240' \
  -fill '#8a5a3c' -draw 'rectangle 118,150 170,196' \
  -fill '#b23a2e' -draw 'polygon 110,152 144,124 178,152' \
  -fill '#f2e9c9' -draw 'rectangle 132,170 146,196' \
  -fill '#2f5426' -draw 'circle 40,172 40,156' -draw 'circle 70,186 70,168' \
  -draw 'circle 262,176 262,158' -draw 'circle 292,190 292,172' \
  -fill '#6b4a2f' -draw 'rectangle 38,172 42,200' -draw 'rectangle 68,186 72,214' \
  -draw 'rectangle 260,176 264,204' -draw 'rectangle 290,190 294,218' \
  -fill '#3d6db3' -draw 'polygon 0,240 0,214 80,206 180,220 320,212 320,240' \
  -attenuate 0.35 +noise Gaussian -blur 0x0.6 \
  -quality 92 -sampling-factor 1x1 sample.jpg
