#!/usr/bin/env bash
# One picture, whole process: `imageproc-cli IN -o OUT.bmp smooth` on an 800 x 800 picture against
#   djpeg -bmp -outfile OUT.bmp IN.jpg              decoding alone (libjpeg-turbo-progs)
#   convert IN -morphology Convolve 3x3 mean OUT    ImageMagick's 3 x 3 mean, MAGICK_THREAD_LIMIT=1
# each timed by hyperfine -N (no shell) twice: writing a new file every run, and replacing the
# file the run before wrote. The rounds are interleaved (every command once a round, RUNS runs
# each) and the table gives the medians of the rounds' medians. Goals:
#   JPEG -> BMP, new file:             imageproc-cli <= 1.15 x djpeg -bmp
#   BMP and JPEG in, new file:         imageproc-cli <= 0.25 x convert
# Replacing a file costs imageproc-cli an fsync that the others do not make (a replaced file is
# flushed before the rename, so that a crash cannot leave it empty): those rows are for reading,
# not goals.
#
# Usage: bench/one-picture.sh [BUILD_DIR]   (default build/release, built when needed)
# Environment: ROUNDS (default 5), RUNS (default 20), OLD_CLI (another imageproc-cli, timed
# beside ours).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh

build_dir=${1:-build/release}
missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
command -v djpeg >/dev/null || missing+=(libjpeg-turbo-progs)
command -v convert >/dev/null || missing+=(imagemagick)
need_packages "${missing[@]}"
build_release "$build_dir" imageproc-cli
cli=$(realpath "$build_dir/cli/imageproc-cli")
work=$(mktemp -d /tmp/imageproc-one-XXXXXX)
trap 'rm -rf "$work"' EXIT

# A smooth plasma, as the batch benchmarks make them: a photograph's size and decoding time.
convert -seed 2024 -size 1000x1000 plasma:fractal -blur 0x1 -crop 800x800+0+0 +repage \
  -write "$work/in.bmp" -quality 90 "$work/in.jpg"

exec python3 - "$cli" "$work" "${ROUNDS:-5}" "${RUNS:-20}" "${OLD_CLI:-}" <<'PYTHON'
import json, os, statistics, subprocess, sys

cli, work, rounds, runs, old = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
out = os.path.join(work, "out.bmp")
mean3 = "-define convolve:scale=! -morphology Convolve 3x3:1,1,1,1,1,1,1,1,1"

def commands(kind):
    picture = os.path.join(work, f"in.{kind}")
    rows = [("imageproc-cli", f"{cli} {picture} -o {out} smooth")]
    if old:
        rows.append(("OLD_CLI", f"{old} {picture} -o {out} smooth"))
    if kind == "jpg":
        rows.append(("djpeg -bmp", f"djpeg -bmp -outfile {out} {picture}"))
    rows.append(("convert 3x3 mean", f"convert {picture} {mean3} {out}"))
    return rows

env = dict(os.environ, MAGICK_THREAD_LIMIT="1")
medians = {}
for round_number in range(rounds):
    for kind in ["jpg", "bmp"]:
        for replacing in [False, True]:
            for name, command in commands(kind):
                report = os.path.join(work, "report.json")
                args = ["hyperfine", "-N", "--style", "none", "-w", "3", "-r", str(runs),
                        "--export-json", report]
                if not replacing:
                    args += ["--prepare", f"rm -f {out}"]
                subprocess.run(args + [command], env=env, check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                with open(report) as f:
                    median = json.load(f)["results"][0]["median"]
                medians.setdefault((kind, replacing, name), []).append(median)

load = open("/proc/loadavg").read().split()[:3]
print(f"one 800 x 800 picture, smooth to BMP; {rounds} interleaved rounds of {runs} runs, median "
      f"of the rounds' medians; {os.cpu_count()} CPUs, load {' '.join(load)}")
print(f"{'input':5} {'output':9} {'program':18} {'ms':>8} {'range of rounds':>17}")
result = {}
for (kind, replacing, name), values in medians.items():
    value = statistics.median(values) * 1e3
    result[(kind, replacing, name)] = value
    spread = f"{min(values) * 1e3:.2f}-{max(values) * 1e3:.2f}"
    print(f"{kind:5} {'replaced' if replacing else 'new':9} {name:18} {value:8.2f} {spread:>17}")
failed = 0
goals = [("jpg", "djpeg -bmp", 1.15), ("jpg", "convert 3x3 mean", 0.25),
         ("bmp", "convert 3x3 mean", 0.25)]
for kind, against, goal in goals:
    ratio = result[(kind, False, "imageproc-cli")] / result[(kind, False, against)]
    ok = ratio <= goal
    failed += not ok
    print(f"{kind:5} new file: imageproc-cli / {against:18} {ratio:6.3f}  <= {goal}  "
          f"{'ok' if ok else 'MISSED'}")
for kind in ["jpg", "bmp"]:
    ratio = result[(kind, True, "imageproc-cli")] / result[(kind, True, "convert 3x3 mean")]
    print(f"{kind:5} replaced: imageproc-cli / convert 3x3 mean   {ratio:6.3f}  (fsync)")
sys.exit(1 if failed else 0)
PYTHON
