#!/bin/bash
# One batch as a Slurm job array: task K of N processes the pictures at positions K modulo N of
# the list, on the cores Slurm gives it.
#
# Usage: sbatch docs/batch/slurm-array.sbatch LIST OUTPUT_DIR COMMAND ...
#   sbatch docs/batch/slurm-array.sbatch /shared/pictures.txt /shared/smoothed smooth
# LIST and OUTPUT_DIR must be on a file system every node sees, and imageproc-cli on the nodes'
# PATH. A task that failed or was pre-empted is finished by submitting the same line again with
# --skip-existing before the commands, which keeps every output already written, or by
# submitting that one index again (sbatch --array=K ...).
#SBATCH --job-name=imageproc
#SBATCH --array=0-15
#SBATCH --cpus-per-task=4
#SBATCH --mem-per-cpu=64M
#SBATCH --output=imageproc-%A_%a.log
set -euo pipefail
list=$1 output=$2
shift 2
exec imageproc-cli --quiet --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --inputs-from "$list" --output-dir "$output" \
  --shard "$((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN))/$SLURM_ARRAY_TASK_COUNT" "$@"
