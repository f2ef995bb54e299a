#!/usr/bin/env bash
# The desktop's metadata as the source holds it: the desktop entry and the AppStream metadata
# pass their validators, the manual pages format without a warning, and every file that names the
# version names the project's.
# Usage: test-metadata.sh SOURCE_DIR VERSION
set -euo pipefail
source_dir=$1
version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$source_dir"

desktop-file-validate data/imageproc.desktop || fail "desktop-file-validate data/imageproc.desktop"
metainfo=data/org.imageproc.imageproc.metainfo.xml
appstreamcli validate --no-net "$metainfo" >/dev/null ||
  fail "appstreamcli: $(appstreamcli validate --no-net "$metainfo")"
grep -q '<launchable type="desktop-id">imageproc.desktop</launchable>' "$metainfo" ||
  fail "the metadata does not launch imageproc.desktop"

for page in data/imageproc.1 data/imageproc-cli.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man $page: $warnings"
  grep -q "^\.TH .* \"imageproc $version\"" "$page" || fail "$page is not of imageproc $version"
done

[[ $(dpkg-parsechangelog -l debian/changelog -S Version) == "$version" ]] ||
  fail "debian/changelog is not at $version"
grep -q "<release version=\"$version\"" "$metainfo" || fail "$metainfo has no release $version"
[[ $(grep -m 1 '^## ' NEWS.md) == "## $version "* ]] || fail "NEWS.md does not start with $version"
echo "desktop entry, AppStream metadata and manual pages valid, all at $version"
