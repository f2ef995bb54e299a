# shellcheck shell=bash disable=SC2034,SC2154
# Shared by the tests that run the batch engines of docs/batch/ for real: their pictures, and for
# the ones that start services of their own on this machine (Slurm, sshd) free ports, waits on a
# condition with a deadline, and stopping exactly the processes a test started. Sourced first;
# start_engine_test sets $work (the test's scratch folder) and brings in tests/cli/batch-lib.sh.

# The opening of an engine's test, in C's collation: $source_dir, $cli and $work
# (/tmp/imageproc-NAME.XXXXXX) set, the processes it will start tagged, batch-lib.sh sourced.
# The test's trap (end_engine_test) comes next.
start_engine_test() {  # start_engine_test NAME SOURCE_DIR IMAGEPROC_CLI
  export LC_ALL=C
  source_dir=$(realpath "$2")
  cli=$(realpath "$3")
  work=$(mktemp -d "/tmp/imageproc-$1.XXXXXX")
  tagged=(env "IMAGEPROC_TEST_RUN=$work")
  daemon=("${tagged[@]}" setpriv --pdeathsig TERM)
  # shellcheck source-path=SCRIPTDIR source=../cli/batch-lib.sh
  source "$source_dir/tests/cli/batch-lib.sh"
}

# The test's trap at its exit: STOP (the command that ends what the test started); where the test
# failed, the last lines of every LOG that is not empty; then $work removed.
end_engine_test() {  # end_engine_test STOP [LOG...]
  local status=$? log
  "$1"
  shift
  if [[ $status -ne 0 ]]; then
    for log in "$@"; do
      [[ -s $log ]] && { echo "--- $log" >&2; tail -n 15 "$log" >&2; }
    done
  fi
  rm -rf "$work"
}

# COUNT different small pictures of the four formats in FOLDER/pictures (FOLDER is $work unless
# given), named by their place in the list; their paths, relative to FOLDER, one a line in
# FOLDER/list.txt.
make_pictures() {  # make_pictures COUNT [FOLDER]
  local folder=${2:-$work} formats=(png gif bmp jpg) i name
  mkdir -p "$folder/pictures"
  for ((i = 0; i < $1; i++)); do
    name=pictures/p$i.${formats[i % 4]}
    convert -seed "$i" -size "$((20 + i % 50))x$((70 - i % 40))" plasma:fractal "$folder/$name"
    echo "$name"
  done >"$folder/list.txt"
}

# An RGB PNG of WIDTH x HEIGHT at PATH, a pattern that changes from row to row: a file of a few
# MB that imageproc-cli takes seconds to smooth (1000 x 100000: about 3 s), writing its output as
# it goes.
tall_png() {  # tall_png PATH WIDTH HEIGHT
  python3 - "$@" <<'EOF'
import struct, sys, zlib
path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = [b"\0" + bytes((x * 7 + y * 13) & 255 for x in range(width * 3)) for y in range(251)]
deflate = zlib.compressobj(1)
data = b"".join(deflate.compress(rows[y % 251]) for y in range(height)) + deflate.flush()
header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
with open(path, "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data))
    out.write(chunk(b"IEND", b""))
EOF
}

# Installs the test packages when one of the given commands is missing (a fresh machine).
need_commands() {  # need_commands SOURCE_DIR COMMAND...
  local source_dir=$1 command
  shift
  for command in "$@"; do
    if ! command -v "$command" >/dev/null && [[ ! -x "/usr/sbin/$command" ]]; then
      "$source_dir/scripts/install-deps.sh" --test >&2
      return
    fi
  done
}

# Sets NAME to a TCP port on the loopback address that nothing listens on, chosen at random so
# that two test runs at once rarely try the same one (a daemon that then fails to bind is started
# again on another). A port already handed out by this shell is not handed out again.
taken_ports=" "
free_port() {  # free_port NAME
  local port
  while :; do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    [[ $taken_ports == *" $port "* ]] && continue
    # A connection that succeeds means something listens there.
    if ! listening "$port"; then
      taken_ports+="$port "
      printf -v "$1" %s "$port"
      return
    fi
  done
}

# Runs CONDITION (a command) every tenth of a second until it succeeds; fails after SECONDS, or
# at once when process PID (if given, not 0) has ended, with WHAT and the log's last lines.
wait_until() {  # wait_until SECONDS WHAT PID LOG CONDITION...
  local seconds=$1 what=$2 pid=$3 log=$4
  shift 4
  local deadline=$((SECONDS + seconds))
  until "$@" 2>/dev/null; do
    if [[ $pid != 0 ]] && ! kill -0 "$pid" 2>/dev/null; then
      echo "--- $log" >&2
      tail -n 20 "$log" >&2 || true
      fail "$what: the process ended"
    fi
    if ((SECONDS >= deadline)); then
      echo "--- $log" >&2
      tail -n 20 "$log" >&2 || true
      fail "$what: not within $seconds s"
    fi
    sleep 0.1
  done
}

# True while something listens on the loopback port.
listening() {  # listening PORT
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Every process started for this test carries IMAGEPROC_TEST_RUN=$work in its environment (start
# it as "${tagged[@]}" COMMAND ...), and so do the ones its daemons start (a job's steps, a login's
# shell). A daemon that writes its title over its environment (sshd) is known by the process
# number that `started` keeps. These are the processes that stop_ours ends, and no other. A
# daemon started as "${daemon[@]}" COMMAND ... & also gets SIGTERM when the test's shell dies
# without running its traps (SIGKILL from a timeout). Both are set by start_engine_test.
started_pids=()
started() {  # started PID: a process of this test's own, to be stopped at its end
  started_pids+=("$1")
}
ours() {
  local pid
  grep -lzxF "IMAGEPROC_TEST_RUN=$work" /proc/[0-9]*/environ 2>/dev/null |
    sed 's|^/proc/\([0-9]*\)/environ$|\1|' || true
  for pid in "${started_pids[@]}"; do
    kill -0 "$pid" 2>/dev/null && echo "$pid"
  done
  return 0
}

# Ends every process of this test: SIGTERM, then SIGKILL to what is left after a few seconds.
stop_ours() {
  local pids round
  for round in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30; do
    mapfile -t pids < <(ours)
    [[ ${#pids[@]} -eq 0 ]] && return 0
    if ((round == 1)); then
      kill -TERM "${pids[@]}" 2>/dev/null || true
    elif ((round == 30)); then
      kill -KILL "${pids[@]}" 2>/dev/null || true
    fi
    sleep 0.2
  done
}

# If the test dies without running its traps (SIGKILL when it overruns its time, which ends the
# test's own process tree), a watchdog outside that tree ends what is left of the processes it
# started (a job step whose slurmd is gone lives on) and removes its folder.
start_watchdog() {
  # shellcheck disable=SC2016  # the script expands its own arguments
  setsid -f bash -c '
    test_pid=$1 work=$2
    source "$3"
    while kill -0 "$test_pid" 2>/dev/null; do sleep 1; done
    stop_ours
    rm -rf "$work"' watchdog "$$" "$work" "${BASH_SOURCE[0]}" </dev/null >/dev/null 2>&1
}
