#!/usr/bin/env bash
# The guide shows what every filter does to its sample picture: made afresh, each picture must
# have exactly the pixels of the one in the guide.
set -euo pipefail
source_dir=$1 cli=$2
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
"$source_dir/docs/filter-pictures.sh" "$cli" "$fresh"
status=0
for picture in "$fresh"/*.png; do
  name=$(basename "$picture")
  differing=$(compare -metric AE "$picture" "$source_dir/docs/guide/$name" null: 2>&1 || true)
  if [[ "$differing" != "0" ]]; then
    echo "docs/guide/$name: $differing pixels differ from a fresh run (docs/make-guide.sh remakes it)"
    status=1
  fi
done
exit $status
