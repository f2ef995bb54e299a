#!/usr/bin/env bash
# Pictures per second and peak memory of a batch: 200 different 800 x 800 pictures, once as JPEG
# and once as BMP, each turned into its 3 x 3 mean saved as BMP, by
#   imageproc-cli -j 1                one process, one job
#   imageproc-cli                     one process, a job for every usable processor
#   parallel imageproc-cli            GNU parallel running one imageproc-cli per picture
#   mogrify                           ImageMagick, one process, MAGICK_THREAD_LIMIT=1
#   xargs -P mogrify                  ImageMagick, one process per 10 pictures on every processor
# in interleaved rounds; the table gives the medians. Peak memory is GNU time's maximum resident
# set: of the one process, or of the largest single process under parallel and xargs. Then the
# peak memory and page faults of one process with 200 and with 2,000 inputs, which should not
# differ.
# Goals: one job >= 4 x mogrify; all cores >= 3 x xargs -P mogrify; memory <= 15 MB per job + a
# few MB.
#
# Usage: bench/batch-throughput.sh [BUILD_DIR]   (default build/release, built when needed)
# Environment: ROUNDS (default 5), JOBS (default: the processors this shell may use).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh

build_dir=${1:-build/release}
missing=()
command -v mogrify >/dev/null || missing+=(imagemagick)
command -v parallel >/dev/null || missing+=(parallel)
[[ -x /usr/bin/time ]] || missing+=(time)
need_packages "${missing[@]}"
build_release "$build_dir" imageproc-cli
cli=$(realpath "$build_dir/cli/imageproc-cli")
jobs=${JOBS:-$(nproc)}
work=$(mktemp -d /tmp/imageproc-batch-XXXXXX)
trap 'rm -rf "$work"' EXIT

# 200 different pictures: windows of one large plasma, each moved and tinted its own way.
echo "Making 200 pictures of 800 x 800 in $work ..."
convert -seed 2024 -size 1400x1400 plasma:fractal -blur 0x1 "$work/source.png"
mkdir -p "$work/jpeg" "$work/bmp"
for ((i = 0; i < 200; i++)); do
  convert "$work/source.png" -crop "800x800+$((i * 3 % 600))+$((i * 7 % 600))" +repage \
    -modulate "100,$((70 + i % 60)),$((60 + i * 13 % 80))" \
    -write "$work/bmp/p$i.bmp" -quality 90 "$work/jpeg/p$i.jpg"
done

python3 - "$cli" "$work" "$jobs" "${ROUNDS:-5}" <<'PYTHON'
import os, shutil, statistics, subprocess, sys, time

cli, work, jobs, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
mean3 = ["-define", "convolve:scale=!", "-morphology", "Convolve", "3x3:1,1,1,1,1,1,1,1,1"]
one_thread = dict(os.environ, MAGICK_THREAD_LIMIT="1")

def tools(kind):
    inputs = os.path.join(work, kind)
    files = sorted(os.path.join(inputs, f) for f in os.listdir(inputs))
    listing = "\n".join(files) + "\n"
    def ours(extra):
        return lambda out: ([cli, "--quiet", "--inputs-from", "-", "--output-dir", out] + extra
                            + ["smooth"], listing, None)
    return [
        ("imageproc-cli -j 1", ours(["-j", "1"])),
        (f"imageproc-cli -j {jobs}", ours(["-j", str(jobs)])),
        (f"parallel -j {jobs} imageproc-cli", lambda out: (
            ["parallel", "-j", str(jobs), cli, "--quiet", "{}", "-o", out + "/{/.}.bmp", "smooth"],
            listing, None)),
        ("mogrify (1 thread)", lambda out: (
            ["mogrify", "-path", out, "-format", "bmp"] + mean3 + files, None, one_thread)),
        (f"xargs -P {jobs} mogrify", lambda out: (
            ["xargs", "-P", str(jobs), "-n", "10", "mogrify", "-path", out, "-format", "bmp"]
            + mean3, listing, one_thread)),
    ]

def measure(command, stdin, env, faults=False):
    report = os.path.join(work, "memory")
    start = time.perf_counter()
    subprocess.run(["/usr/bin/time", "-f", "%M %R", "-o", report] + command, input=stdin,
                   text=True, env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    with open(report) as f:
        peak, minor = f.read().split()[-2:]
    if faults:
        return elapsed, int(peak) / 1024, int(minor)
    return elapsed, int(peak) / 1024  # MB

results = {}
for round_number in range(rounds + 1):  # round 0 warms the caches and is not counted
    for kind in ["jpeg", "bmp"]:
        for name, make in tools(kind):
            out = os.path.join(work, "out")
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            elapsed, peak = measure(*make(out))
            if len(os.listdir(out)) != 200:
                sys.exit(f"{name} wrote {len(os.listdir(out))} of 200 pictures")
            if round_number:
                results.setdefault((kind, name), []).append((elapsed, peak))

print(f"200 pictures of 800 x 800, 3 x 3 mean to BMP; {rounds} interleaved rounds, medians; "
      f"{jobs} processors; {os.uname().machine}, {os.cpu_count()} CPUs online")
print(f"{'input':5} {'tool':28} {'pictures/s':>10} {'peak MB':>8}")
rates = {}
for (kind, name), runs in results.items():
    rate = 200 / statistics.median(r[0] for r in runs)
    peak = statistics.median(r[1] for r in runs)
    rates[(kind, name)] = rate
    print(f"{kind:5} {name:28} {rate:10.1f} {peak:8.1f}")
# Memory against the length of the batch: the same 200 pictures under 2,000 names.
many = os.path.join(work, "many")
os.makedirs(many, exist_ok=True)
for i in range(2000):
    os.link(os.path.join(work, "bmp", f"p{i % 200}.bmp"), os.path.join(many, f"n{i}.bmp"))
for count, folder in [(200, os.path.join(work, "bmp")), (2000, many)]:
    names = sorted(os.listdir(folder))[:count]
    listing = "".join(os.path.join(folder, n) + "\n" for n in names)
    out = os.path.join(work, "out")
    shutil.rmtree(out, ignore_errors=True)
    elapsed, peak, minor = measure([cli, "--quiet", "-j", "4", "--inputs-from", "-",
                                    "--output-dir", out, "smooth"], listing, None, faults=True)
    print(f"bmp   imageproc-cli -j 4, {count:5} inputs  peak {peak:6.1f} MB, "
          f"{minor / count:7.1f} page faults a picture")
failed = 0
for kind in ["jpeg", "bmp"]:
    names = [name for name, _ in tools(kind)]
    one, many, mogrify, xargs = (rates[(kind, names[i])] for i in (0, 1, 3, 4))
    for label, ratio, goal in [("one job / mogrify", one / mogrify, 4.0),
                               ("all cores / xargs -P mogrify", many / xargs, 3.0)]:
        ok = ratio >= goal
        failed += not ok
        print(f"{kind:5} {label:32} {ratio:6.2f}  >= {goal}  {'ok' if ok else 'MISSED'}")
sys.exit(1 if failed else 0)
PYTHON
