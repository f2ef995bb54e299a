#!/usr/bin/env bash
# The built desktop program in real X windows under a window manager (openbox, on a 1024 x 768
# Xvfb screen): a window that a large picture would push below the screen is moved up just
# enough and keeps its size, one that fits keeps its place, and the Open and Save dialogs come
# up over the main window and on the screen.
# Usage: window_manager_test.sh path/to/imageproc
set -euo pipefail

program=${1:?usage: window_manager_test.sh path/to/imageproc}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/e2e-lib.sh"
[[ "${2:-}" == "--inside" ]] || rerun_in_x_server "$0" "$program" xprop xwininfo convert openbox

work=$(mktemp -d)
pid= wm=
trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; [[ -n "$wm" ]] && kill "$wm" 2>/dev/null; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  import -window root "$work/failure.png" 2>/dev/null && cp "$work/failure.png" /tmp/window_manager_test-failure.png
  exit 1
}

# The window manager, on this display only; it is up once it has claimed the screen and said
# what area of it windows have.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
workarea() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
    xprop -root _NET_WORKAREA 2>/dev/null | sed -nE 's/.*= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+).*/\1 \2 \3 \4/p' |
    grep .
}
for _ in $(seq 100); do workarea >/dev/null && break; sleep 0.1; done
area=$(workarea) || fail "openbox did not start: $(cat "$work/openbox.log")"
read -r area_x area_y area_width area_height <<<"$area"

# A window's frame, the window manager's border and title bar included: sets left, top, width,
# height (of the frame) and inner_width, inner_height (of the window itself).
frame_of() {
  local info extents
  info=$(xwininfo -id "$1")
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -E 's/.*= //; s/,//g')
  read -r e_left e_right e_top e_bottom <<<"${extents:-0 0 0 0}"
  inner_width=$(awk '/  Width:/ { print $2 }' <<<"$info")
  inner_height=$(awk '/  Height:/ { print $2 }' <<<"$info")
  left=$(($(awk '/Absolute upper-left X:/ { print $4 }' <<<"$info") - e_left))
  top=$(($(awk '/Absolute upper-left Y:/ { print $4 }' <<<"$info") - e_top))
  width=$((inner_width + e_left + e_right))
  height=$((inner_height + e_top + e_bottom))
}

# Waits until the program's window settles (the same frame twice, 0.3 s apart).
settled_frame() {
  local before=
  for _ in $(seq 30); do
    frame_of "$1"
    [[ "$left $top $width $height" == "$before" ]] && return 0
    before="$left $top $width $height"
    sleep 0.3
  done
}

start() {
  start_window "$1" "$work/stderr" env QT_QPA_PLATFORM=xcb "$program" "${@:2}" ||
    fail "no window named like '$1' appeared"
  settled_frame "$main"
}

leave() {
  keys_to "$main" F10 Up Return
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "File, Exit did not end the program"
  pid=
}

# The dialog named like the pattern, opened by the keys: its frame's centre must be the main
# window's, unless that would put the dialog off the screen, and the whole dialog on the screen.
dialog_over_main() {
  local pattern=$1 dialog main_x main_y
  shift
  frame_of "$main"
  main_x=$((left + width / 2)) main_y=$((top + height / 2))
  keys_to "$main" "$@"
  dialog=$(wait_window "$pattern") || fail "$* showed no dialog named like '$pattern'"
  settled_frame "$dialog"
  ((left >= area_x && top >= area_y && left + width <= area_x + area_width &&
    top + height <= area_y + area_height)) ||
    fail "the dialog '$pattern' at $left,$top ($width x $height) is not on the screen"
  local dx=$((left + width / 2 - main_x)) dy=$((top + height / 2 - main_y))
  # Centred, within the rounding of two halves, or moved straight up onto the screen.
  ((dx * dx <= 4 && (dy * dy <= 4 || (dy < 0 && top + height == area_y + area_height)))) ||
    fail "the dialog '$pattern' at $left,$top ($width x $height) is not over the main window (centre off by $dx,$dy)"
  keys_to "$dialog" Escape
  wait_gone "$pattern" || fail "Esc left the dialog '$pattern' up"
}

convert -size 800x800 gradient:red-blue -type TrueColor "BMP3:$work/large.bmp"
convert -size 300x200 xc:'#808080' -type TrueColor "BMP3:$work/small.bmp"

# A picture that fits: the window keeps its designed place, and the Open dialog comes over it.
start '^small\.bmp    \(300, 200\)$' "$work/small.bmp"
read -r small_left small_top <<<"$left $top"
((top >= area_y && top + height <= area_y + area_height)) || fail "the small picture's window is off the screen"
dialog_over_main '^Open$' F10 Down Return
leave
echo "ok: a window that fits keeps its place ($small_left,$small_top); the Open dialog comes over it"

# 800 x 800 pixels, as a picture named on the command line: the window would reach about 230
# pixels below the screen. It keeps its size and its column, and rises just onto the screen: as it
# is higher than the screen, its title bar goes to the top.
start '^large\.bmp    \(800, 800\)$' "$work/large.bmp"
((inner_width == 804)) || fail "the window is $inner_width wide, not 804 (the picture and its border)"
((height > area_height)) || fail "the window ($height high) is not higher than the screen"
((top == area_y)) || fail "the window's frame starts at $top, not at the screen's top $area_y"
# (openbox, asked to move a window it has framed, may put it a pixel aside.)
(((left - small_left) ** 2 <= 1)) || fail "the window moved sideways, to $left, from $small_left"
large_height=$inner_height
large="$left,$top, $width x $height"
dialog_over_main '^Save As$' F10 Down Down Return
leave
echo "ok: an 800 x 800 picture's window rises onto the screen ($large); the Save dialog comes over it"

# The same picture through the Open dialog of a window that is already on the screen.
start '^Image Processing$'
keys_to "$main" F10 Down Return
dialog=$(wait_window '^Open$') || fail "no Open dialog"
type_to "$dialog" "$work/large.bmp"
keys_to "$dialog" Return
main=$(wait_window '^large\.bmp    \(800, 800\)$') || fail "the large picture did not open"
settled_frame "$main"
((top == area_y && (left - small_left) ** 2 <= 1 && inner_height == large_height)) ||
  fail "opened through the dialog, the window is at $left,$top and $inner_height high"
leave
echo "PASS: the window stays on the screen and the file dialogs come over it, under a window manager"
