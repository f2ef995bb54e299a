#!/usr/bin/env bash
# docs/batch/slurm-array.sbatch on a real one-node Slurm cluster started for the test: the whole
# array writes, byte for byte, what one --jobs 1 run writes; submitting a few of its indexes
# again, as the file's comment says, writes those shards and nothing else.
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

# The nodes find imageproc-cli on the PATH, as on an installed machine.
mkdir bin
ln -s "$cli" bin/imageproc-cli
export PATH=$work/bin:$PATH

make_pictures 60
imageproc-cli --jobs 1 --quiet --inputs-from list.txt --output-dir whole smooth

shards=$(sed -n 's/^SHARDS=\([0-9]*\)$/\1/p' "$sbatch_file")
[[ $(sed -n 's/^#SBATCH --array=\(.*\)/\1/p' "$sbatch_file") == "0-$((shards - 1))" ]] ||
  fail "the array is not 0 to SHARDS-1 ($shards)"
if ! grep -A1 '^#   sbatch --array=3,7 .*slurm-array.sbatch' "$sbatch_file" |
  grep -q -- '--skip-existing'; then
  fail "the file no longer documents re-running tasks 3 and 7 with --skip-existing"
fi

# What each output is: its name, inode and change time. A rewritten output (written beside and
# renamed over) has a new change time, whatever inode it was given.
identities() {
  (cd out && stat -c '%n %i %z' -- *) | sort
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
  (($(nproc) >= 4)) || options+=(--cpus-per-task="$(nproc)")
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

echo "ok: Slurm array of $shards tasks, tasks 3,7 and 5 submitted again"
