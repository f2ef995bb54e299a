#!/usr/bin/env bash
# Measures imageproc and two peers side by side on one 800 x 800 picture and prints the ratios
# against the goals:
#   run/smooth, run/sharpen, run/emboss, run/solarize    <= 1.0 x OpenCV cv2.blur 3 x 3, one thread
#   imageproc-cli ... smooth, whole process, BMP and JPEG input
#                                                        <= 0.3 x ImageMagick's 3 x 3 convolution,
#                                                           MAGICK_THREAD_LIMIT=1, whole process
#   imageproc-cli peak memory on that picture            <= 15 MB
#   several inputs in one process: time per picture after the first
#                                                        <= 0.5 x the same with OLD_CLI, when given
#   page faults per picture, 11 inputs against 41        not growing (at most 1.1 x)
#   run/pixelize                                         <= 20 ms
#   run/diffuse                                          <= 2 x run/smooth
#   run/custom3x3 (the dialog's first state)             <= 6 ms
#   run/custom5x5 (a 5 x 5 Gaussian, non-integer)        <= 15 ms
# and, for comparison only, imageproc-cli's custom filter against ImageMagick's
# -morphology Convolve with the same kernels, whole processes on one thread.
# The peers are measuring tools only: ImageMagick (Debian package imagemagick) and OpenCV
# (python3-opencv, through the system's /usr/bin/python3); they are installed when missing, and
# so is GNU time (package time), which measures the peak memory.
#
# Usage: bench/compare-peers.sh [BUILD_DIR]   (default build/release, built when needed)
# Environment: REPETITIONS (default 10) for every measurement; OLD_CLI, an imageproc-cli built
# from an earlier version, to measure the batch's time per picture against.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh

build_dir=${1:-build/release}
python=/usr/bin/python3

missing=()
command -v convert >/dev/null || missing+=(imagemagick)
[[ -x /usr/bin/time ]] || missing+=(time)
"$python" -c 'import cv2' 2>/dev/null || missing+=(python3-opencv)
need_packages "${missing[@]}"

build_release "$build_dir" imageproc-bench imageproc-cli

exec "$python" - "$build_dir" "${REPETITIONS:-10}" "${OLD_CLI:-}" <<'PYTHON'
import json, os, shutil, statistics, subprocess, sys, tempfile, time

import cv2
import numpy as np

build, repetitions, old_cli = sys.argv[1], int(sys.argv[2]), sys.argv[3]
bench = os.path.join(build, "bench", "imageproc-bench")
cli = os.path.join(build, "cli", "imageproc-cli")
work = tempfile.mkdtemp(prefix="imageproc-peers-")

# The picture: smooth gradients under a fine texture, 24-bit BMP, the same for everyone.
rng = np.random.default_rng(2024)
y, x = np.mgrid[0:800, 0:800]
base = np.stack([x * 255 / 799, y * 255 / 799, (x + y) * 255 / 1598], axis=-1)
picture = np.clip(base + rng.normal(0, 24, base.shape), 0, 255).astype(np.uint8)
picture_path = os.path.join(work, "picture.bmp")
cv2.imwrite(picture_path, picture)
jpeg_path = os.path.join(work, "picture.jpg")
cv2.imwrite(jpeg_path, picture, [cv2.IMWRITE_JPEG_QUALITY, 90])

# Ours: one whole headless run of each command, median of the repetitions' means.
runs = ["smooth", "sharpen", "emboss", "solarize", "diffuse", "pixelize"]
report = subprocess.run(
    [bench, "--benchmark_filter=^run/", f"--benchmark_repetitions={repetitions}",
     "--benchmark_min_time=0.2", "--benchmark_format=json"],
    env=dict(os.environ, IMAGEPROC_BENCH_PICTURE=picture_path),
    check=True, capture_output=True, text=True).stdout
ours = {}
for b in json.loads(report)["benchmarks"]:
    if b.get("aggregate_name") == "median":
        scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[b["time_unit"]]
        ours[b["run_name"].split("/")[1]] = b["real_time"] * scale

