#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root and runs what it installed from there.
set -euo pipefail
build_dir=$1
version=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build_dir" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb=$(ls "$scratch"/out/*.deb)
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || { echo "Depends lacks Qt 6"; exit 1; }
dpkg -x "$deb" "$scratch/root"

for path in usr/bin/imageproc usr/bin/imageproc-cli usr/share/applications/imageproc.desktop \
            usr/share/icons/hicolor/scalable/apps/imageproc.svg usr/share/man/man1/imageproc-cli.1; do
  [[ -e "$scratch/root/$path" ]] || { echo "missing from the package: $path"; exit 1; }
done

output=$("$scratch/root/usr/bin/imageproc-cli" --version)
[[ "$output" == "imageproc-cli $version" ]] || { echo "unexpected version: $output"; exit 1; }

desktop-file-validate "$scratch/root/usr/share/applications/imageproc.desktop"
man -l "$scratch/root/usr/share/man/man1/imageproc-cli.1" >/dev/null
echo "package installs and runs: $output"
