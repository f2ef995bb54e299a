#!/usr/bin/env bash
# Builds the Debian packages twice from the same commit, in two folders of different names and
# at different times, and compares them byte for byte (with diffoscope, where it is installed,
# when they differ). Not part of the test suite: it takes two package builds. Run it by hand:
#   tests/install/build-twice.sh [COMMIT]       (default HEAD)
set -euo pipefail
cd "$(dirname "$0")/../.."
commit=$(git rev-parse "${1:-HEAD}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
jobs=$(nproc)
((jobs > 6)) && jobs=6

for build in first second-build-elsewhere; do
  tree=$scratch/$build/imageproc
  mkdir -p "$tree"
  git archive "$commit" | tar -xf - -C "$tree"
  echo "building $build in $tree"
  (cd "$tree" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -b -us -uc) \
    >"$scratch/$build.log" 2>&1 || { tail -n 30 "$scratch/$build.log"; exit 1; }
  sleep 2  # the second build starts at another second
done

status=0
for deb in "$scratch"/first/*.deb; do
  name=$(basename "$deb")
  if cmp -s "$deb" "$scratch/second-build-elsewhere/$name"; then
    echo "same bytes: $name"
  else
    echo "DIFFERENT: $name"
    status=1
    if command -v diffoscope >/dev/null; then
      diffoscope "$deb" "$scratch/second-build-elsewhere/$name" | head -n 60 || true
    fi
  fi
done
exit "$status"
