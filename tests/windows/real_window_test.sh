#!/usr/bin/env bash
# The built desktop program: -h, --help, --version and a usage error answered without a display;
# then in real X windows under Xvfb: no warning on a start whatever XDG_RUNTIME_DIR holds, and no
# runtime folder left after File, Exit or SIGTERM; it is found by its caption, has its designed
# place and size, and File, Exit ends it with status 0; F10 and a lone Alt reach the menus, and
# the menu bar shows the active menu; a picture named on the command line opens as one chosen in
# the dialog does, down to the saved pixels; a 1 x 1 picture leaves both menu titles usable; a
# file that is no picture gets the dialog path's message box; a missing file is named in its box.
set -euo pipefail

program=${1:?usage: real_window_test.sh path/to/imageproc}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/e2e-lib.sh"

if [[ "${2:-}" != "--inside" ]]; then
  # What the command line answers alone needs no display.
  nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program")
  for option in -h --help; do
    out=$("${nodisplay[@]}" "$option") || { echo "FAIL: $option failed"; exit 1; }
    [[ "$out" == "Usage: imageproc [FILE]"* ]] || { echo "FAIL: $option said: $out"; exit 1; }
  done
  out=$("${nodisplay[@]}" --version) || { echo "FAIL: --version failed"; exit 1; }
  notice="Copyright (C) 2026 The imageproc developers.
License MIT: <https://opensource.org/licenses/MIT>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law."
  [[ "$(head -n 1 <<<"$out")" =~ ^imageproc\ [0-9]+\.[0-9]+\.[0-9]+$ && "$(tail -n +2 <<<"$out")" == "$notice" ]] ||
    { echo "FAIL: --version said: $out"; exit 1; }
  for option in --bogus -x; do
    status=0
    err=$("${nodisplay[@]}" "$option" picture.bmp 2>&1 >/dev/null) || status=$?
    expected="imageproc: unrecognized option '$option'"$'\n'"Try 'imageproc --help' for more information."
    [[ $status -eq 2 && "$err" == "$expected" ]] ||
      { echo "FAIL: $option gave status $status and: $err"; exit 1; }
  done
  echo "ok: -h, --help, --version and an unknown option answer without a display"

  # No display named, and one named that cannot be reached: one line each, status 1.
  status=0
  err=$("${nodisplay[@]}" 2>&1 >/dev/null) || status=$?
  [[ $status -eq 1 && "$err" == "imageproc: no display to start on; start it from a desktop session, or under xvfb-run" ]] ||
    { echo "FAIL: with no display, status $status and: $err"; exit 1; }
  status=0
  unreached=$(mktemp -d)
  err=$(env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR TMPDIR="$unreached" DISPLAY=:4321 QT_QPA_PLATFORM=xcb \
    "$program" 2>&1 >/dev/null) || status=$?
  [[ $status -eq 1 && "$err" == "imageproc: cannot connect to the display :4321" ]] ||
    { echo "FAIL: with a display nobody serves, status $status and: $err"; exit 1; }
  # The runtime folder made for Qt goes with the program.
  [[ -z $(ls -A "$unreached") ]] || { echo "FAIL: with a display nobody serves, left $(ls -A "$unreached")"; exit 1; }
  rm -rf "$unreached"
  echo "ok: no display, or one that cannot be reached, is said in one line"

  rerun_in_x_server "$0" "$program" xclip convert file
fi
source "$here/real-window-lib.sh"

# The menu bar of the main window as it is on the screen, as raw pixels in the file.
menu_bar_shot() {
  import -window "$main" "$work/shot.png"
  convert "$work/shot.png" -crop "339x${bar}+0+0" +repage "rgb:$1"
}

# The same, taken again until it differs from OTHER (for 3 s at most), so that a repaint that
# comes late on a loaded machine is waited for.
menu_bar_changed() {
  local file=$1 other=$2 deadline=$((SECONDS + 3))
  menu_bar_shot "$file"
  while cmp -s "$file" "$other" && ((SECONDS < deadline)); do
    sleep 0.1
    menu_bar_shot "$file"
  done
}


convert -size 37x23 gradient:red-blue -type TrueColor "BMP3:$work/picture.bmp"
convert -size 1x1 xc:'#336699' -type TrueColor "BMP3:$work/one.bmp"
echo "no picture here" >"$work/notes.txt"

