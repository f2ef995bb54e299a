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
