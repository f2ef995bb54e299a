#!/usr/bin/env bash
# Regenerates every picture of the guide from docs/sample.jpg: each filter's result through
# imageproc-cli, and screenshots of the real program under Xvfb.
# Usage: docs/make-guide.sh [BUILD_DIR]   (default build/release; needs ImageMagick, Xvfb, xdotool)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}

docs/filter-pictures.sh "$build/cli/imageproc-cli" docs/guide
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" docs/screenshots.sh "$build/app/imageproc"
fi
docs/screenshots.sh "$build/app/imageproc"
