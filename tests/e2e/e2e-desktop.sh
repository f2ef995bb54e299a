#!/usr/bin/env bash
# Drives the real desktop program through its menus and dialogs, as a user does, under Xvfb:
# Open Image, Smooth, Custom Filter with Process Now, Save Image, Exit. Then compares the saved
# picture with imageproc-cli's on the same picture and commands, pixel for pixel.
# Usage: e2e-desktop.sh IMAGEPROC IMAGEPROC_CLI PICTURE LOGDIR   (run under xvfb-run)
set -euo pipefail
app=$1 cli=$2 picture=$3 logdir=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e-lib.sh"

work=$(mktemp -d)
mkdir -p "$logdir"
app_pid=""
finish() {
  local status=$?
  if ((status != 0)); then
    import -window root "$logdir/e2e-failure.png" 2>/dev/null || true
    echo "failed; screenshot in $logdir/e2e-failure.png, program output in $logdir/e2e-app.log" >&2
  fi
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

cp "$picture" "$work/"
name=$(basename "$picture")
saved="$work/saved.bmp"


start_window '^Image Processing$' "$logdir/e2e-app.log" env QT_QPA_PLATFORM=xcb "$app"
app_pid=$pid

# File > Open Image, and the real Open dialog; the caption names the file and its size.
open_picture "$work/$name"
size=$(identify -format '%w, %h' "$picture")
wait_window "^${name//./\\.}    \\(${size}\\)\$" >/dev/null

# Process Image > Smooth, and its completion message.
choose Right
box=$(wait_window '^Image Processing$' 60)
text=$(message_text "$box")
[[ "$text" == "Processing completed in "* ]] || { echo "unexpected message: $text" >&2; exit 1; }
keys_to "$box" Escape
wait_gone '^Image Processing$'

# Process Image > Custom Filter, Process Now in the dialog as it first comes up.
choose Right Down Down Down Down Down Down
custom=$(wait_window '^Custom Filter$')
click_at "$custom" 202 $((148 + $(menu_bar_height "$custom" 202)))
box=$(wait_window '^Image Processing$' 60)
keys_to "$box" Return
wait_gone '^Image Processing$'

# File > Save Image, to a new file typed into the real Save dialog.
choose Down Down
dialog=$(wait_window '^Save As$')
keys_to "$dialog" ctrl+a
type_to "$dialog" "$saved"
keys_to "$dialog" Return
for _ in $(seq 100); do [[ -s "$saved" ]] && break; sleep 0.1; done
[[ -s "$saved" ]] || { echo "Save Image wrote nothing" >&2; exit 1; }

# File > Exit ends the program with status 0.
choose Down Down Down
status=0
wait "$app_pid" || status=$?
app_pid=""
((status == 0)) || { echo "the program ended with status $status" >&2; exit 1; }

# The same session headless.
"$cli" --save-filter "$work/initial.flr"
"$cli" --input "$work/$name" --output "$work/cli.bmp" smooth "custom=$work/initial.flr" 2>/dev/null
cmp "$saved" "$work/cli.bmp" || { echo "the desktop program and imageproc-cli differ" >&2; exit 1; }
echo "desktop run through the menus matches imageproc-cli"
