#!/usr/bin/env bash
# docs/batch/parallel-hosts.sh over ssh for real, with an sshd of the test's own on loopback: two
# ssh logins to it and this machine (":") together write, byte for byte, what one run writes;
# with one login that cannot connect exactly that host's shard is missing, and the re-run that
# the script's comment gives (--skip-existing) writes just that shard.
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

# Every host finds imageproc-cli on its PATH; this one notes where each run came from (the ssh
# connection, or none for ":") and which shard it had.
mkdir bin
cat >bin/imageproc-cli <<EOF
#!/bin/sh
echo "\${SSH_CONNECTION:-local} \$*" >>"$work/runs.log"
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
[[ $(wc -l <runs.log) == 3 && $(grep -c '^local ' runs.log) == 1 &&
  $(grep -v '^local ' runs.log | cut -d' ' -f2 | sort -u | wc -l) == 2 ]] ||
  fail "the runs were not two over ssh and one here: $(cat runs.log)"
[[ $(grep -o -- '--shard [0-9]*/[0-9]*' runs.log | sort) == \
  $'--shard 0/3\n--shard 1/3\n--shard 2/3' ]] || fail "the shards run: $(cat runs.log)"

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

echo "ok: parallel-hosts.sh over ssh: three hosts, one down, and the re-run"
