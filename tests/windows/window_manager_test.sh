#!/usr/bin/env bash
# The built desktop program in real X windows under a window manager (openbox, on a 1024 x 768
# Xvfb screen): a window that a large picture would push below the screen is moved up just
# enough and keeps its size, one that fits keeps its place, and the Open and Save dialogs come
# up over the main window and on the screen.
# The windows' chrome, read from the properties the program and the window manager set: the main
# window a normal one fixed at its picture's size, the progress window a utility window and the
# boxes and dialogs dialogs, none offering to maximise, the progress window not demanding
# attention, each with the program's icon and wide enough for its whole title.
# Usage: window_manager_test.sh path/to/imageproc
set -euo pipefail

program=${1:?usage: window_manager_test.sh path/to/imageproc}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/e2e-lib.sh"
[[ "${2:-}" == "--inside" ]] || rerun_in_x_server "$0" "$program" xprop xwininfo convert openbox fc-match

open_window_manager_test window_manager_test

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

# The chrome of a window as the program sets it: its type, a fixed size (the minimum its
# maximum), an icon, and a width that holds the title: the title in openbox's title font (bold, 8
# points) and beside it the icon and the iconify, maximise and close buttons, each as wide as the
# title bar (title_bar, of the main window's frame) is high.
chrome_of() {
  local id=$1 type=$2 what=$3 hints min max title text_width
  xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q "= _NET_WM_WINDOW_TYPE_$type\b" ||
    fail "$what is not of the type $type: $(xprop -id "$id" _NET_WM_WINDOW_TYPE)"
  hints=$(xprop -id "$id" WM_NORMAL_HINTS)
  min=$(sed -n 's/.*minimum size: //p' <<<"$hints") max=$(sed -n 's/.*maximum size: //p' <<<"$hints")
  [[ -n $min && $min == "$max" ]] || fail "$what is not fixed: $hints"
  xprop -id "$id" _NET_WM_ICON | grep -q 'Icon (' || fail "$what has no icon of its own"
  title=$(xprop -id "$id" WM_NAME | sed -E 's/^[^"]*"(.*)"$/\1/')
  text_width=$(convert -font "$(fc-match -f '%{file}' 'sans:bold')" -pointsize 8 -density 96 \
    label:"$title" -format %w info:)
  frame_of "$id"
  ((inner_width >= text_width + 4 * title_bar)) ||
    fail "$what is $inner_width wide, too narrow for its title \"$title\" ($text_width) and its buttons"
}

# What the window manager allows and says of a window (xprop's lines for it): a size it does not
# offer to maximise, and no demand for attention.
managed_as_fixed() {
  local lines=$1 what=$2
  grep -q '_NET_WM_ALLOWED_ACTIONS(ATOM) = .*MOVE' <<<"$lines" || fail "$what was not managed: $lines"
  ! grep -q MAXIMIZE <<<"$lines" || fail "$what can be maximised: $lines"
  ! grep -q DEMANDS_ATTENTION <<<"$lines" || fail "$what demands attention: $lines"
}
managed() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS _NET_WM_STATE; }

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

# The chrome of every window: the main window at rest, the box that ends a Diffuse, the
# progress window (kept once made, hidden between runs: what the window manager says of it is
# watched through a second run), and the Custom Filter dialog.
start '^large\.bmp    \(800, 800\)$' "$work/large.bmp"
title_bar=$e_top
((title_bar > 0)) || fail "openbox gave the main window no title bar"
chrome_of "$main" NORMAL "the main window"
managed_as_fixed "$(managed "$main")" "the main window"
diffuse() {
  keys_to "$main" F10 Right Down Down Down Down Return
  box=$(wait_window '^Image Processing$') || fail "Diffuse showed no message box at its end"
  settled_frame "$box"
}
diffuse
chrome_of "$box" DIALOG "the message box"
managed_as_fixed "$(managed "$box")" "the message box"
keys_to "$box" Return
wait_gone '^Image Processing$' || fail "Return left the message box up"
progress=$(xdotool search --name '^Diffusing image \.\.\.$' | head -n 1)
[[ -n $progress ]] || fail "Diffuse made no progress window"
chrome_of "$progress" UTILITY "the progress window"
xprop -spy -id "$progress" _NET_WM_ALLOWED_ACTIONS _NET_WM_STATE >"$work/progress.spy" 2>&1 &
spy=$!
sleep 0.3
diffuse
kill "$spy"
managed_as_fixed "$(cat "$work/progress.spy")" "the progress window"
keys_to "$box" Return
wait_gone '^Image Processing$' || fail "Return left the message box up"
keys_to "$main" F10 Right Up Return
custom=$(wait_window '^Custom Filter$') || fail "F10, Right, Up, Return showed no Custom Filter dialog"
settled_frame "$custom"
chrome_of "$custom" DIALOG "the Custom Filter dialog"
managed_as_fixed "$(managed "$custom")" "the Custom Filter dialog"
click_at "$custom" 202 $((180 + $(menu_bar_height "$custom" 202)))  # Cancel
wait_gone '^Custom Filter$' || fail "Cancel left the Custom Filter dialog up"
leave
echo "ok: the main window, the progress window, the message box and the Custom Filter dialog have the chrome of their kind"
echo "PASS: the window stays on the screen and the file dialogs come over it, and every window has the chrome of its kind, under a window manager"