# No warning on a start, whatever XDG_RUNTIME_DIR holds: unset (as for root from a plain
# shell), a folder others may read, one left open to all with something planted in it, a folder
# of another user's (as under su), or a usable folder, which is left as it is. Qt gets a fresh
# folder of the program's own in TMPDIR otherwise, which goes when the program ends.
mkdir -p "$work/tmp"
mkdir -m 0755 "$work/open-runtime"
mkdir -m 0777 "$work/shared-runtime"
echo planted >"$work/shared-runtime/planted"
mkdir -m 0700 "$work/own-runtime" "$work/other-runtime"
runtimes=(unset "$work/open-runtime" "$work/shared-runtime" "$work/own-runtime")
[[ $(id -u) -eq 0 ]] && chown 65534 "$work/other-runtime" && runtimes+=("$work/other-runtime")
own_runtime="imageproc-runtime-$(id -u)-??????"
for runtime in "${runtimes[@]}"; do
  start_env=(TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$runtime")
  [[ $runtime == unset ]] && start_env=(-u XDG_RUNTIME_DIR TMPDIR="$work/tmp")
  start '^Image Processing$'
  made=$(find "$work/tmp" -mindepth 1 -maxdepth 1 -name "$own_runtime")
  if [[ $runtime == "$work/own-runtime" ]]; then
    [[ -z $made ]] || fail "with a usable XDG_RUNTIME_DIR, the program made $made"
  else
    [[ $made == "$work/tmp/imageproc-runtime-$(id -u)-"* && $(stat -c %a "$made") == 700 ]] ||
      fail "with XDG_RUNTIME_DIR $runtime, the program made \"$made\""
  fi
  leave
  [[ ! -s "$work/stderr" ]] || fail "with XDG_RUNTIME_DIR $runtime, the program said: $(cat "$work/stderr")"
  [[ -z $(ls -A "$work/tmp") ]] || fail "with XDG_RUNTIME_DIR $runtime, the program left $(ls -A "$work/tmp")"
done
[[ $(stat -c %a "$work/shared-runtime") == 777 && -f "$work/shared-runtime/planted" ]] ||
  fail "the folder open to all was changed"
echo "ok: no warning on a start with XDG_RUNTIME_DIR unset or unusable, nothing left (${#runtimes[@]} cases)"

# SIGTERM ends the program at once, and its folder goes with it; what kill -9 leaves goes at the
# next start.
start_env=(-u XDG_RUNTIME_DIR TMPDIR="$work/tmp")
start '^Image Processing$'
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[[ $status -eq 143 ]] || fail "SIGTERM ended the program with status $status"
[[ -z $(ls -A "$work/tmp") ]] || fail "after SIGTERM the program left $(ls -A "$work/tmp")"
start '^Image Processing$'
killed=$(find "$work/tmp" -mindepth 1 -maxdepth 1 -name "$own_runtime")
kill -KILL "$pid"
wait "$pid" || true
pid=
[[ -d $killed ]] || fail "kill -9 left no folder behind to test with"
start '^Image Processing$'
[[ ! -e $killed ]] || fail "the next start left $killed, which kill -9 had left"
leave
[[ -z $(ls -A "$work/tmp") ]] || fail "after kill -9 and a start, $(ls -A "$work/tmp") is left"
start_env=()
echo "ok: SIGTERM removes the runtime folder; the next start removes what kill -9 left"

# The same for a user who is not root, with no XDG_RUNTIME_DIR (as after su): the display's key
# and a temporary folder of that user's are all it needs.
if [[ $(id -u) -eq 0 ]] && command -v runuser >/dev/null && runuser -u nobody -- test -x "$program"; then
  user_tmp=$(mktemp -d)
  cp "$XAUTHORITY" "$user_tmp/Xauthority"
  chown -R nobody "$user_tmp"
  start_as=(runuser -u nobody --)
  start_env=(-u XDG_RUNTIME_DIR TMPDIR="$user_tmp" HOME="$user_tmp" XAUTHORITY="$user_tmp/Xauthority")
  start '^Image Processing$'
  made=$(find "$user_tmp" -mindepth 1 -maxdepth 1 -name "imageproc-runtime-$(id -u nobody)-??????")
  [[ -n $made && $(stat -c '%U %a' "$made") == "nobody 700" ]] ||
    fail "as nobody, the program made no runtime folder of its own"
  leave
  start_as=() start_env=()
  [[ ! -s "$work/stderr" ]] || fail "as nobody, the program said: $(cat "$work/stderr")"
  [[ ! -e $made ]] || fail "as nobody, the program left $made"
  rm -rf "$user_tmp"
  echo "ok: no warning on a start as another user without XDG_RUNTIME_DIR"
fi

# At rest: no window manager runs here, so the geometry is the client area, the designed
# 339 x 301 below a menu bar of a few text lines' height, at the designed place.
start '^Image Processing$'
eval "$(xdotool getwindowgeometry --shell "$main")"
[[ "$WIDTH" -eq 339 ]] || fail "width $WIDTH, not 339"
((HEIGHT > 301 + 10 && HEIGHT < 301 + 60)) || fail "height $HEIGHT, not 301 and a menu bar"
[[ "$X,$Y" == "206,159" ]] || fail "at $X,$Y, not 206,159"
bar=$((HEIGHT - 301))

# F10, Down, Return is File, Open Image: its dialog comes; Esc cancels it.
keys_to "$main" F10 Down Return
dialog=$(wait_window '^Open$') || fail "F10, Down, Return showed no Open dialog"
keys_to "$dialog" Escape
wait_gone '^Open$' || fail "Esc left the Open dialog up"

# After a lone Alt the keyboard is on File, and File's title shows it as it does with its menu
# open; Right moves both to Process Image.
menu_bar_shot "$work/bar-rest"
keys_to "$main" F10
menu_bar_changed "$work/bar-file-open" "$work/bar-rest"
cmp -s "$work/bar-rest" "$work/bar-file-open" && fail "F10 changed nothing on the menu bar"
keys_to "$main" Escape Escape
menu_bar_changed "$work/bar-closed" "$work/bar-file-open"
cmp -s "$work/bar-closed" "$work/bar-rest" || fail "Esc, Esc left a menu title marked"
keys_to "$main" alt
menu_bar_changed "$work/bar-alt" "$work/bar-rest"
cmp -s "$work/bar-alt" "$work/bar-file-open" || fail "after a lone Alt the menu bar does not show File as active"
keys_to "$main" Right
menu_bar_changed "$work/bar-alt-right" "$work/bar-alt"
cmp -s "$work/bar-alt-right" "$work/bar-alt" && fail "Right left the same title active"
keys_to "$main" Down
sleep 0.5
menu_bar_shot "$work/bar-process-open"
cmp -s "$work/bar-alt-right" "$work/bar-process-open" ||
  fail "after Alt, Right the menu bar does not show Process Image as active"
keys_to "$main" Escape Escape
menu_bar_changed "$work/bar-after" "$work/bar-process-open"
cmp -s "$work/bar-after" "$work/bar-rest" || fail "Esc left a menu title marked"
echo "ok: a lone Alt, and Right after it, show the active menu on the menu bar"

# Alt pressed and released alone, then Down, Return: File, Open Image too.
keys_to "$main" alt
sleep 0.2
keys_to "$main" Down Return
dialog=$(wait_window '^Open$') || fail "Alt, Down, Return showed no Open dialog"
keys_to "$dialog" Escape
wait_gone '^Open$' || fail "Esc left the Open dialog up"

# The dialog's way, for comparison.
open_picture "$work/picture.bmp"
save_as "$work/dialog.bmp"
leave
echo "ok: F10 and Alt reach Open Image; a dialog-opened picture saved"

# The command line's way: the same caption and the same saved pixels; a second file is named
# as ignored, on one line.
start '^picture\.bmp    \(37, 23\)$' "$work/picture.bmp" "$work/one.bmp"
[[ $(grep -c '^imageproc:' "$work/stderr") -eq 1 ]] && grep -q "^imageproc: .*one\.bmp" "$work/stderr" ||
  fail "not one line naming the ignored file on standard error: $(cat "$work/stderr")"
save_as "$work/named.bmp"
cmp -s "$work/dialog.bmp" "$work/named.bmp" || fail "the picture named on the command line saved other pixels"
leave
echo "ok: imageproc FILE opens FILE as the dialog does"

# A 1 x 1 picture: the window keeps both menu titles on its menu bar. A click near its right
# edge opens Process Image (not an overflow menu), whose last item is Custom Filter.
start '^one\.bmp    \(1, 1\)$' "$work/one.bmp"
eval "$(xdotool getwindowgeometry --shell "$main")"
((WIDTH > 60)) || fail "a 1 x 1 picture left the window $WIDTH pixels wide"
((HEIGHT == bar + 5)) || fail "a 1 x 1 picture left the window $HEIGHT pixels high, not $((bar + 5))"
click_at "$main" $((WIDTH - 12)) 9
sleep 0.3
xdotool key Up Return
custom=$(wait_window '^Custom Filter$') || fail "the last item of the rightmost menu was not Custom Filter"
click_at "$custom" 202 $((180 + $(menu_bar_height "$custom" 202)))  # Cancel
wait_gone '^Custom Filter$' || fail "Cancel left the Custom Filter dialog up"
leave
echo "ok: a 1 x 1 picture leaves both menus on the menu bar (window ${WIDTH} x ${HEIGHT})"


# A file that is no picture: the loader's description, whatever its words, says what the file is
# not.
start_refused "$work/notes.txt"
[[ "$text" == *"not a picture"* ]] || fail "message \"$text\""
close_box_and_leave

# A missing file named on the command line is named in its box.
start_refused "$work/missing.jpg"
[[ "$text" == "Cannot open $work/missing.jpg: No such file or directory" ]] ||
  fail "for a missing file the box said \"$text\""
close_box_and_leave
echo "ok: imageproc MISSING names the file in its message"
echo "PASS: the real window at rest, from the command line, from the keyboard and at its floor"
