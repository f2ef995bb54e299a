#!/usr/bin/env bash
# docs/batch/slurm-array.sbatch on a real one-node Slurm cluster started for the test: the whole
# array writes, byte for byte, what one --jobs 1 run writes; submitting a few of its indexes
# again, as the file's comment says, writes those shards and nothing else. Then tasks that Slurm
# stops halfway: one cancelled with scancel, finished by the documented re-run, and one requeued
# with scontrol requeue, which finishes without writing again what its first run saved.
# Usage: test-slurm-array.sh SOURCE_DIR IMAGEPROC_CLI
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=engines-lib.sh
source "$(dirname "$0")/engines-lib.sh"
start_engine_test slurm "$@"
source "$source_dir/tests/docs/slurm-lib.sh"
trap 'end_engine_test stop_slurm "$work"/slurm/*.log "$work"/imageproc-*.log' EXIT
start_watchdog
need_commands "$source_dir" munged mungekey slurmctld slurmd sbatch
sbatch_file=$source_dir/docs/batch/slurm-array.sbatch
cd "$work"

# The nodes find imageproc-cli on the PATH, as on an installed machine. This one notes in
# runs.log each run's array task and restart count as it starts, and its status as it ends (it
# waits for the program through the SIGTERM that Slurm sends them both).
mkdir bin
cat >bin/imageproc-cli <<EOF
#!/bin/sh
echo "\${SLURM_ARRAY_TASK_ID:-} \${SLURM_RESTART_COUNT:-0} start" >>"$work/runs.log"
trap : TERM
"$cli" "\$@"
status=\$?
echo "\${SLURM_ARRAY_TASK_ID:-} \${SLURM_RESTART_COUNT:-0} exit \$status" >>"$work/runs.log"
exit \$status
EOF
chmod +x bin/imageproc-cli
export PATH=$work/bin:$PATH

make_pictures 60
"$cli" --jobs 1 --quiet --inputs-from list.txt --output-dir whole smooth

shards=$(sed -n 's/^SHARDS=\([0-9]*\)$/\1/p' "$sbatch_file")
[[ $(sed -n 's/^#SBATCH --array=\(.*\)/\1/p' "$sbatch_file") == "0-$((shards - 1))" ]] ||
  fail "the array is not 0 to SHARDS-1 ($shards)"
if ! grep -A1 '^#   sbatch --array=3,7 .*slurm-array.sbatch' "$sbatch_file" |
  grep -q -- '--skip-existing'; then
  fail "the file no longer documents re-running tasks 3 and 7 with --skip-existing"
fi

# What each output in FOLDER (out unless given) is: its name, inode and change time. A rewritten
# output (written beside and renamed over) has a new change time, whatever inode it was given.
identities() {  # identities [FOLDER]
  (cd "${1:-out}" && stat -c '%n %i %z' -- *) | sort
}
# The outputs whose identity changed between two listings, one name a line.
changed() {
  comm -13 "$1" "$2" | cut -d' ' -f1
}
# The outputs of the pictures at positions K modulo $shards, for each K given.
shard_outputs() {
  local k i
  for k in "$@"; do
    for ((i = k; i < 60; i += shards)); do echo "p$i.bmp"; done
  done | sort
}
# Submits the shipped file with the given sbatch options and the rest as its arguments, waits,
# and prints each array task's line (index, state, exit code).
submit() {  # submit SBATCH_OPTION... -- ARGUMENT...
  local options=() job
  while [[ $1 != -- ]]; do options+=("$1"); shift; done
  shift
  # A machine with fewer processors than the file asks of each task gives it all it has.
  if (($(nproc) < 4)) && [[ " ${options[*]} " != *" --cpus-per-task="* ]]; then
    options+=(--cpus-per-task="$(nproc)")
  fi
  job=$("${tagged[@]}" sbatch --parsable "${options[@]}" "$sbatch_file" "$@") ||
    fail "sbatch refused the job"
  wait_job "${job%%;*}" 300
}

start_slurm

# The whole array, as the file's usage says.
tasks=$(submit -- list.txt out smooth)
expected=$(for ((k = 0; k < shards; k++)); do echo "$k COMPLETED 0:0"; done)
[[ $tasks == "$expected" ]] || fail "the array's tasks: $tasks"
same_tree whole out
for log in imageproc-*_*.log; do
  [[ -s $log ]] && fail "$log: $(head -3 "$log")"
done
identities >before

# Three outputs lost from tasks 3 and 7; the two submitted again as the comment says write exactly
# those three.
rm out/p3.bmp out/p19.bmp out/p7.bmp
tasks=$(submit --array=3,7 -- list.txt out --skip-existing smooth)
[[ $tasks == $'3 COMPLETED 0:0\n7 COMPLETED 0:0' ]] || fail "tasks 3 and 7 again: $tasks"
same_tree whole out
identities >after
[[ $(changed before after) == $'p19.bmp\np3.bmp\np7.bmp' ]] ||
  fail "re-running tasks 3 and 7 wrote: $(changed before after | tr '\n' ' ')"

