#!/usr/bin/env bash
# The container image of the Kubernetes Job, built as docs/batch/build-image.sh builds it with no
# registry (debootstrap, then buildah from scratch) from the imageproc-cli package that
# install_package built from this tree, in a container storage of the test's own. Then, in the
# image: its configuration is the Containerfile's; the Job's image name is the one the script
# gives; it runs as the unprivileged user and holds imageproc-cli and nothing else of ours; the
# entry point's outputs, and those of the Job's own command for every completion index, are the
# build tree's imageproc-cli's byte for byte; the OCI archive loads as the same image.
#
# Usage: test-image.sh SOURCE_DIR BUILD_DIR IMAGEPROC_CLI
# The Debian root debootstrap makes is kept in BUILD_DIR/container-cache. The image runs under
# podman; where podman cannot start it, the same runs happen in the image's root, mounted, with
# chroot as the image's user. Exits 77 (skipped) without root (debootstrap and chroot need it),
# when debootstrap cannot reach the Debian archive, and, after every check that could run, when
# podman could not start the image or the Containerfile's apt-get could not reach the archive.
# shellcheck disable=SC2016,SC2154  # fields.sh assigns the fields; quoted scripts expand their own
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../docs/engines-lib.sh
source "$(dirname "$0")/../docs/engines-lib.sh"
build_dir=$(realpath "$2")
start_engine_test container "$1" "$3"
skipped=77
skip() { echo "SKIPPED: $*"; exit "$skipped"; }
# What could not be checked on this machine, said at the end, after every check that could run.
unchecked=()
remove_storage() {
  if [[ -n ${CONTAINERS_STORAGE_CONF:-} ]]; then
    podman rm --all --force >/dev/null 2>&1 || true
    buildah rm --all >/dev/null 2>&1 || true
    podman image unmount --all >/dev/null 2>&1 || true
    podman rmi --all --force >/dev/null 2>&1 || true
  fi
  local mount
  # Whatever overlay is still mounted in the storage, deepest first, before the folder goes.
  while read -r mount; do
    umount -l "$mount" 2>/dev/null || true
  done < <(awk -v w="$work/" 'index($2, w) == 1 { print $2 }' /proc/mounts | sort -r)
}
trap 'end_engine_test remove_storage "$work/build.log" "$work/runs.err"' EXIT
[[ $(id -u) -eq 0 ]] || skip "debootstrap and chroot need root"
need_commands "$source_dir" debootstrap buildah podman runc convert yamllint
version=$("$cli" --version | head -n 1 | cut -d' ' -f2)
deb=$(compgen -G "$build_dir/packages/imageproc-cli_${version}_*.deb") ||
  fail "no imageproc-cli package of $version in $build_dir/packages (install_package makes it)"
cd "$work"

# The test's own storage, so that no image or layer of the machine's is touched.
cat >storage.conf <<EOF
[storage]
driver = "overlay"
graphroot = "$work/storage"
runroot = "$work/run"
EOF
export CONTAINERS_STORAGE_CONF=$work/storage.conf
[[ $(podman info --format '{{.Store.GraphRoot}}') == "$work/storage" ]] ||
  fail "podman does not keep its images in $work/storage"

# apt's and debootstrap's words for an archive they cannot reach.
unreachable='Failed getting release file|Failed to fetch|Temporary failure resolving|Could not connect'
if ! "$source_dir/docs/batch/build-image.sh" --cache "$build_dir/container-cache" \
  --archive "$work/image.oci" "$deb" >build.log 2>&1; then
  grep -qE "$unreachable" build.log && skip "the Debian archive is out of reach: $(tail -n 3 build.log)"
  fail "build-image.sh: $(tail -n 20 build.log)"
fi
image=imageproc-cli:$version
podman image exists "$image" || fail "build-image.sh made no image $image"

# The image's configuration, the Containerfile's and the Job's, as shell assignments.
podman image inspect --format '{{json .Config}}' "$image" >config.json
/usr/bin/python3 - "$source_dir" config.json >fields.sh <<'PYTHON'
import json, shlex, sys

source, config = sys.argv[1], json.load(open(sys.argv[2]))
def line(name, value):
    print(f"{name}={shlex.quote(value if isinstance(value, str) else json.dumps(value))}")

