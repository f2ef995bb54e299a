#!/usr/bin/env bash
# How a batch scales with its jobs: 400 different 800 x 800 JPEGs, each turned into its 3 x 3
# mean saved as BMP on disk, by
#   imageproc-cli --jobs N                    one process, N jobs
#   xargs -P N mogrify                        ImageMagick, N processes of 400/N pictures each,
#                                             MAGICK_THREAD_LIMIT=1
# for N = 1, 2, 4, ... up to the usable processors and that number itself, both pinned with
# taskset to the same N processors, those idlest just before the pair (on a shared machine others
# keep some busy), in interleaved rounds (the first round warms the caches and is not counted).
# For each N it prints the medians: pictures per second, efficiency T1 / (N TN)
# (T1 our time with one job, TN with N), the ratio to ImageMagick at the same N, and peak memory
# (GNU time's maximum resident set: of our one process; of the largest mogrify process), and the
# efficiency N copies of a loop that touches no memory reach on the same processors: the ceiling
# the processors themselves set (a shared or virtual machine's may be unequal). It names
# the machine and its load before and after, and compares with the goals:
#   efficiency >= 0.8 at every N (up to 16); on all usable processors >= 6 x xargs -P mogrify;
#   one job >= 6 x one mogrify; peak memory <= 8 MB a job + 10 MB.
# The exit status is 1 when a goal is missed.
#
# Usage: bench/batch-scaling.sh [--rounds R] [--quick] [BUILD_DIR]
#   --rounds R   counted rounds (default 5, or $ROUNDS)
#   --quick      one counted round: to see that it works, not for figures
#   BUILD_DIR    where imageproc-cli is (default build/release, built when needed)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh

rounds=${ROUNDS:-5}
build_dir=build/release
while [[ $# -gt 0 ]]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --quick) rounds=1; shift ;;
    -h | --help) sed -n '2,/^set -euo/{/^set -euo/d; s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    -*) echo "batch-scaling.sh: unknown option $1" >&2; exit 2 ;;
    *) build_dir=$1; shift ;;
  esac
done
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "batch-scaling.sh: --rounds takes a number" >&2; exit 2; }

missing=()
command -v mogrify >/dev/null || missing+=(imagemagick)
[[ -x /usr/bin/time ]] || missing+=(time)
command -v taskset >/dev/null || missing+=(util-linux)
need_packages "${missing[@]}"
build_release "$build_dir" imageproc-cli
cli=$(realpath "$build_dir/cli/imageproc-cli")
work=$(mktemp -d /tmp/imageproc-scaling-XXXXXX)
trap 'rm -rf "$work"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# 400 different pictures: windows of one large plasma, each moved and tinted its own way, made
# on every processor.
echo "Making 400 pictures of 800 x 800 in $work ..."
convert -seed 2025 -size 1400x1400 plasma:fractal -blur 0x1 "$work/source.png"
mkdir "$work/jpeg"
seq 0 399 | xargs -P "$(nproc)" -I{} sh -c '
  i=$1 work=$2
  convert "$work/source.png" -crop "800x800+$((i * 3 % 600))+$((i * 7 % 600))" +repage \
    -modulate "100,$((70 + i % 60)),$((60 + i * 13 % 80))" -quality 90 "$work/jpeg/p$i.jpg"
' sh {} "$work"

python3 - "$cli" "$work" "$rounds" "$load_before" <<'PYTHON'
import math, os, shutil, statistics, subprocess, sys, time

cli, work, rounds, load_before = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
inputs = sorted(os.path.join(work, "jpeg", f) for f in os.listdir(os.path.join(work, "jpeg")))
count = len(inputs)
listing = "".join(path + "\n" for path in inputs)
mean3 = ["-define", "convolve:scale=!", "-morphology", "Convolve", "3x3:1,1,1,1,1,1,1,1,1"]
one_thread = dict(os.environ, MAGICK_THREAD_LIMIT="1")

# The processors this process may use, and as many of them as its cgroup's quota allows.
cpus = sorted(os.sched_getaffinity(0))
usable = len(cpus)
try:
    quota, period = open("/sys/fs/cgroup/cpu.max").read().split()
    if quota != "max":
        usable = max(1, min(usable, math.ceil(int(quota) / int(period))))
except (OSError, ValueError):
    pass
counts = sorted({n for n in (2 ** k for k in range(0, 12)) if n <= usable} | {usable})

