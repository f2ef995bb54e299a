#!/usr/bin/env bash
# Screenshots of the real program for the guide: the main window with the sample picture, and the
# custom filter dialog in its 5 x 5 form. Run by make-guide.sh, on a display.
set -euo pipefail
cd "$(dirname "$0")/.."
app=$1
source tests/e2e/e2e-lib.sh

QT_QPA_PLATFORM=xcb "$app" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
main=$(wait_window '^Image Processing$')

open_picture "$PWD/docs/sample.jpg"
sleep 0.5
import -window "$main" -strip -define png:exclude-chunks=date,time docs/screenshot.png

choose Right Down Down Down Down Down Down
custom=$(wait_window '^Custom Filter$')
click_at "$custom" 200 $((100 + $(menu_bar_height "$custom" 202)))   # "5 X 5"
sleep 0.5
import -window "$custom" -strip -define png:exclude-chunks=date,time docs/guide/custom-dialog.png