line("entrypoint", config.get("Entrypoint"))
line("cmd", config.get("Cmd"))
line("user", config.get("User", ""))
line("workdir", config.get("WorkingDir", ""))
line("path", next(e[5:] for e in config.get("Env", []) if e.startswith("PATH=")))
# The Containerfile's instructions, continued lines joined.
recipe = {}
for instruction in open(f"{source}/Containerfile").read().replace("\\\n", " ").splitlines():
    word, _, rest = instruction.strip().partition(" ")
    if word and not word.startswith("#"):
        recipe[word] = rest.strip()
for word in ("ENTRYPOINT", "CMD"):
    line(f"recipe_{word.lower()}", json.loads(recipe[word]))
line("recipe_user", recipe["USER"])
line("recipe_workdir", recipe["WORKDIR"])

sys.dont_write_bytecode = True  # no cache in the source tree
sys.path.insert(0, f"{source}/tests/docs")
from kubernetes_job import load

_, job_wanted, _, container = load(f"{source}/docs/batch/kubernetes-indexed-job.yaml")
line("job_image", container["image"])
line("job_command", container["command"])
print("job_words=(" + " ".join(shlex.quote(a) for a in container["command"]) + ")")
print("job_args=(" + " ".join(shlex.quote(a) for a in container.get("args", [])) + ")")
line("job_workdir", container.get("workingDir", config.get("WorkingDir", "")))
(mount,) = container["volumeMounts"]
line("job_mount", mount["mountPath"])
line("job_shards", job_wanted["completions"])
print("job_env=(" + " ".join(shlex.quote(f"{e['name']}={e['value']}") for e in container.get("env", [])) + ")")
PYTHON
# shellcheck disable=SC1091  # written just above
source fields.sh

for field in entrypoint cmd user workdir; do
  recipe=recipe_$field
  [[ ${!field} == "${!recipe}" ]] || fail "the image's $field is ${!field}, the Containerfile's ${!recipe}"
done
[[ $user =~ ^[1-9][0-9]*:[0-9]+$ ]] || fail "the image's user $user is root, or not numeric"
[[ $job_image == "$image" ]] || fail "the Job runs $job_image, build-image.sh makes $image"
# The Job's command replaces the entry point: a shell, whose script must exec the entry point's
# program (so that it is the pod's first process, which gets SIGTERM); checked in the image below.
program=$(/usr/bin/python3 -c 'import json, sys; print(json.loads(sys.argv[1])[0])' "$entrypoint")
executed=$(grep -oE '(^|[[:space:]])exec [^[:space:]]+' <<<"${job_args[*]}" | awk '{ print $2 }') ||
  fail "the Job's command (${job_args[*]}) execs no program"
tar -xOf image.oci index.json | grep -qF "\"org.opencontainers.image.ref.name\":\"$job_image\"" ||
  fail "the archive does not name the image $job_image: $(tar -xOf image.oci index.json)"

# The runs, under podman where it starts the image. podman gives a root container limits of open
# files and processes above the machine's hard limits, which raising needs CAP_SYS_RESOURCE (a
# root without it, in some sandboxes, cannot): the containers get the machine's open files, and
# as many processes as conmon, which starts them, may have (kernel.pid_max at most). crun refuses
# a machine whose cgroup v1 hierarchy leaves a controller to cgroup v2 ("hybrid" mode); runc,
# tried next, runs there.
files=$(ulimit -Hn)
processes=$(cat /proc/sys/kernel/pid_max)
[[ $(ulimit -Hu) == unlimited || $(ulimit -Hu) -gt $processes ]] || processes=$(ulimit -Hu)
limits=(--ulimit "nofile=$files:$files" --ulimit "nproc=$processes:$processes")
runner=""
reasons=""
for runtime in "" runc; do
  global=()
  [[ -n $runtime ]] && global=(--runtime "$runtime")
  if output=$(podman "${global[@]}" run --rm --network none "${limits[@]}" "$image" --version 2>&1); then
    runner="podman${runtime:+ --runtime $runtime}"
    break
  fi
  reasons+="${reasons:+; }podman${runtime:+ with $runtime}: $(tail -n 1 <<<"$output")"
done
if [[ -z $runner ]]; then
  runner=chroot
  rootfs=$(buildah mount "$(buildah from "$image")")  # writable, as a container's root is
  echo "NOTE: podman cannot start the image here ($reasons): the runs are made in its root by chroot"
  unchecked+=("the runs under podman ($reasons)")
