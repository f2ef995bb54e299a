#!/usr/bin/env bash
# Runs an imageproc-cli over every file of a folder, once with no command (the plain read-in
# saved) and once with each command, and records for each run its exit status, what it said
# (the seconds left out) and the checksum of the file it wrote. Two records made by two builds
# are compared with `diff`: any change of a verdict, a message or a pixel shows.
#
#   scripts/record-outputs.sh CLI CORPUS OUT [COMMAND ...]
#
# COMMANDs default to every filter and two custom filters; OUT gets outputs.tsv and the
# written files.
set -euo pipefail
cli=$(realpath "$1")
corpus=$(realpath "$2")
out=$3
shift 3
here=$(cd "$(dirname "$0")/.." && pwd)
if [[ $# -gt 0 ]]; then
  commands=("$@")
else
  commands=(none smooth sharpen emboss diffuse pixelize solarize
            "custom=$here/docs/guide/edges.flr" "custom=$here/docs/guide/soft5x5.flr")
fi
mkdir -p "$out/files"
out=$(realpath "$out")

run_one() {
  local cli=$1 out=$2 input=$3 command=$4
  local name tag output message status sum
  name=$(basename "$input")
  tag=${command##*/}
  output="$out/files/$name.$tag.bmp"
  rm -f "$output"
  if [[ "$command" == none ]]; then
    message=$("$cli" --input "$input" --output "$output" 2>&1 >/dev/null) && status=0 || status=$?
  else
    message=$("$cli" --input "$input" --output "$output" "$command" 2>&1 >/dev/null) &&
      status=0 || status=$?
  fi
  sum=-
  [[ -f "$output" ]] && sum=$(sha256sum "$output" | cut -c1-16)
  message=$(printf '%s' "$message" | sed -E 's/completed in +[0-9.]+/completed in N/; s#'"$input"'#INPUT#g' |
            tr '\n' '|')
  printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$tag" "$status" "$sum" "$message"
}
export -f run_one

for input in "$corpus"/*; do
  for command in "${commands[@]}"; do
    printf '%s\0%s\0' "$input" "$command"
  done
done | xargs -0 -n 2 -P "$(nproc)" bash -c 'run_one "$0" "$1" "$2" "$3"' "$cli" "$out" |
  sort > "$out/outputs.tsv"
echo "$(wc -l < "$out/outputs.tsv") runs recorded in $out/outputs.tsv"
