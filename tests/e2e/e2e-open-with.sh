#!/usr/bin/env bash
# A file manager's "Open with Image Processing", as gio does it: the desktop entry installed into
# a scratch XDG_DATA_HOME, made the default for BMP pictures in a scratch XDG_CONFIG_HOME, and a
# picture opened with `gio open` starts the program with that picture open.
# Usage: e2e-open-with.sh IMAGEPROC DESKTOP_ENTRY   (run under xvfb-run)
set -euo pipefail
app=$1 entry=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e-lib.sh"

work=$(mktemp -d)
trap '[[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

mkdir -p "$work/data/applications" "$work/config" "$work/bin" "$work/pictures"
cp "$entry" "$work/data/applications/imageproc.desktop"
# The entry runs "imageproc" from the PATH: the program, with what it says kept in a log.
printf '#!/bin/sh\nexec %q "$@" 2>>%q\n' "$(realpath "$app")" "$work/program.log" >"$work/bin/imageproc"
chmod +x "$work/bin/imageproc"
printf '[Default Applications]\nimage/bmp=imageproc.desktop\n' >"$work/config/mimeapps.list"
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config PATH=$work/bin:$PATH
export QT_QPA_PLATFORM=xcb

convert -size 29x17 gradient:green-yellow -type TrueColor "BMP3:$work/pictures/a picture.bmp"
[[ $(gio mime image/bmp 2>/dev/null | head -n 1) == *imageproc.desktop* ]] ||
  { echo "imageproc.desktop is not the default for image/bmp: $(gio mime image/bmp)" >&2; exit 1; }

# An X server on a loaded machine now and then drops a new connection; the program then ends at
# once, saying so, and the file is opened again (three times in all).
for try in 1 2 3; do
  : >"$work/program.log"
  gio open "$work/pictures/a picture.bmp"
  main=$(wait_window '^a picture\.bmp    \(29, 17\)$' 30) && break
  grep -q '^imageproc: cannot connect to the display' "$work/program.log" ||
    { echo "gio open did not start the program with the picture open: $(cat "$work/program.log")" >&2; exit 1; }
done
[[ -n "${main:-}" ]] || { echo "the display refused the program three times" >&2; exit 1; }
pid=$(xdotool getwindowpid "$main" 2>/dev/null || true)
title=$(xprop -id "$main" _NET_WM_NAME | sed 's/^[^"]*"\(.*\)"$/\1/')
[[ "$title" == "a picture.bmp    (29, 17)" ]] || { echo "caption \"$title\"" >&2; exit 1; }

keys_to "$main" F10 Up Return  # File, Exit
wait_gone '^a picture\.bmp' || { echo "File, Exit did not end the program" >&2; exit 1; }
pid=
echo "gio open of a BMP started imageproc with the picture open"