fi

# Runs ARGS in the image with VOLUME mounted at MOUNT and its working folder WORKDIR, each
# ASSIGNMENT in its environment, and ENTRY (a JSON list) in place of the entry point when it is
# not empty, standard input and output passed through; standard error goes to runs.err.
in_image() {  # in_image VOLUME MOUNT WORKDIR ENTRY [ASSIGNMENT...] -- ARGS...
  local volume=$1 mount=$2 dir=$3 entry=$4 environment=()
  shift 4
  while [[ $1 != -- ]]; do environment+=("$1"); shift; done
  shift
  if [[ $runner == podman* ]]; then
    local options=(--rm -i --network none "${limits[@]}" -v "$volume:$mount" -w "$dir")
    [[ -n $entry ]] && options+=(--entrypoint "$entry")
    for assignment in "${environment[@]}"; do options+=(--env "$assignment"); done
    podman "${global[@]}" run "${options[@]}" "$image" "$@" 2>>runs.err
  else
    local argv
    mapfile -d '' -t argv < <(/usr/bin/python3 -c \
      'import json, sys; print(*json.loads(sys.argv[1]), sep="\0", end="\0")' "${entry:-$entrypoint}")
    unshare --mount --pid --fork sh -c 'mount --bind "$1" "$2$3" && mount -t proc proc "$2/proc" &&
      mount --rbind /dev "$2/dev" && shift 3 && exec "$@"' - \
      "$volume" "$rootfs" "$mount" chroot --userspec="$user" "$rootfs" env -i "PATH=$path" \
      "${environment[@]}" sh -c 'cd "$1" && shift && exec "$@"' - "$dir" "${argv[@]}" "$@" \
      2>>runs.err
  fi
}

# The Containerfile built by podman over a stand-in for Debian's slim image (the root that
# build-image.sh started from, under the name the Containerfile asks for) gives the same image:
# the same configuration, packages, program, user and working folder. Its apt-get reaches the
# archive the root's sources name, as build-image.sh's debootstrap did.
if [[ $runner != podman* ]]; then
  unchecked+=("the Containerfile, which podman builds")
else
  base=$(buildah from scratch)
  buildah add --quiet "$base" "$build_dir/container-cache/root.tar" / >/dev/null
  buildah config --env "PATH=$path" --cmd '["bash"]' "$base"
  buildah commit --quiet --rm "$base" localhost/debian:12-slim >/dev/null
  mkdir context
  cp "$deb" context/
  if ! podman "${global[@]}" build --pull=never --network host "${limits[@]}" \
    -f "$source_dir/Containerfile" --build-arg DEB="$(basename "$deb")" -t recipe context \
    >recipe.log 2>&1; then
    grep -qE "$unreachable" recipe.log || fail "podman build -f Containerfile: $(tail -n 20 recipe.log)"
    unchecked+=("the Containerfile, whose apt-get cannot reach the archive")
  fi
  describe() {  # describe IMAGE: its configuration and what of it the recipes make
    local root
    podman image inspect --format \
      '{{json .Config.Entrypoint}} {{json .Config.Cmd}} {{.Config.User}} {{.Config.WorkingDir}} {{json .Config.Env}}' "$1"
    root=$(podman image mount "$1")
    dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Package} ${Version} ${db:Status-Status}\n'
    grep '^imageproc:' "$root/etc/passwd"
    grep '^imageproc:' "$root/etc/group"
    stat -c '%n %u:%g %a' "$root/data" | sed "s|^$root||"
    sha256sum <"$root/usr/bin/imageproc-cli"
    podman image unmount "$1" >/dev/null
  }
  if podman image exists recipe; then
    describe "$image" >script.described
    describe recipe >recipe.described
    diff script.described recipe.described >described.diff ||
      fail "the Containerfile's image differs from build-image.sh's: $(cat described.diff)"
  fi
fi

# Who runs, and what of ours the image holds.
mkdir empty
[[ $(in_image "$work/empty" /data /data '["id","-u"]' --) == "${user%%:*}" ]] ||
  fail "the image does not run as its user ${user%%:*}: $(tail -n 3 runs.err)"
in_image "$work/empty" /data / '["sh","-c"]' -- 'test -w /usr/bin/imageproc-cli' &&
  fail "the image's user can write imageproc-cli"
