#!/usr/bin/env bash
# The built desktop program's Save Image through the real Save dialog, under Xvfb: the format a
# name's extension asks for (file(1) reads what was written), a name without one, a name refused,
# and the name the dialog proposes for a picture opened in a format it does not write.
# Usage: save_formats_test.sh path/to/imageproc
set -euo pipefail

program=${1:?usage: save_formats_test.sh path/to/imageproc}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/e2e-lib.sh"
[[ "${2:-}" == "--inside" ]] || rerun_in_x_server "$0" "$program" xclip convert file
source "$here/real-window-lib.sh"

convert -size 37x23 gradient:red-blue -type TrueColor "BMP3:$work/picture.bmp"

# Save Image writes the format the name's extension asks for, as the command line does, and a
# name without one as a bitmap with ".bmp"; another extension is refused in a box that says so,
# nothing written. For an opened GIF, which it does not write, the dialog proposes the name with
# ".bmp", and accepting it leaves the GIF as it was.
start '^picture\.bmp    \(37, 23\)$' "$work/picture.bmp"
for case in "saved.png:saved.png:PNG image data, 37 x 23" "saved.JPG:saved.JPG:JPEG image data" \
  "saved.jpeg:saved.jpeg:JPEG image data" "plain:plain.bmp:PC bitmap"; do
  IFS=: read -r typed written magic <<<"$case"
  keys_to "$main" F10 Down Down Return
  dialog=$(wait_window '^Save As$') || fail "no Save dialog for $typed"
  keys_to "$dialog" ctrl+a
  type_to "$dialog" "$work/$typed"
  keys_to "$dialog" Return
  for _ in $(seq 100); do [[ -s "$work/$written" ]] && break; sleep 0.1; done
  [[ $(file -b "$work/$written") == "$magic"* ]] ||
    fail "saved as $typed, $written is: $(file -b "$work/$written" 2>&1)"
done
keys_to "$main" F10 Down Down Return
dialog=$(wait_window '^Save As$') || fail "no Save dialog for a GIF's name"
keys_to "$dialog" ctrl+a
type_to "$dialog" "$work/saved.gif"
keys_to "$dialog" Return
box=$(wait_window '^Image Processing$') || fail "a name ending in .gif was not refused in a box"
sleep 0.3
text=$(message_text "$box")
[[ "$text" == "Cannot write $work/saved.gif: its extension is none of .bmp, .png, .jpg and .jpeg" ]] ||
  fail "refusing saved.gif, the box said \"$text\""
keys_to "$box" Return
[[ ! -e "$work/saved.gif" ]] || fail "a refused name was written"
leave
convert -size 5x4 xc:'#336699' "$work/anim.gif"
cp "$work/anim.gif" "$work/anim-before.gif"
start '^anim\.gif    \(5, 4\)$' "$work/anim.gif"
keys_to "$main" F10 Down Down Return
dialog=$(wait_window '^Save As$') || fail "no Save dialog after opening a GIF"
keys_to "$dialog" Return
for _ in $(seq 100); do [[ -s "$work/anim.bmp" ]] && break; sleep 0.1; done
[[ $(file -b "$work/anim.bmp") == "PC bitmap"* ]] || fail "the proposal for anim.gif wrote no anim.bmp"
cmp -s "$work/anim.gif" "$work/anim-before.gif" || fail "accepting the proposal changed the opened GIF"
leave
echo "ok: Save Image writes PNG, JPEG and BMP by the name's extension, refuses .gif, proposes .bmp for a GIF"

echo "PASS: Save Image writes the format its name asks for, through the real dialog"