# One task submitted again without --skip-existing writes its own shard again, and only that.
tasks=$(submit --array=5 -- list.txt out smooth)
[[ $tasks == "5 COMPLETED 0:0" ]] || fail "task 5 again: $tasks"
same_tree whole out
identities >again
[[ $(changed after again) == "$(shard_outputs 5)" ]] ||
  fail "re-running task 5 wrote: $(changed after again | tr '\n' ' ')"

# An index beyond the shards is refused with a reason, and writes nothing.
job=$("${tagged[@]}" sbatch --parsable --array="$shards" "$sbatch_file" list.txt out smooth)
tasks=$(wait_job "$job" 300)
[[ $tasks == "$shards FAILED 2:0" ]] || fail "task $shards: $tasks"
grep -q "is not one of the $shards shards" "imageproc-${job}_$shards.log" ||
  fail "task $shards gave no reason: $(cat "imageproc-${job}_$shards.log")"
identities >last
[[ -z $(changed again last) ]] || fail "task $shards wrote $(changed again last)"

# Tasks stopped halfway. With one processor a task each goes through its shard a picture after
# the other; task 3's second picture (p19) and task 7's (p23) are FIFOs that nothing writes to
# yet, so those two tasks save their first picture and wait there, with the rest of their
# shards to do, until Slurm stops them. Task 3 is cancelled there with scancel; task 7 is
# requeued there with scontrol requeue, and its FIFO is written to once the first run has ended,
# so the task's second run can finish.
for picture in p19.jpg p23.jpg; do
  mv "pictures/$picture" "$picture"
  mkfifo "pictures/$picture"
done
: >runs.log
job=$("${tagged[@]}" sbatch --parsable --cpus-per-task=1 "$sbatch_file" list.txt cut smooth)
wait_until 300 "tasks 3 and 7 saving their first picture" "$slurmctld_pid" slurm/slurmctld.log \
  test -e cut/p3.bmp -a -e cut/p7.bmp
stat -c '%i %y %z' cut/p7.bmp >first-run
scancel "${job}_3"
scontrol requeue "${job}_7"
wait_until 120 "task 7's first run ending" "$slurmctld_pid" slurm/slurmctld.log \
  grep -q '^7 0 exit ' runs.log
"${tagged[@]}" timeout 300 sh -c 'cat p23.jpg >pictures/p23.jpg' &
tasks=$(wait_job "$job" 300)
expected=$(for ((k = 0; k < shards; k++)); do
  ((k == 3)) && echo "3 CANCELLED 143:0" || echo "$k COMPLETED 0:0"
done)
[[ $tasks == "$expected" ]] || fail "the array with tasks 3 and 7 stopped: $tasks"
# Both stops reached the program as SIGTERM, after which it ended cleanly with 143; task 7 then
# started again once, and finished.
runs=$(grep -E '^(3|7) ' runs.log | sort | tr '\n' ';')
[[ $runs == "3 0 exit 143;3 0 start;7 0 exit 143;7 0 start;7 1 exit 0;7 1 start;" ]] ||
  fail "the runs of tasks 3 and 7: $runs"
leftovers=$(find cut -name '.*' -printf '%f ')
[[ -z $leftovers ]] || fail "a stopped task left $leftovers"
# Task 7's second run kept what its first one saved, and made the rest of its shard.
[[ $(stat -c '%i %y %z' cut/p7.bmp) == "$(<first-run)" ]] ||
  fail "task 7's second run wrote p7.bmp again"
# Missing is exactly what task 3 had not reached; the documented re-run of its index writes just
# that, and then the folder is the whole run's.
missing=$(cd whole && for f in *; do [[ -e ../cut/$f ]] || echo "$f"; done)
[[ $missing == $'p19.bmp\np35.bmp\np51.bmp' ]] ||
  fail "after the cancel, missing: ${missing//$'\n'/ }"
for f in cut/*; do cmp -s "$f" "whole/${f#cut/}" || fail "$f differs from one run's"; done
identities cut >cut-before
rm pictures/p19.jpg
mv p19.jpg pictures/
tasks=$(submit --array=3 -- list.txt cut --skip-existing smooth)
[[ $tasks == "3 COMPLETED 0:0" ]] || fail "task 3 again: $tasks"
same_tree whole cut
identities cut >cut-after
[[ $(changed cut-before cut-after) == "$missing" ]] ||
  fail "re-running task 3 wrote: $(changed cut-before cut-after | tr '\n' ' ')"

echo "ok: Slurm array of $shards tasks, tasks 3,7 and 5 submitted again, 3 cancelled, 7 requeued"
