#!/bin/sh
# The batch front end must start without Qt: none of its dynamic dependencies may be a Qt
# library. Usage: links-no-qt.sh PROGRAM
set -eu
program=$1
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if [ -z "$needed" ]; then
    echo "readelf found no dynamic dependencies in $program" >&2
    exit 1
fi
qt=$(printf '%s\n' "$needed" | grep -i '^libQt' || true)
if [ -n "$qt" ]; then
    echo "$program links Qt:" >&2
    printf '  %s\n' $qt >&2
    exit 1
fi
printf '%s links only:\n' "$program"
printf '  %s\n' $needed
