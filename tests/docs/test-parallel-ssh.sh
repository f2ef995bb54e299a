#!/usr/bin/env bash
# docs/batch/parallel-hosts.sh over ssh for real, with an sshd of the test's own on loopback: two
# ssh logins to it and this machine (":") together write, byte for byte, what one run writes;
# with one login that cannot connect exactly that host's shard is missing, and the re-run that
# the script's comment gives (--skip-existing) writes just that shard; a host that dies halfway
# through its shard leaves the rest of it, which the same re-run writes. A lone login with ssh
# options is one host.
# Usage: test-parallel-ssh.sh SOURCE_DIR IMAGEPROC_CLI
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=engines-lib.sh
source "$(dirname "$0")/engines-lib.sh"
start_engine_test ssh "$@"
source "$source_dir/tests/docs/sshd-lib.sh"
trap 'end_engine_test stop_ours "$work/ssh/sshd.log"' EXIT
start_watchdog
need_commands "$source_dir" sshd ssh ssh-keygen parallel
script=$source_dir/docs/batch/parallel-hosts.sh
cd "$work"

# Every host finds imageproc-cli on its PATH; this one notes each run's process (which it
# becomes), where it came from (the ssh connection, or "local" for ":") and which shard it had.
mkdir bin
cat >bin/imageproc-cli <<EOF
#!/bin/sh
echo "\$\$ \${SSH_CONNECTION:-local} \$*" >>"$work/runs.log"
exec "$cli" "\$@"
EOF
chmod +x bin/imageproc-cli
export PATH=$work/bin:$PATH

make_pictures 30
"$cli" --jobs 1 --quiet --inputs-from list.txt --output-dir whole smooth

start_sshd
export PARALLEL_SSH="ssh -F $ssh_config"
user=$(id -un)
# Three hosts: an alias of the ssh configuration, a login with options (spaces in the entry), and
# this machine. The list names the pictures relative to $work, which is every host's folder here
# as a shared file system's would be; absolute paths keep the remote shells' folder out of it.
sed "s|^|$work/|" list.txt >hosts-list.txt
hosts="alpha,-p $ssh_port $user@127.0.0.1,:"

# identities / changed: each output's name, inode and change time, and the names whose
# identity differs between two such listings.
identities() {
  (cd out && stat -c '%n %i %z' -- *) | sort
}
changed() {
  comm -13 "$1" "$2" | cut -d' ' -f1
}

HOSTS=$hosts "$script" "$work/hosts-list.txt" "$work/out" smooth 2>all.err ||
  fail "parallel-hosts.sh failed: $(cat all.err)"
same_tree whole out
[[ ! -s all.err ]] || fail "parallel-hosts.sh said: $(cat all.err)"
# Each of the three hosts ran one shard of three: two over ssh (from two connections), one here.
[[ $(wc -l <runs.log) == 3 && $(grep -c '^[0-9]* local ' runs.log) == 1 &&
  $(grep -v '^[0-9]* local ' runs.log | cut -d' ' -f3 | sort -u | wc -l) == 2 ]] ||
  fail "the runs were not two over ssh and one here: $(cat runs.log)"
[[ $(grep -o -- '--shard [0-9]*/[0-9]*' runs.log | sort) == \
  $'--shard 0/3\n--shard 1/3\n--shard 2/3' ]] || fail "the shards run: $(cat runs.log)"

# A login with ssh options alone is one host, whether it names ssh or starts with an option:
# one shard, over ssh.
for lone in "ssh -F $ssh_config -p $ssh_port $user@127.0.0.1" "-p $ssh_port $user@127.0.0.1"; do
  rm -rf out runs.log
  HOSTS=$lone "$script" "$work/hosts-list.txt" "$work/out" smooth 2>lone.err ||
    fail "HOSTS='$lone' failed: $(cat lone.err)"
  same_tree whole out
  if [[ $(wc -l <runs.log) != 1 ]] || ! grep -q -- ' --shard 0/1 ' runs.log ||
    grep -q '^[0-9]* local ' runs.log; then
    fail "HOSTS='$lone' ran: $(cat runs.log)"
  fi
done

# A login that cannot connect (nothing listens on its port) in place of the second host.
rm -rf out runs.log
dead_port=""
free_port dead_port
status=0
HOSTS="alpha,-p $dead_port $user@127.0.0.1,:" "$script" "$work/hosts-list.txt" "$work/out" smooth \
  2>dead.err || status=$?