packages=$(in_image "$work/empty" /data / '["dpkg-query","-W","-f=${Package} ${Version}\n"]' --)
grep -qx "imageproc-cli $version" <<<"$packages" || fail "the image has no imageproc-cli $version"
others=$(grep -E '^(imageproc|python3-imageproc|libqt6[^ ]*) ' <<<"$packages" || true)
[[ -z $others ]] || fail "the image holds more than the CLI: $others"
resolved=$(in_image "$work/empty" /data / "$job_command" -- "command -v $executed || echo none")
runs=$(in_image "$work/empty" /data / "$job_command" -- "command -v $program || echo none")
[[ $resolved == "$runs" && $runs == /* ]] ||
  fail "in the image, the Job execs $executed ($resolved), the entry point is $program ($runs)"
[[ $(in_image "$work/empty" /data / "" -- --version | head -n 1) == "imageproc-cli $version" ]] ||
  fail "the entry point is not imageproc-cli $version: $(tail -n 3 runs.err)"

# The entry point on a few pictures, each case in the image and with the build tree's program
# on copies of the same folder; the two folders must end the same, byte for byte.
mkdir pictures
make_pictures 12 pictures
cp "$source_dir/docs/guide/edges.flr" pictures/
cp -a pictures host
chown -R "$user" pictures
cases=(
  "pictures/p0.png -o smooth.png smooth"
  "pictures/p1.gif -o relief.jpg --quality 75 emboss sharpen"
  "pictures/p2.bmp -o edges.bmp custom=edges.flr"
  "pictures/p3.jpg -o solarize.png --format png solarize diffuse"
  "--inputs-from list.txt --output-dir all --jobs 3 pixelize"
)
for arguments in "${cases[@]}"; do
  read -ra words <<<"$arguments"
  in_image "$work/pictures" /data /data "" -- "${words[@]}" ||
    fail "in the image, imageproc-cli $arguments: $(tail -n 3 runs.err)"
  (cd host && "$cli" "${words[@]}") || fail "imageproc-cli $arguments"
done
in_image "$work/pictures" /data /data "" -- - -o - sharpen <pictures/pictures/p4.png >piped.bmp ||
  fail "in the image, a picture through a pipe: $(tail -n 3 runs.err)"
"$cli" - -o - sharpen <host/pictures/p4.png >host/piped.bmp
mv piped.bmp pictures/
same_tree host pictures

# The Job's own command for every completion index, as its pods run it on one volume, against
# the same command with the build tree's program.
mkdir volume
make_pictures 20 volume
cp -a volume host-volume
chown -R "$user" volume
mkdir bin
ln -s "$cli" "bin/$program"
for ((index = 0; index < job_shards; index++)); do
  in_image "$work/volume" "$job_mount" "$job_workdir" "$job_command" "${job_env[@]}" \
    "JOB_COMPLETION_INDEX=$index" -- "${job_args[@]}" ||
    fail "the Job's command for index $index, in the image: $(tail -n 3 runs.err)"
  host_env=()
  for assignment in "${job_env[@]}"; do host_env+=("${assignment/=$job_mount/=$work/host-volume}"); done
  (cd host-volume && env PATH="$work/bin:$PATH" "${host_env[@]}" JOB_COMPLETION_INDEX="$index" \
    "${job_words[@]}" "${job_args[@]}") || fail "the Job's command for index $index"
done
same_tree host-volume/out volume/out

# The archive for machines without a registry loads as the very image.
id=$(podman image inspect --format '{{.Id}}' "$image")
podman rmi --force "$image" >/dev/null
podman load --quiet -i image.oci >load.out 2>&1 || fail "podman load: $(cat load.out)"
[[ $(podman image inspect --format '{{.Id}}' "$image" 2>/dev/null) == "$id" ]] ||
  fail "the archive loads as another image: $(cat load.out)"

root_from="a new debootstrap"
grep -q 'made before' build.log && root_from="the cached root"
echo "ok: $image built from $root_from, run by $runner; the" \
  "Job's command over $job_shards indexes and ${#cases[@]} entry-point cases as the build tree's"
((${#unchecked[@]} == 0)) || skip "not checked here: $(printf '%s\n' "${unchecked[@]}" | paste -sd ';')"
