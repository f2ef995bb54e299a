#!/usr/bin/env bash
# docs/batch/kubernetes-indexed-job.yaml without a cluster: the file passes yamllint; it is an
# Indexed Job whose SHARDS equals its completions and parallelism, whose failure policy fails an
# index at once for the statuses that retrying cannot mend and retries the others; and the
# container's command, run for every completion index as its pod would run it (the pod's
# environment, JOB_COMPLETION_INDEX, its working folder on one shared volume), writes exactly its
# own shard, so that together the pods write one run's outputs. Then a retried index, an index
# past the shards, and an index stopped with SIGTERM in the middle of its list.
# Usage: test-kubernetes-job.sh SOURCE_DIR IMAGEPROC_CLI
# shellcheck disable=SC1091,SC2154  # job.sh, written below, assigns the Job's fields
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=engines-lib.sh
source "$(dirname "$0")/engines-lib.sh"
start_engine_test kubernetes "$@"
trap 'end_engine_test stop_ours' EXIT
start_watchdog
need_commands "$source_dir" yamllint
yaml=$source_dir/docs/batch/kubernetes-indexed-job.yaml
cd "$work"

yamllint -s -d '{extends: default, rules: {line-length: {max: 100}}}' "$yaml" >lint.out ||
  fail "yamllint: $(cat lint.out)"

# The Job's fields, read with the YAML reader yamllint itself uses, as shell assignments.
python3 - "$yaml" "$source_dir/tests/docs" >job.sh <<'PYTHON'
import shlex, sys

sys.dont_write_bytecode = True  # no cache in the source tree
sys.path.insert(0, sys.argv[2])
from kubernetes_job import load

job, job_wanted, pod, container = load(sys.argv[1])
env = {e["name"]: str(e["value"]) for e in container.get("env", [])}
rules = job_wanted.get("podFailurePolicy", {}).get("rules", [])

def codes(action):
    found = []
    for rule in rules:
        exits = rule.get("onExitCodes")
        if rule["action"] == action and exits and exits["operator"] == "In" \
                and exits.get("containerName", container["name"]) == container["name"]:
            found += exits["values"]
    return " ".join(str(code) for code in sorted(found))

def line(name, value):
    print(f"{name}={shlex.quote(str(value))}")

line("kind", f"{job['kind']} {job['apiVersion']}")
line("mode", job_wanted.get("completionMode"))
line("completions", job_wanted.get("completions"))
line("parallelism", job_wanted.get("parallelism"))
line("shards", env.get("SHARDS"))
line("restart", pod.get("restartPolicy"))
line("backoff", job_wanted.get("backoffLimitPerIndex", 0))
line("replacement", job_wanted.get("podReplacementPolicy"))
line("grace", pod.get("terminationGracePeriodSeconds", 30))
line("fail_index", codes("FailIndex"))
line("fail_job", codes("FailJob"))
line("ignores_disruption", int(any(
    rule["action"] == "Ignore" and
    any(c["type"] == "DisruptionTarget" for c in rule.get("onPodConditions", []))
    for rule in rules)))
line("workdir", container.get("workingDir", ""))
(mount,) = container["volumeMounts"]
line("mount", mount["mountPath"])
print("pod_command=(" + " ".join(shlex.quote(w) for w in
                                 container["command"] + container.get("args", [])) + ")")
print("pod_env=(" + " ".join(shlex.quote(f"{k}={v}") for k, v in env.items()) + ")")
PYTHON
source job.sh

[[ $kind == "Job batch/v1" && $mode == Indexed ]] || fail "not an Indexed Job: $kind, $mode"
[[ $shards =~ ^[1-9][0-9]*$ && $completions == "$shards" && $parallelism == "$shards" ]] ||
  fail "SHARDS ($shards), completions ($completions) and parallelism ($parallelism) differ"
[[ $restart == Never && $backoff -ge 1 && $replacement == Failed && $ignores_disruption == 1 ]] ||
  fail "restartPolicy $restart, backoffLimitPerIndex $backoff, podReplacementPolicy" \
    "$replacement, DisruptionTarget ignored: $ignores_disruption"
((grace >= 10 && grace <= 300)) || fail "terminationGracePeriodSeconds $grace"
# imageproc-cli's statuses: 1 (a picture that cannot be read or saved) and 2 (usage) come back
# on every retry; 129, 130 and 143 (stopped by a signal) and 137 (killed) must be retried.
for code in 1 2; do
  [[ " $fail_index " == *" $code "* ]] || fail "status $code does not fail its index ($fail_index)"
done
for code in 129 130 137 143; do
  [[ " $fail_index $fail_job " != *" $code "* ]] || fail "status $code is not retried"
done
[[ $workdir == "$mount" ]] || fail "the working folder $workdir is not the volume $mount"

mkdir bin
ln -s "$cli" bin/imageproc-cli
export PATH=$work/bin:$PATH

