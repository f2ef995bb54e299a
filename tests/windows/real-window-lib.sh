# The built desktop program in real X windows, for the tests that drive it (sourced after
# e2e-lib.sh, inside the X server, with program set): a work folder removed at the end with the
# program, and the program's start, its File, Exit and File, Save Image from the keyboard, and a
# start whose file is refused.

work=$(mktemp -d)
pid=
trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# Starts the program with the arguments, in the environment changed as start_env says (env's
# words); sets pid and main (its window, found by the caption).
start_env=() start_as=()
start() {
  local caption=$1
  shift
  start_window "$caption" "$work/stderr" "${start_as[@]}" env "${start_env[@]}" QT_QPA_PLATFORM=xcb \
    "$program" "$@" ||
    fail "no window named like '$caption' appeared"
  sleep 0.3
}

# File, Exit from the keyboard; the program must end with status 0.
leave() {
  keys_to "$main" F10 Up Return
  local status=0
  for _ in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && fail "File, Exit did not end the program"
  wait "$pid" || status=$?
  pid=
  [[ "$status" -eq 0 ]] || fail "the program ended with status $status"
}

# File, Save Image from the keyboard, to the path, through the real Save dialog.
save_as() {
  keys_to "$main" F10 Down Down Return
  local dialog
  dialog=$(wait_window '^Save As$') || fail "F10, Down, Down, Return showed no Save dialog"
  keys_to "$dialog" ctrl+a
  type_to "$dialog" "$1"
  keys_to "$dialog" Return
  for _ in $(seq 100); do [[ -s "$1" ]] && break; sleep 0.1; done
  [[ -s "$1" ]] || fail "Save Image wrote nothing to $1"
}

# A file named on the command line that cannot be opened: a message box of the program's title
# beside the window as it started; sets box, main and text (the box's).
start_refused() {
  start '^Image Processing$' "$1"
  for _ in $(seq 100); do
    [[ $(xdotool search --onlyvisible --name '^Image Processing$' 2>/dev/null | wc -l) -gt 1 ]] && break
    sleep 0.1
  done
  # Both carry the program's title; the main window is the one of the designed width.
  box= main=
  for id in $(xdotool search --onlyvisible --name '^Image Processing$'); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if [[ "$WIDTH" -eq 339 ]]; then main=$id; else box=$id; fi
  done
  [[ -n "$box" && -n "$main" ]] || fail "no message box beside the main window for $1"
  sleep 0.3
  text=$(message_text "$box")
}
close_box_and_leave() {
  keys_to "$box" Return
  wait_window '^Image Processing$' >/dev/null
  leave
}
