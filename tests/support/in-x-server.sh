#!/usr/bin/env bash
# Runs a Qt test program in an X server of its own (xvfb-run -a). An X server on a loaded machine
# now and then drops a new connection, and the program then ends at once saying it could not
# connect to the display; it is then run again, three times in all. Any other failure stands.
# Usage: in-x-server.sh PROGRAM [ARGUMENT...]
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=1
for try in 1 2 3; do
  xvfb-run -a -s "-screen 0 1024x768x24" "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  ((status == 0)) && exit 0
  grep -q 'could not connect to display' "$log" || exit "$status"
  echo "in-x-server.sh: try $try: the X server refused the connection"
done
exit "$status"
