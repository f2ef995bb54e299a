#!/usr/bin/env bash
# The three ways docs/batch/ shows to split a batch between machines, each run here as the
# engine would run it, checked against one whole run: together the shards write exactly its
# files, byte for byte, each once.
#   GNU parallel: the script itself, with this machine (":") as both hosts.
#   Slurm: the batch script, once for every index of its --array, with the variables Slurm sets.
# Usage: test-batch-engines.sh SOURCE_DIR IMAGEPROC_CLI
set -euo pipefail
source_dir=$(realpath "$1")
cli=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$source_dir/tests/cli/batch-lib.sh"
docs=$source_dir/docs/batch
cd "$work"

# The engines find imageproc-cli on the PATH, as on an installed machine.
mkdir bin
ln -s "$cli" bin/imageproc-cli
export PATH=$work/bin:$PATH

make_corpus 12
"$cli" --inputs-from corpus.list --output-dir whole --quiet smooth || true

# Each shard into a folder of its own, so that a file written twice is seen.
union() {  # union NAME FOLDER...
  local name=$1 file
  shift
  mkdir "$name"
  for folder in "$@"; do
    for file in "$folder"/*; do
      [[ -e "$name/${file##*/}" ]] && fail "$name: ${file##*/} written by two shards"
      cp "$file" "$name/"
    done
  done
  same_tree whole "$name"
}

# GNU parallel, over two "hosts" that are both this machine. The corpus holds pictures that
# fail: every shard goes through, so the status is 1 and no shard is said to be unfinished.
status=0
HOSTS=": :" "$docs/parallel-hosts.sh" corpus.list parallel-out --quiet smooth 2>parallel.err ||
  status=$?
[[ -d parallel-out ]] || fail "parallel wrote nothing"
same_tree whole parallel-out
if [[ $status != 1 ]] || grep -q 'did not' parallel.err ||
  ! grep -q '^parallel-hosts.sh: shard [01] of 2 on this machine: some pictures failed$' \
    parallel.err; then
  fail "with pictures that fail, status $status and: $(cat parallel.err)"
fi
# Each host's shard into a folder of its own ({} is the shard's number) shows that no picture is
# made twice.
HOSTS=": :" "$docs/parallel-hosts.sh" corpus.list 'parallel/{}' --quiet smooth 2>union.err || true
union parallel-union parallel/0 parallel/1
# Without its arguments the script says how it is used, on standard error, and fails.
status=0
"$docs/parallel-hosts.sh" >usage.out 2>usage.err || status=$?
if [[ $status != 2 || -s usage.out ]] || ! grep -q '^Usage: HOSTS=' usage.err; then
  fail "parallel-hosts.sh without arguments: status $status, out: $(head -2 usage.out)"
fi

# A GNU parallel that runs nothing at all (here one that only fails): every shard is named as
# not started, with the count and the re-run, and the status is 1, not parallel's own.
mkdir broken
printf '#!/bin/sh\nexit 255\n' >broken/parallel
chmod +x broken/parallel
status=0
PATH=$work/broken:$PATH SHARDS=3 HOSTS=":" "$docs/parallel-hosts.sh" corpus.list none smooth \
  2>broken.err || status=$?
said=$(grep -c '^parallel-hosts.sh: shard [0-2] of 3 did not start$' broken.err || true)
if [[ $status != 1 || $said != 3 ]] ||
  ! grep -q '^parallel-hosts.sh: 3 of 3 shards did not finish; .* --skip-existing ' broken.err; then
  fail "with nothing run, status $status and: $(cat broken.err)"
fi

# Slurm: the batch script once for every index of its --array, with the variables of an array
# task (tests/docs/test-slurm-array.sh runs it on a real Slurm).
shards=$(sed -n 's/^SHARDS=\([0-9]*\)$/\1/p' "$docs/slurm-array.sbatch")
array=$(sed -n 's/^#SBATCH --array=\(.*\)/\1/p' "$docs/slurm-array.sbatch")
[[ $array == "0-$((shards - 1))" ]] ||
  fail "the Slurm array is not 0 to SHARDS-1 ($shards)"
cpus=$(sed -n 's/^#SBATCH --cpus-per-task=\([0-9]*\).*/\1/p' "$docs/slurm-array.sbatch")
folders=()
for ((id = 0; id < shards; id++)); do
  SLURM_ARRAY_TASK_ID=$id SLURM_ARRAY_JOB_ID=1 SLURM_JOB_ID=$((id + 2)) SLURM_CPUS_PER_TASK=$cpus \
    bash "$docs/slurm-array.sbatch" corpus.list "slurm/$id" smooth 2>"slurm-$id.err" || true
  [[ -d "slurm/$id" ]] && folders+=("slurm/$id")
done
union slurm-union "${folders[@]}"
# Outside an array, or with an index past the shards, the script refuses with a reason.
for id in "" "$shards" 08 x; do
  status=0
  SLURM_ARRAY_TASK_ID=$id bash "$docs/slurm-array.sbatch" corpus.list slurm-bad smooth \
    2>slurm-bad.err || status=$?
  if [[ $status != 2 || -e slurm-bad ]] ||
    ! grep -q "is not one of the $shards shards" slurm-bad.err; then
    fail "array task '$id' ran (status $status): $(cat slurm-bad.err)"
  fi
done

echo "ok: parallel and Slurm shards"