# OpenCV's 3 x 3 box blur on one thread, timed the same way: median of the repetitions' means.
cv2.setNumThreads(1)
loaded = cv2.imread(picture_path, cv2.IMREAD_COLOR)
cv2.blur(loaded, (3, 3))
means = []
for _ in range(repetitions):
    calls, start = 0, time.perf_counter()
    while time.perf_counter() - start < 0.2:
        cv2.blur(loaded, (3, 3))
        calls += 1
    means.append((time.perf_counter() - start) / calls)
blur = statistics.median(means)

# Whole processes, interleaved: the wall time of each, and the peak resident memory of ours
# through GNU time (a child of this Python would inherit its size until it runs the program).
# Every run writes a new file: a batch's outputs are new files, and replacing one costs an fsync
# that a new file does not need (ImageMagick does neither).
def elapsed(command, env=None):
    for output in (ours_out, magick_out):
        if os.path.exists(output):
            os.remove(output)
    start = time.perf_counter()
    subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start

ours_out = os.path.join(work, "ours.bmp")
magick_out = os.path.join(work, "magick.bmp")

def peak_memory(command):
    report = os.path.join(work, "memory")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report) as f:
        return int(f.read().split()[-1]) * 1024

def minor_faults(command):
    report = os.path.join(work, "faults")
    subprocess.run(["/usr/bin/time", "-f", "%R", "-o", report] + command, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report) as f:
        return int(f.read().split()[-1])

magick_env = dict(os.environ, MAGICK_THREAD_LIMIT="1")
whole = {}
for kind, path in [("BMP", picture_path), ("JPEG", jpeg_path)]:
    ours_cmd = [cli, "--input", path, "--output", ours_out, "smooth"]
    magick_cmd = ["convert", path, "-define", "convolve:scale=!", "-morphology", "Convolve",
                  "3x3:1,1,1,1,1,1,1,1,1", magick_out]
    elapsed(ours_cmd), elapsed(magick_cmd, magick_env)  # warm the caches
    cli_times, magick_times = [], []
    for _ in range(repetitions):
        cli_times.append(elapsed(ours_cmd))
        magick_times.append(elapsed(magick_cmd, magick_env))
    whole[kind] = (statistics.median(cli_times), statistics.median(magick_times),
                   max(peak_memory(ours_cmd) for _ in range(3)))
start_time = statistics.median(elapsed([cli, "--version"]) for _ in range(repetitions))

# Several inputs in one process: copies of the BMP under their own names, one output folder.
copies = []
for i in range(41):
    copy = os.path.join(work, f"copy{i:02}.bmp")
    with open(picture_path, "rb") as src, open(copy, "wb") as dst:
        dst.write(src.read())
    copies.append(copy)

def batch(program, count):
    shutil.rmtree(os.path.join(work, "batch"), ignore_errors=True)
    command = [program]
    for copy in copies[:count]:
        command += ["--input", copy]
    return command + ["--output-dir", os.path.join(work, "batch"), "smooth"]

def per_picture(program):
    times = []
    for _ in range(repetitions):
        one, many = elapsed(batch(program, 1)), elapsed(batch(program, 21))
        times.append((many - one) / 20)
    return statistics.median(times)

batch_new = per_picture(cli)
batch_old = per_picture(old_cli) if old_cli else None
faults_11 = statistics.median(minor_faults(batch(cli, 11)) for _ in range(3))
faults_41 = statistics.median(minor_faults(batch(cli, 41)) for _ in range(3))
faults_1 = statistics.median(minor_faults(batch(cli, 1)) for _ in range(3))
faults_early, faults_late = (faults_11 - faults_1) / 10, (faults_41 - faults_11) / 30

# The custom filter beside ImageMagick's convolution with the same kernel: the dialog's first
# state (the 3 x 3 mean) and a 5 x 5 Gaussian of non-integer weights, written as filter files.
def filter_file(path, size, weights):
    fields = [str(size), "1", "0"] + [f"{w:.6f}" if w else "" for w in weights]
    with open(path, "w", newline="") as f:
        f.writelines(f'"{field}"\r\n' for field in fields)

mean3 = [1 / 9 if 1 <= r <= 3 and 1 <= c <= 3 else 0 for r in range(5) for c in range(5)]
gauss5 = [float(np.exp(-((r - 2) ** 2 + (c - 2) ** 2) / 2) / (2 * np.pi))
          for r in range(5) for c in range(5)]
