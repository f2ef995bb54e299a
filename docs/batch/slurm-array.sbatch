#!/bin/bash
# One batch as a Slurm job array: array task K processes the pictures at positions K modulo
# SHARDS of the list, on the cores Slurm gives it. SHARDS is fixed below and the array runs from
# 0 to SHARDS-1; change the two together. A task's shard comes from its own index alone, never
# from the size of the array submitted, so any of the tasks can be submitted again on their own.
#
# Usage: sbatch docs/batch/slurm-array.sbatch LIST OUTPUT_DIR [OPTION ...] [COMMAND ...]
#   sbatch docs/batch/slurm-array.sbatch /shared/pictures.txt /shared/smoothed smooth
# LIST and OUTPUT_DIR must be on a file system every node sees, and imageproc-cli on the nodes'
# PATH; OPTIONs are imageproc-cli's (--format png, --skip-existing, ...).
#
# Tasks that failed, were cancelled or were pre-empted: submit the same line again for just their
# indexes, with --skip-existing so that the outputs they had already written are kept (outputs
# are written whole or not at all, so every one that exists is good):
#   sbatch --array=3,7 docs/batch/slurm-array.sbatch /shared/pictures.txt /shared/smoothed \
#     --skip-existing smooth
# Without --skip-existing those tasks write their whole shards again, and nothing else.
# Submitting the whole line again with --skip-existing finishes whatever is missing.
# A task that Slurm itself starts again (scontrol requeue, a pre-emption or a node failure with
# requeueing) runs the line it was submitted with, and goes on where it stopped: from its second
# start on (SLURM_RESTART_COUNT) it keeps what the earlier runs saved, as with --skip-existing.
#SBATCH --job-name=imageproc
#SBATCH --array=0-15
#SBATCH --cpus-per-task=4
#SBATCH --mem-per-cpu=64M
#SBATCH --output=imageproc-%A_%a.log
set -euo pipefail
SHARDS=16

if [[ $# -lt 2 ]]; then
  echo "Usage: sbatch slurm-array.sbatch LIST OUTPUT_DIR [OPTION ...] [COMMAND ...]" >&2
  exit 2
fi
task=${SLURM_ARRAY_TASK_ID:-}
if [[ ! $task =~ ^(0|[1-9][0-9]*)$ ]] || ((task >= SHARDS)); then
  echo "slurm-array.sbatch: array task '${task}' is not one of the $SHARDS shards;" \
    "submit it with --array between 0 and $((SHARDS - 1))" >&2
  exit 2
fi
list=$1 output=$2
shift 2
restarted=()
[[ ${SLURM_RESTART_COUNT:-0} == 0 ]] || restarted=(--skip-existing)
exec imageproc-cli --quiet --jobs "${SLURM_CPUS_PER_TASK:-1}" "${restarted[@]}" \
  --inputs-from "$list" --output-dir "$output" --shard "$task/$SHARDS" "$@"
