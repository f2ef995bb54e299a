#!/usr/bin/env bash
# Installs what is missing, builds the desktop program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release -DIMAGEPROC_BUILD_TESTS=OFF -DIMAGEPROC_BUILD_BENCH=OFF >/dev/null
cmake --build --preset release -j "$(nproc)" --target imageproc imageproc-cli

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "imageproc: built, but there is no display to start it on (DISPLAY is not set)." >&2
  exit 1
fi
exec build/release/app/imageproc "$@"