def idlest(n, seconds=0.5):
    """The n processors, of those this process may use, that were idlest over the last moment:
    on a shared machine some are kept busy by others, and N jobs pinned to fixed ones would be
    timed against whatever happens to run there."""
    def sample():
        times = {}
        for line in open("/proc/stat"):
            name = line.split()[0]
            if name.startswith("cpu") and name != "cpu":
                fields = [int(v) for v in line.split()[1:]]
                times[int(name[3:])] = (sum(fields), fields[3] + fields[4])  # idle and iowait
        return times
    before = sample()
    time.sleep(seconds)
    after = sample()
    def idle(cpu):
        total = after[cpu][0] - before[cpu][0]
        return (after[cpu][1] - before[cpu][1]) / total if total > 0 else 1.0
    return sorted(sorted(cpus, key=idle, reverse=True)[:n])

def tools(n):
    # Both tools on the same processors: the machine's virtual processors are not equally fast,
    # so a ratio is only fair on one set.
    pinned = ["taskset", "-c", ",".join(str(c) for c in idlest(n))]
    share = math.ceil(count / n)
    return [
        ("ours", lambda out: (pinned + [cli, "--quiet", "--jobs", str(n), "--inputs-from",
                                           "-", "--output-dir", out, "smooth"], listing, None)),
        ("mogrify", lambda out: (pinned + ["xargs", "-P", str(n), "-n", str(share), "mogrify",
                                              "-path", out, "-format", "bmp"] + mean3,
                                 listing, one_thread)),
        ("loop", lambda out: (pinned + ["sh", "-c", busy_loops, "sh", str(n)], None, None)),
    ]

# The machine's own ceiling: N processes of a loop that touches no memory, on the same
# processors. Each does the same work, so T1 / TN is the efficiency that unequal or shared
# processors allow whatever the program.
busy_loops = """
i=0
while [ "$i" -lt "$1" ]; do awk 'BEGIN { for (i = 0; i < 10000000; i++) s += i }' & i=$((i + 1)); done
wait
"""

def measure(command, stdin, env):
    report = os.path.join(work, "time")
    start = time.perf_counter()
    subprocess.run(["/usr/bin/time", "-v", "-o", report] + command, input=stdin, text=True,
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    peak = 0
    for line in open(report):
        if "Maximum resident set size" in line:
            peak = int(line.split(":")[1]) / 1024  # MB
    return elapsed, peak

results = {}
for round_number in range(rounds + 1):  # round 0 warms the caches and is not counted
    for n in counts:
        for name, make in tools(n):
            out = os.path.join(work, "out")
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            elapsed, peak = measure(*make(out))
            written = len(os.listdir(out))
            if name != "loop" and written != count:
                sys.exit(f"{name} with {n} wrote {written} of {count} pictures")
            if round_number:
                results.setdefault((name, n), []).append((elapsed, peak))

def median(name, n, i):
    return statistics.median(run[i] for run in results[(name, n)])

model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
              if line.startswith("model name")), os.uname().machine)
load_after = " ".join(open("/proc/loadavg").read().split()[:3])
print(f"{count} JPEGs of 800 x 800, 3 x 3 mean to BMP on disk; {rounds} counted rounds, "
      f"interleaved, medians")
print(f"machine: {model}, {os.cpu_count()} processors online, {usable} usable; "
      f"load {load_before} before, {load_after} after")
print(f"{'N':>3} {'ours/s':>8} {'effic.':>6} {'peak MB':>8} {'mogrify/s':>9} {'effic.':>6} "
      f"{'peak MB':>8} {'ratio':>6} {'loop effic.':>11}")
t1 = {name: median(name, 1, 0) for name in ("ours", "mogrify", "loop")}
failed = []
for n in counts:
    ours, theirs = median("ours", n, 0), median("mogrify", n, 0)
    efficiency = t1["ours"] / (n * ours)
    peak = median("ours", n, 1)
    ceiling = t1["loop"] / median("loop", n, 0)
    print(f"{n:3} {count / ours:8.1f} {efficiency:6.2f} {peak:8.1f} {count / theirs:9.1f} "
          f"{t1['mogrify'] / (n * theirs):6.2f} {median('mogrify', n, 1):8.1f} "
          f"{theirs / ours:6.2f} {ceiling:11.2f}")
    if n <= 16 and efficiency < 0.8:
        failed.append(f"efficiency {efficiency:.2f} < 0.8 with {n} jobs (a loop that touches "
                      f"no memory: {ceiling:.2f})")
    if peak > 8 * n + 10:
        failed.append(f"peak {peak:.1f} MB > {8 * n + 10} MB with {n} jobs")
for n, goal, label in [(1, 6.0, "one job against one mogrify"),
                       (usable, 6.0, f"{usable} jobs against xargs -P {usable} mogrify")]:
    ratio = median("mogrify", n, 0) / median("ours", n, 0)
    print(f"{label}: {ratio:.2f} x (goal >= {goal}) {'ok' if ratio >= goal else 'MISSED'}")
    if ratio < goal:
        failed.append(label)
for reason in failed:
    print(f"MISSED: {reason}")
sys.exit(1 if failed else 0)
PYTHON