customs = []
for label, size, weights, kernel in [
        ("3x3 mean", 3, mean3, [w for w in mean3 if w]),
        ("5x5 gauss", 5, gauss5, gauss5)]:
    flr = os.path.join(work, f"{size}.flr")
    filter_file(flr, size, weights)
    if size == 3:  # the dialog's own first state, divisor 9
        subprocess.run([cli, "--save-filter", flr], check=True)
    ours_custom = [cli, "--input", picture_path, "--output", ours_out, f"custom={flr}"]
    magick_custom = ["convert", picture_path, "-morphology", "Convolve",
                     f"{size}x{size}:" + ",".join(f"{w:.6f}" for w in kernel), magick_out]
    elapsed(ours_custom), elapsed(magick_custom, magick_env)
    pairs = [(elapsed(ours_custom), elapsed(magick_custom, magick_env)) for _ in range(repetitions)]
    customs.append((label, statistics.median(p[0] for p in pairs),
                    statistics.median(p[1] for p in pairs)))

ms = lambda seconds: f"{seconds * 1e3:8.3f} ms"
rows = []
for name in ["smooth", "sharpen", "emboss", "solarize"]:
    rows.append((f"run/{name}", ms(ours[name]), f"cv2.blur 3x3 {ms(blur)}", ours[name] / blur, 1.0))
for kind, (cli_time, magick_time, peak) in whole.items():
    rows.append((f"cli smooth, process, {kind}", ms(cli_time), f"convert 3x3  {ms(magick_time)}",
                 cli_time / magick_time, 0.3))
    rows.append((f"cli peak memory, {kind}", f"{peak / 2**20:8.1f} MB", "limit           15.0 MB",
                 peak / (15 * 2**20), 1.0))
rows.append(("  start only, --version", ms(start_time), f"convert 3x3  {ms(whole['BMP'][1])}",
             start_time / whole["BMP"][1], None))
if batch_old:
    rows.append(("batch, per picture after the first", ms(batch_new), f"OLD_CLI      {ms(batch_old)}",
                 batch_new / batch_old, 0.5))
else:
    rows.append(("batch, per picture after the first", ms(batch_new), "(no OLD_CLI)", 0.0, None))
rows.append(("page faults a picture, 11 -> 41", f"{faults_late:8.0f}", f"first 11 {faults_early:8.0f}",
             faults_late / max(faults_early, 1), 1.1))
rows.append(("run/pixelize", ms(ours["pixelize"]), "limit        20.000 ms",
             ours["pixelize"] / 20e-3, 1.0))
rows.append(("run/diffuse", ms(ours["diffuse"]), f"2 x run/smooth {ms(2 * ours['smooth'])}",
             ours["diffuse"] / ours["smooth"], 2.0))
rows.append(("run/custom3x3", ms(ours["custom3x3"]), "limit         6.000 ms",
             ours["custom3x3"] / 6e-3, 1.0))
rows.append(("run/custom5x5", ms(ours["custom5x5"]), "limit        15.000 ms",
             ours["custom5x5"] / 15e-3, 1.0))
for label, ours_time, magick_custom_time in customs:
    rows.append((f"cli custom {label}, process", ms(ours_time), f"convert      {ms(magick_custom_time)}",
                 ours_time / magick_custom_time, None))

print(f"picture 800 x 800, {repetitions} repetitions, medians; ours from {build}")
print(f"{'measure':32} {'ours':>12}   {'against':28} {'ratio':>7}  goal")
failed = 0
for name, value, against, ratio, goal in rows:
    if goal is None:
        print(f"{name:32} {value:>12}   {against:28} {ratio:7.3f}")
        continue
    ok = ratio <= goal
    failed += not ok
    print(f"{name:32} {value:>12}   {against:28} {ratio:7.3f}  <= {goal:<4} {'ok' if ok else 'MISSED'}")
print("diffuse ratio is run/diffuse / run/smooth; memory, pixelize and custom run ratios are of"
      " the limits")
sys.exit(1 if failed else 0)
PYTHON
