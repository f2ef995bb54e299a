#!/usr/bin/env bash
# The Custom Filter dialog of the built desktop program in real X windows under a window manager
# (openbox, on a 1024 x 768 Xvfb screen), at the keyboard: a showing has the keyboard in its first
# weight box, so that digits typed at once land there, and so does the next showing after Cancel
# pressed with the mouse; F10 reaches its File menu (Save Filter, whose file holds the digits);
# Load Filter of a picture says that it is no filter file and leaves the dialog's title as it was.
# Usage: dialog_window_test.sh path/to/imageproc
set -euo pipefail

program=${1:?usage: dialog_window_test.sh path/to/imageproc}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/e2e-lib.sh"
[[ "${2:-}" == "--inside" ]] || rerun_in_x_server "$0" "$program" xprop xclip convert openbox

open_window_manager_test dialog_window_test

start_openbox "$work/openbox.log" || fail "openbox did not start"

# A 1 x 1 picture keeps the window narrow: a click near its right edge opens Process Image, whose
# last item is Custom Filter.
convert -size 1x1 xc:'#808080' -type TrueColor "BMP3:$work/one.bmp"
start_window '^one\.bmp    \(1, 1\)$' "$work/stderr" env QT_QPA_PLATFORM=xcb "$program" "$work/one.bmp" ||
  fail "the program's window did not come"
sleep 0.3
custom_filter() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$main")"
  click_at "$main" $((WIDTH - 12)) 9
  sleep 0.3
  xdotool key Up Return
  dialog=$(wait_window "$1") || fail "Custom Filter showed no dialog named like '$1'"
  sleep 0.5
}

# Digits typed with nothing chosen first go to whatever has the keyboard; Save Filter, reached
# with F10 from the keyboard, then writes them: box 6 (the first of the 3 x 3 grid) is line 10.
typed_lands_in_the_first_box() {
  local digits=$1 file=$2 name
  name=$(basename "$file")
  xdotool key --delay 40 $(sed 's/./& /g' <<<"$digits")
  xdotool key --delay 60 F10 Down Return
  local save
  save=$(wait_window '^Save As$|^Save Filter$|^Save$') || fail "F10, Down, Return in the dialog showed no save dialog"
  type_into_dialog "$save" "$file"
  for _ in $(seq 100); do [[ -s "$file" ]] && break; sleep 0.1; done
  [[ -s "$file" ]] || fail "Save Filter wrote no $file"
  local line
  line=$(sed -n 10p "$file" | tr -d '\r')
  [[ "$line" == "\"$digits\"" ]] || fail "typed $digits into the showing, but box 6 holds $line"
  wait_window "^${name//./\\.}\$" >/dev/null || fail "the dialog's title is not $name after Save Filter"
}

custom_filter '^Custom Filter$'
typed_lands_in_the_first_box 7 "$work/first.flr"
echo "ok: the dialog opens with the keyboard in its first weight box; F10 reaches Save Filter"

# Cancel with the mouse, and the next showing.
click_at "$dialog" 202 $((180 + $(menu_bar_height "$dialog" 202)))
wait_gone '^first\.flr$' || fail "Cancel left the dialog up"
custom_filter '^first\.flr$'
typed_lands_in_the_first_box 42 "$work/second.flr"
echo "ok: after Cancel with the mouse, the next showing has the keyboard in the first weight box"

# Load Filter of a picture: a message that says so, and the dialog as it was.
convert -size 4x4 xc:red "$work/photo.jpg"
xdotool key --delay 60 F10 Down Down Return
open=$(wait_window '^Open$|^Load Filter$') || fail "F10, Down, Down, Return in the dialog showed no open dialog"
type_into_dialog "$open" "$work/photo.jpg"
box=$(wait_window '^Image Processing$') || fail "Load Filter of a picture said nothing"
text=$(message_text "$box")
[[ "$text" == "Load Filter left the dialog as it was: $work/photo.jpg holds bytes that are not UTF-8 text (byte 1), which no filter file holds." ]] ||
  fail "Load Filter of a picture said: $text"
keys_to "$box" Return
wait_gone '^Image Processing$' || fail "the message stayed"
xdotool search --onlyvisible --name '^second\.flr$' >/dev/null || fail "the dialog's title changed"
echo "PASS: the Custom Filter dialog at the keyboard, under a window manager"
