#!/usr/bin/env bash
# One batch over several machines with GNU parallel: every host runs one imageproc-cli on its own
# shard of the list (with all of its cores), so nothing is shared but the list and the folder.
#
# Usage: HOSTS="alpha me@beta :" docs/batch/parallel-hosts.sh LIST OUTPUT_DIR COMMAND ...
#   LIST        the pictures, one path a line, as every host sees them (a shared file system)
#   OUTPUT_DIR  where the results go, again a path every host sees; a {} in it becomes the
#               shard's number, for a folder per host
#   HOSTS       parallel's --sshlogin entries; ":" is this machine (the default)
# Each host needs imageproc-cli on its PATH and ssh access without a password. A host that
# fails leaves its shard unfinished: run the same line again, with --skip-existing added, to
# finish it (outputs are written atomically, so every one that exists is whole).
set -euo pipefail
[[ $# -ge 2 ]] || { sed -n '2,12p' "$0"; exit 2; }
list=$1 output=$2
shift 2
read -r -a hosts <<<"${HOSTS:-:}"
logins=()
for host in "${hosts[@]}"; do logins+=(--sshlogin "$host"); done
shards=${#hosts[@]}

# One job per host (--jobs 1 each); -q quotes every word for the remote shell.
seq 0 $((shards - 1)) |
  parallel --jobs 1 "${logins[@]}" --halt never -q \
    imageproc-cli --quiet --inputs-from "$list" --output-dir "$output" \
    --shard "{}/$shards" "$@"
