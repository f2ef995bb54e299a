#!/usr/bin/env bash
# The built desktop program in a real X window under Xvfb: it is found by its caption, has its
# designed place and size, and File, Exit ends it with status 0.
set -euo pipefail

program=${1:?usage: real_window_test.sh path/to/imageproc}

if [[ "${2:-}" != "--inside" ]]; then
  for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
  done
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$program" --inside
fi

fail() {
  echo "FAIL: $*"
  kill "$pid" 2>/dev/null || true
  exit 1
}

QT_QPA_PLATFORM=xcb "$program" &
pid=$!

# Qt also gives its hidden group leader window the caption: only the visible one counts.
window=
for _ in $(seq 1 200); do
  window=$(xdotool search --onlyvisible --name '^Image Processing$' 2>/dev/null | head -n 1 || true)
  [[ -n "$window" ]] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended before it showed its window"
  sleep 0.05
done
[[ -n "$window" ]] || fail "no window with the caption \"Image Processing\" appeared"

eval "$(xdotool getwindowgeometry --shell "$window")"
# No window manager runs here, so the geometry is the client area: the designed 339 x 301 below
# a menu bar of a few text lines' height, at the designed place.
[[ "$WIDTH" -eq 339 ]] || fail "width $WIDTH, not 339"
((HEIGHT > 301 + 10 && HEIGHT < 301 + 60)) || fail "height $HEIGHT, not 301 and a menu bar"
[[ "$X,$Y" == "206,159" ]] || fail "at $X,$Y, not 206,159"

# File, then the last item of its menu: Exit.
xdotool mousemove --window "$window" 12 8 click 1
for _ in $(seq 1 100); do
  [[ $(xdotool search --onlyvisible --name '^Image Processing$' 2>/dev/null | wc -l) -gt 1 ]] && break
  sleep 0.05
done
xdotool key Up Return

for _ in $(seq 1 200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$pid" 2>/dev/null && fail "File, Exit did not end the program"
status=0
wait "$pid" || status=$?
[[ "$status" -eq 0 ]] || fail "the program ended with status $status"
echo "PASS: window ${WIDTH} x ${HEIGHT} at ${X},${Y}; File, Exit ended it with status 0"
