#!/usr/bin/env bash
# Installs what is missing, builds the desktop program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# A build folder of its own (build/app), so that this and scripts/test.sh (build/release) never
# rebuild after each other.
cmake --preset app >/dev/null
cmake --build --preset app -j "$(nproc)"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "imageproc: built, but there is no display to start it on (DISPLAY is not set)." >&2
  exit 1
fi
exec build/app/app/imageproc "$@"
