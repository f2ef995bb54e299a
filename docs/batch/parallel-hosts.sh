#!/usr/bin/env bash
# One batch over several machines with GNU parallel: the list is cut into SHARDS shards, and every
# host runs one imageproc-cli at a time on a shard of its own, with all of its cores, so nothing
# is shared but the list and the folder.
#
# Usage: HOSTS=LOGINS [SHARDS=N] parallel-hosts.sh LIST OUTPUT_DIR [OPTION ...] [COMMAND ...]
#   HOSTS="alpha,me@beta,ssh -p 2222 me@gamma,:" parallel-hosts.sh pictures.txt out smooth
#   LIST        the pictures, one path a line, as every host sees them (a shared file system)
#   OUTPUT_DIR  where the results go, again a path every host sees; a {} in it becomes the
#               shard's number, for a folder per shard
#   OPTION      imageproc-cli's (--format png, --skip-existing, ...)
#   HOSTS       GNU parallel's --sshlogin entries, separated by commas or newlines: host,
#               user@host, an ssh command with its options ("ssh -p 2222 user@host"; an entry
#               that starts with an option, "-p 2222 user@host", gets ssh put in front), or ":"
#               for this machine (the default). ",," is a comma inside an entry. HOSTS with
#               neither commas nor newlines is split at spaces ("alpha me@beta :"), unless it
#               is one login with ssh options, taken whole: a word of it is an option or its
#               first word is ssh ("ssh -p 2222 me@gamma", "-p 2222 me@gamma").
#   SHARDS      how many shards the list is cut into; the number of HOSTS unless given
# Each host needs imageproc-cli on its PATH and ssh access without a password. A host that fails
# leaves its shard unfinished, and the script names the shard: run the same line again with
# --skip-existing before the commands to finish it. Outputs are written whole or not at all, so
# every one that exists is good. The hosts of the second run may differ (drop one that is down),
# but SHARDS must stay what it was, so that each shard is the same pictures. With more shards
# than hosts, a host that cannot be reached fails every shard it is handed (at once, so it is
# handed many): leave it out of HOSTS.
# Exit status: 0 when every shard finished and saved all its pictures; 1 when some shards did
# not finish (standard error says how many, and which) or some pictures failed (imageproc-cli
# names each with its reason); 2 for a usage error.
set -euo pipefail
if [[ $# -lt 2 ]]; then
  sed -n '/^# Usage:/,/usage error\.$/s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
list=$1 output=$2
shift 2

hosts=${HOSTS:-:}
entries=()
if [[ $hosts == *[,$'\n']* ]]; then
  # GNU parallel's own list: ",," stands for a comma inside an entry (as does "\,").
  comma=$'\x01'
  hosts=${hosts//,,/$comma}
  hosts=${hosts//\\,/$comma}
  IFS=$',\n' read -r -d '' -a entries <<<"$hosts" || true
elif [[ $hosts =~ (^|[[:space:]])- || $hosts =~ ^[[:space:]]*([^[:space:]]*/)?ssh[[:space:]] ]]
then
  # One login with ssh options, as GNU parallel's --sshlogin takes it; split at its spaces it
  # would be logins to hosts named -p and 2222.
  entries=("$hosts")
else
  read -r -a entries <<<"$hosts"
fi
logins=()
for entry in "${entries[@]}"; do
  entry=${entry#"${entry%%[![:space:]]*}"}
  entry=${entry%"${entry##*[![:space:]]}"}
  [[ -n $entry ]] || continue
  [[ $entry == -* ]] && entry="${PARALLEL_SSH:-ssh} $entry"
  logins+=(--sshlogin "${entry//$'\x01'/,,}")
done
shards=${SHARDS:-$((${#logins[@]} / 2))}
if [[ ! $shards =~ ^[1-9][0-9]*$ ]] || ((${#logins[@]} == 0)); then
  echo "parallel-hosts.sh: SHARDS must be a number above 0 and HOSTS name a host" >&2
  exit 2
fi

joblog=$(mktemp)
trap 'rm -f "$joblog"' EXIT
# One job at a time on each host (--jobs 1); -q quotes every word for the remote shell. GNU
# parallel's own status (how many jobs failed, at most 101) says less than its job log.
seq 0 $((shards - 1)) |
  parallel --jobs 1 "${logins[@]}" --halt never --joblog "$joblog" -q \
    imageproc-cli --quiet --inputs-from "$list" --output-dir "$output" \
    --shard "{}/$shards" "$@" || true

# The job log's columns: Seq Host Starttime JobRuntime Send Receive Exitval Signal Command; job
# number Seq ran shard Seq - 1. imageproc-cli's status 1 means that it went through its shard and
# some pictures failed, each named above with its reason; anything else means the shard did not
# finish (255: ssh could not log in or the connection broke; 127: no imageproc-cli there; 130,
# 143: stopped). A shard that is not in the log never started.
ran=() finished=() failed=0
while IFS=$'\t' read -r seq host _ _ _ _ exitval signal _; do
  if [[ ! $seq =~ ^[0-9]+$ ]] || ((seq < 1 || seq > shards)); then continue; fi
  ran[seq]=1
  shard="shard $((seq - 1)) of $shards"
  [[ $host == : ]] && host="this machine"
  if [[ $signal != 0 ]]; then
    echo "parallel-hosts.sh: $shard did not finish on $host (signal $signal)" >&2
  elif [[ $exitval == 0 || $exitval == 1 ]]; then
    finished[seq]=1
    if [[ $exitval == 1 ]]; then
      echo "parallel-hosts.sh: $shard on $host: some pictures failed" >&2
      failed=1
    fi
  else
    echo "parallel-hosts.sh: $shard did not finish on $host (exit $exitval)" >&2
  fi
done <"$joblog"
unfinished=$((shards - ${#finished[@]}))
if ((unfinished > 0)); then
  for ((seq = 1; seq <= shards; seq++)); do
    if [[ -z ${ran[seq]:-} ]]; then
      echo "parallel-hosts.sh: shard $((seq - 1)) of $shards did not start" >&2
    fi
  done
  echo "parallel-hosts.sh: $unfinished of $shards shards did not finish; to finish them, run the" \
    "same line again with --skip-existing before the commands (SHARDS=$shards if HOSTS changes)" >&2
  exit 1
fi
exit "$failed"