# The volume, as the pods see it at $mount: the list (names relative to it), the pictures, out/.
mkdir volume
make_pictures 40 volume
echo "not a picture" >volume/pictures/notes.bmp
sed -i '21i pictures/notes.bmp' volume/list.txt
(cd volume && imageproc-cli --jobs 1 --quiet --inputs-from list.txt --output-dir ../whole \
  smooth 2>/dev/null) || true
bad_index=$((20 % shards))

# Runs the container's command for completion index INDEX with the pod's environment in which
# the volume's path is VOLUME's; prints the status. Anything more is passed to `env` first.
pod() {  # pod VOLUME INDEX
  local volume=$1 index=$2 env=() assignment status=0
  for assignment in "${pod_env[@]}"; do
    env+=("${assignment/=$mount/=$volume}")
  done
  (cd "$volume" &&
    env "${env[@]}" JOB_COMPLETION_INDEX="$index" "${pod_command[@]}") 2>>pods.err ||
    status=$?
  echo "$status"
}
identities() {  # the outputs in VOLUME/out: name, inode, change time
  (cd "$1/out" 2>/dev/null && stat -c '%n %i %z' -- *) | sort
}
changed() {
  comm -13 "$1" "$2" | cut -d' ' -f1
}
# The outputs of the pictures at positions K modulo $shards of VOLUME's list.
shard_outputs() {  # shard_outputs VOLUME K
  awk -v k="$2" -v n="$shards" '(NR - 1) % n == k' "$1/list.txt" |
    sed 's|.*/||; s|\.[^.]*$|.bmp|' | grep -vx notes.bmp | sort
}

: >ids
for ((index = 0; index < shards; index++)); do
  status=$(pod "$work/volume" "$index")
  expected=0
  ((index == bad_index)) && expected=1
  [[ $status == "$expected" ]] || fail "index $index: status $status: $(tail -3 pods.err)"
  identities volume >ids.new
  [[ $(changed ids ids.new) == "$(shard_outputs volume "$index")" ]] ||
    fail "index $index wrote $(changed ids ids.new | tr '\n' ' ')"
  mv ids.new ids
done
same_tree whole volume/out

# A retried index finds its outputs there and writes nothing.
[[ $(pod "$work/volume" 0) == 0 ]] || fail "index 0 again: $(tail -3 pods.err)"
identities volume >ids.new
[[ -z $(changed ids ids.new) ]] || fail "index 0 again wrote $(changed ids ids.new)"
# An index past the shards is a usage error, whose status fails the index at once.
[[ $(pod "$work/volume" "$shards") == 2 ]] || fail "index $shards: $(tail -3 pods.err)"

# SIGTERM in the middle of an index: its list is a pipe that gives two of its pictures, then
# waits. The index ends with 143 (retried, not failed), what it wrote is whole, and the retry
# writes the rest of its shard.
mkdir -p term/out
cp -r volume/pictures term/
mkfifo term/list.txt
(
  env_status=$(pod "$work/term" 0)
  echo "$env_status" >term.status
) &
started "$!"
exec 3<>term/list.txt
head -n $((shards + 1)) volume/list.txt >&3
# The two pictures of shard 0 among those lines, and their outputs.
first=$(sed -n "1p; $((shards + 1))p" volume/list.txt | sed 's|.*/||; s|\.[^.]*$|.bmp|')
deadline=$((SECONDS + 120))
written() {
  local name
  for name in $first; do [[ -e term/out/$name ]] || return 1; done
}
until written; do
  ((SECONDS < deadline)) || fail "index 0 did not begin its list: $(tail -3 pods.err)"
  sleep 0.05
done
# The pod's process: the imageproc-cli that reads that list (its shell exec'd it).
pid=""
while read -r cmdline; do
  program=$(head -z -n 1 "$cmdline" 2>/dev/null | tr -d '\0') || continue
  [[ $program == imageproc-cli || $program == */imageproc-cli ]] || continue
  pid=${cmdline#/proc/}
  pid=${pid%/cmdline}
done < <(grep -lzxF -e "$work/term/list.txt" /proc/[0-9]*/cmdline 2>/dev/null)
[[ -n $pid ]] || fail "no imageproc-cli of index 0 to stop"
kill -TERM "$pid"
exec 3>&-
wait
status=$(cat term.status)
[[ $status == 143 ]] || fail "index 0 stopped by SIGTERM: status $status: $(tail -3 pods.err)"
[[ " $fail_index $fail_job " != *" $status "* ]] || fail "a stopped index is not retried"
for file in term/out/*; do
  cmp -s "$file" "whole/${file#term/out/}" || fail "$file is not whole after SIGTERM"
done
identities term >term.ids
rm term/list.txt
cp volume/list.txt term/list.txt
[[ $(pod "$work/term" 0) == 0 ]] || fail "index 0 retried: $(tail -3 pods.err)"
identities term >term.new
[[ $(changed term.ids term.new) == "$(shard_outputs term 0 | grep -vxF "$first")" ]] ||
  fail "the retry wrote $(changed term.ids term.new | tr '\n' ' ')"

echo "ok: Kubernetes Indexed Job of $shards indexes, failure policy [$fail_index], SIGTERM"
