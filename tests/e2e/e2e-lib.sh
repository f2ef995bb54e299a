# Helpers for driving the real desktop program under Xvfb with xdotool. Sourced by the tests.

# Runs the calling test again, as SCRIPT PROGRAM --inside, in an X server of its own (a 1024 x 768
# Xvfb screen), once the tools it drives the windows with are known to be there.
# Usage: rerun_in_x_server SCRIPT PROGRAM TOOL...
rerun_in_x_server() {
  local script=$1 program=$2 tool
  shift 2
  for tool in xvfb-run xdotool "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
  done
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$script" "$program" --inside
}

# Waits until a visible window's name matches the pattern; prints its id. Given a process, gives
# up as soon as that process has ended.
# Usage: wait_window PATTERN [TIMEOUT] [PID]
wait_window() {
  local pattern=$1 timeout=${2:-20} process=${3:-} id
  local deadline=$((SECONDS + timeout))
  while ((SECONDS < deadline)); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | tail -n 1 || true)
    if [[ -n "$id" ]]; then
      echo "$id"
      return 0
    fi
    [[ -z "$process" ]] || kill -0 "$process" 2>/dev/null || break
    sleep 0.1
  done
  echo "no window named like '$pattern' within ${timeout}s" >&2
  return 1
}

# Starts a program in the background, its output to a log, and waits for its window: sets pid and
# main. An X server on a loaded machine now and then drops a new connection (the program then
# ends at once, saying it cannot connect to the display); such a start is tried again, three times
# in all. Any other end before the window comes is a failure, with what the program said.
# Usage: start_window CAPTION LOG COMMAND [ARGUMENT...]
start_window() {
  local caption=$1 log=$2 try status
  shift 2
  for try in 1 2 3; do
    "$@" >"$log" 2>&1 &
    pid=$!
    main=$(wait_window "$caption" 20 "$pid" 2>/dev/null) && return 0
    if kill -0 "$pid" 2>/dev/null; then
      echo "no window named like '$caption' within 20s; the program said: $(cat "$log")" >&2
      return 1
    fi
    status=0
    wait "$pid" || status=$?
    pid=
    if ! grep -q '^imageproc: cannot connect to the display' "$log"; then
      echo "the program ended with status $status before its window came: $(cat "$log")" >&2
      return 1
    fi
    echo "start $try: $(cat "$log")" >&2
    sleep 1
  done
  return 1
}

# Waits until no visible window's name matches the pattern.
wait_gone() {
  local pattern=$1 timeout=${2:-20}
  local deadline=$((SECONDS + timeout))
  while ((SECONDS < deadline)); do
    xdotool search --onlyvisible --name "$pattern" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "window '$pattern' still there after ${timeout}s" >&2
  return 1
}

# The height of a window's menu bar: what its window has beyond its client area's designed height.
menu_bar_height() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo $((HEIGHT - $2))
}

# Clicks at (x, y) of a window.
# (No --sync: xdotool would wait for a motion that never comes when the pointer is there already.)
click_at() {
  xdotool mousemove --window "$1" "$2" "$3" sleep 0.1 click 1
}

# Gives a window the keyboard and types keys into it.
keys_to() {
  local window=$1
  shift
  xdotool windowfocus --sync "$window" key --delay 40 "$@"
}

type_to() {
  xdotool windowfocus --sync "$1" type --delay 10 "$2"
}

# The text of a message box: its text is selectable, so a triple click on it and Ctrl+C put it on
# the clipboard.
message_text() {
  local box=$1 WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$box")"
  xclip -selection clipboard -i /dev/null >/dev/null 2>&1
  xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT / 4)) sleep 0.1 click --repeat 3 1
  xdotool key ctrl+c
  local deadline=$((SECONDS + 5)) text=""
  while ((SECONDS < deadline)); do
    text=$(timeout 2 xclip -selection clipboard -o 2>/dev/null || true)
    [[ -n "$text" ]] && break
    sleep 0.1
  done
  printf '%s' "$text"
}

# Opens a menu of the main window (the one whose id is in $main) and runs the item reached with
# the keys: "Down" is the first item of File, "Right" the first of Process Image.
choose() {
  click_at "$main" 15 9
  sleep 0.3
  xdotool key --delay 60 "$@" Return
}

# File > Open Image of a picture, through the real Open dialog; waits for the caption that
# names it.
open_picture() {
  local path=$1 dialog name attempt
  choose Down
  dialog=$(wait_window '^Open$')
  name=$(basename "$path")
  # On a loaded machine the dialog's name box, still filling its completer from the folder, now and
  # then drops what was typed or gives the Return to the completer's list; while the dialog is still
  # open the name is typed again, three times in all.
  for attempt in 1 2 3; do
    keys_to "$dialog" ctrl+a
    type_to "$dialog" "$path"
    keys_to "$dialog" Return
    wait_window "^${name//./\\.}    \\(" 8 >/dev/null 2>&1 && return 0
    xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1 || break
    echo "the Open dialog is still open after typing its name (try $attempt)" >&2
  done
  wait_window "^${name//./\\.}    \\(" >/dev/null
}

# The opening of a test under a window manager: a work folder, removed at the end with the
# program (pid) and the window manager (wm), and fail, which keeps what the screen showed as
# /tmp/NAME-failure.png.
open_window_manager_test() {
  failure_picture=/tmp/$1-failure.png
  work=$(mktemp -d)
  pid= wm=
  trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; [[ -n "$wm" ]] && kill "$wm" 2>/dev/null; rm -rf "$work"' EXIT
  fail() {
    echo "FAIL: $*"
    import -window root "$work/failure.png" 2>/dev/null && cp "$work/failure.png" "$failure_picture"
    exit 1
  }
}

# Starts openbox on this display, its id in wm, and waits until it has claimed the screen;
# false, with what it said, when it did not.
start_openbox() {
  local log=$1
  openbox --sm-disable >"$log" 2>&1 &
  wm=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  cat "$log" >&2
  return 1
}

# Types a path into a file dialog's name box, over what it held, and confirms it.
type_into_dialog() {
  keys_to "$1" ctrl+a
  type_to "$1" "$2"
  keys_to "$1" Return
}
