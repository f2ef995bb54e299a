# shellcheck shell=bash
# Shared by the benchmark scripts: the tools they measure with, the build they measure, and the
# desktop ones' X server and scratch folder. Sourced; the paths are the repository's own.

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs the Debian packages given, those that are missing (as root, or through sudo).
need_packages() {  # need_packages PACKAGE...
  [[ $# -eq 0 ]] || "$bench_root/scripts/install-deps.sh" --only "$@"
}

# Configures and builds the targets with the release preset when BUILD_DIR is its folder; any
# other folder is taken as built.
build_release() {  # build_release BUILD_DIR TARGET...
  [[ $1 == build/release ]] || return 0
  shift
  (cd "$bench_root" && cmake --preset release >/dev/null &&
    cmake --build --preset release -j 6 --target "$@" >/dev/null)
}

# The opening of a benchmark of the desktop program: the script runs again in an X server of its
# own where there is none; then tests/e2e/e2e-lib.sh is sourced, and $work made, removed at the
# end with the program of $pid ended.
start_desktop_bench() {  # start_desktop_bench "$@" (the script's arguments)
  if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
  fi
  # shellcheck source-path=SCRIPTDIR source=../tests/e2e/e2e-lib.sh
  source "$bench_root/tests/e2e/e2e-lib.sh"
  work=$(mktemp -d)
  pid=""
  trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
}

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# A smooth synthetic photograph as a JPEG of quality 90 with 4:2:0 chroma, the same bytes every
# time for the same libvips: three bands of noise at a fortieth of the size, upscaled (cubic),
# plus fine grain. Made with libvips (libvips-tools), which streams: ImageMagick's policy refuses
# the largest pictures. WIDTH and HEIGHT are multiples of 40; the intermediates, up to 5 bytes a
# pixel, go in SCRATCH and are removed.
smooth_jpeg() {  # smooth_jpeg WIDTH HEIGHT OUT.jpg SCRATCH
  local width=$1 height=$2 out=$3 scratch=$4 band
  vips gaussnoise "$scratch/grain.v" "$width" "$height" --sigma 6 --mean 0 --seed 2027
  vips cast "$scratch/grain.v" "$scratch/grain8.v" char
  rm "$scratch/grain.v"
  for band in 0 1 2; do
    vips gaussnoise "$scratch/noise$band.v" $((width / 40)) $((height / 40)) --sigma 50 \
      --seed $((2024 + band))
  done
  vips bandjoin "$scratch/noise0.v $scratch/noise1.v $scratch/noise2.v" "$scratch/noise.v"
  vips cast "$scratch/noise.v" "$scratch/small.v" uchar
  vips resize "$scratch/small.v" "$scratch/smooth.v" 40 --kernel cubic
  vips add "$scratch/smooth.v" "$scratch/grain8.v" "$out.part.jpg[Q=90,subsample-mode=on,strip]"
  mv "$out.part.jpg" "$out"
  rm -f "$scratch"/noise*.v "$scratch"/{small,smooth,grain8}.v
}

# The COUNT processors, of those this process may use, idlest over the next half second, the
# idlest first, separated by commas (taskset -c): on a shared machine others keep some busy.
idlest_cpus() {  # idlest_cpus COUNT
  local before allowed
  allowed=$(python3 -c 'import os; print(" ".join(map(str, sorted(os.sched_getaffinity(0)))))')
  before=$(grep '^cpu[0-9]' /proc/stat)
  sleep 0.5
  { echo "$before"; echo "--"; grep '^cpu[0-9]' /proc/stat; } | awk -v allowed="$allowed" -v n="$1" '
    BEGIN { split(allowed, a, " "); for (i in a) ok[a[i]] = 1 }
    $1 == "--" { after = 1; next }
    { cpu = substr($1, 4); total = 0; for (i = 2; i <= NF; i++) total += $i
      idle = $5 + $6; if (after) { t[cpu] += total; d[cpu] += idle } else { t[cpu] -= total; d[cpu] -= idle } }
    END { for (cpu in t) if (cpu in ok) print (t[cpu] > 0 ? d[cpu] / t[cpu] : 1), cpu }' |
    sort -k1,1gr -k2,2n | head -n "$1" | cut -d' ' -f2 | paste -sd,
}

# One line on the machine: its processor model, the processors online and those usable here.
machine_line() {
  local model
  model=$(lscpu | sed -n 's/^Model name: *//p' | head -n1)
  echo "machine: ${model:-$(uname -m)}, $(getconf _NPROCESSORS_ONLN) processors online, $(nproc) usable"
}