[[ $status == 1 ]] || fail "with a host down the status was $status: $(cat dead.err)"
shard=$(sed -n "s/^parallel-hosts.sh: shard \([0-9]*\) of 3 did not finish on ssh -F .* -p \
$dead_port .*(exit 255)$/\1/p" dead.err)
[[ $shard =~ ^[0-2]$ ]] || fail "no word of the failed shard: $(cat dead.err)"
grep -q -- "--skip-existing" dead.err || fail "no word of how to finish: $(cat dead.err)"
# Exactly that shard's outputs are missing, and the others are the whole run's.
missing=$(cd whole && for f in *; do [[ -e ../out/$f ]] || echo "$f"; done)
expected=$(for ((i = shard; i < 30; i += 3)); do echo "p$i.bmp"; done | sort)
[[ $missing == "$expected" ]] || fail "shard $shard failed, but missing are: ${missing//$'\n'/ }"
for f in out/*; do cmp -s "$f" "whole/${f#out/}" || fail "$f differs from one run's"; done
identities >before

# The documented re-run, with the host that is down left out and SHARDS kept.
SHARDS=3 HOSTS="alpha,:" "$script" "$work/hosts-list.txt" "$work/out" --skip-existing smooth \
  2>again.err || fail "the re-run failed: $(cat again.err)"
same_tree whole out
identities >after
[[ $(changed before after) == "$expected" ]] ||
  fail "the re-run wrote $(changed before after | tr '\n' ' '), not shard $shard"

# A host that dies halfway through its shard: two logins, a shard each, a picture at a time
# (--jobs 1). Shard 0 holds a tall PNG in its sixth place, which takes seconds to write; once
# the five before it are saved and that host has the tall one's new file open in the folder, its
# sshd session and every process under it are killed at once, as when a machine goes down. That
# shard stops there: the tall picture and those after it are missing. The file being written is
# unnamed until it is whole, and goes with its process; where the file system has no unnamed
# files it is a hidden .imageproc-* beside the outputs, left where the dead run left it.
tall_png pictures/tall.png 1000 100000
{ head -n 10 hosts-list.txt; echo "$work/pictures/tall.png"; tail -n +11 hosts-list.txt; } >tall.txt
"$cli" --jobs 1 --quiet --format png --inputs-from tall.txt --output-dir tall-whole smooth
options=(--jobs 1 --format png smooth)
rm -f runs.log
logins=(alpha "-p $ssh_port $user@127.0.0.1")
"${tagged[@]}" HOSTS="${logins[0]},${logins[1]}" "$script" "$work/tall.txt" "$work/tall" \
  "${options[@]}" 2>died.err &
run=$!
# True once shard 0's run has saved the five pictures before the tall one and is writing it.
writing_tall() {
  local pid name
  pid=$(sed -n 's|^\([0-9]*\) .* --shard 0/2 .*|\1|p' runs.log)
  [[ -n $pid ]] || return 1
  for name in p0 p2 p4 p6 p8; do [[ -e tall/$name.png ]] || return 1; done
  [[ -n $(find "/proc/$pid/fd" -lname "$work/tall/#*" -o -lname "$work/tall/.imageproc-*") ]]
}
# PID and its ancestors up to the session process that the listening sshd started for it.
session_of() {  # session_of PID
  local pid=$1 parent
  while :; do
    echo "$pid"
    parent=$(sed 's/.*) //' "/proc/$pid/stat" | cut -d' ' -f2)
    [[ $parent == "$sshd_pid" ]] && return 0
    ((parent > 1)) || fail "process $1 is in no session of the test's sshd"
    pid=$parent
  done
}
wait_until 120 "shard 0 writing the tall picture" "$run" died.err writing_tall
mapfile -t session < <(session_of "$(sed -n 's|^\([0-9]*\) .* --shard 0/2 .*|\1|p' runs.log)")
kill -KILL "${session[@]}"
status=0
wait "$run" || status=$?
[[ $status == 1 ]] || fail "with a host dead the status was $status: $(cat died.err)"
dead=$(sed -n 's/^parallel-hosts.sh: shard 0 of 2 did not finish on \(.*\) (exit 255)$/\1/p' \
  died.err)
if [[ -z $dead ]] || ! grep -q '^parallel-hosts.sh: 1 of 2 shards did not finish; ' died.err; then
  fail "no word of the dead host's shard: $(cat died.err)"
fi
alive=${logins[0]}
[[ $dead == alpha ]] && alive=${logins[1]}
# Missing are the tall picture and the rest of shard 0 (every other line from the tall one on).
expected=$(awk 'NR % 2 == 1 && NR >= 11' tall.txt | sed 's|.*/||; s|\.[^.]*$|.png|' | sort)
missing=$(cd tall-whole && for f in *; do [[ -e ../tall/$f ]] || echo "$f"; done)
[[ $missing == "$expected" ]] || fail "the host died in shard 0; missing: ${missing//$'\n'/ }"
for f in tall/*; do cmp -s "$f" "tall-whole/${f#tall/}" || fail "$f differs from one run's"; done
leftover=$(find tall -name '.*' -printf '%f\n')
[[ -z $leftover || ($leftover == .imageproc-* && $leftover != *$'\n'*) ]] ||
  fail "the dead run left: ${leftover//$'\n'/ }"
(cd tall && stat -c '%n %i %z' -- *) | sort >before

# The documented re-run, on the host still up, with SHARDS kept: one run's bytes, the missing
# outputs written and nothing else; a temporary file of the dead run's is left for a later run
# to remove once it has lain untouched ten minutes.
SHARDS=2 HOSTS=$alive "$script" "$work/tall.txt" "$work/tall" --skip-existing "${options[@]}" \
  2>again.err || fail "the re-run after the host died failed: $(cat again.err)"
diff -r -x '.imageproc-*' tall-whole tall >/dev/null || fail "tall-whole and tall differ"
(cd tall && stat -c '%n %i %z' -- *) | sort >after
[[ $(changed before after) == "$expected" ]] ||
  fail "the re-run wrote $(changed before after | tr '\n' ' '), not the rest of shard 0"
[[ $(find tall -name '.*' -printf '%f\n') == "$leftover" ]] ||
  fail "the hidden files after the re-run: $(find tall -name '.*')"

echo "ok: parallel-hosts.sh over ssh: three hosts, a lone login, one host down, one dead halfway"
