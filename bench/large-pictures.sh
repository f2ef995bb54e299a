#!/usr/bin/env bash
# Large pictures, whole process: read a JPEG, 3 x 3 mean, write JPEG, PNG or BMP, on
# 800 x 800, 4000 x 3000, 6000 x 4000 and 20000 x 15000 smooth synthetic photographs (JPEG
# quality 90, 4:2:0; made with libvips once and kept in the work folder), by
#   ours     imageproc-cli -j 1 IN -o OUT smooth on one processor, -j N on N
#   floor    no filter: djpeg | cjpeg -quality 90 (JPEG); djpeg -pnm | pnmtopng -compression 6
#            (PNG, netpbm); djpeg -bmp (BMP, which holds the whole picture: rows go bottom-up)
#   libvips  vips conv IN OUT mask.mat --precision integer (ones, scale 9), VIPS_CONCURRENCY
#   ImageMagick  convert -define convolve:scale=! -morphology Convolve 3x3:1,...,1,
#            MAGICK_THREAD_LIMIT, with a policy of its own that lifts Debian's size limits
#   GraphicsMagick  gm convert -convolve 1,1,1,1,1,1,1,1,1, OMP_NUM_THREADS
# each pinned with taskset to the same processors (the N idlest when the script starts; one
# processor: the idlest of them), with 1 thread and with N. Outputs at equal settings: JPEG
# quality 90 and 4:2:0 everywhere; PNG zlib level 6 with adaptive row filters (ours: libspng's
# defaults, vips [compression=6,filter=all], convert and gm -quality 65, pnmtopng's defaults).
# Every measurement writes a new file and is timed with its peak memory (GNU time's maximum
# resident set; of a pipeline, the larger of its two processes). The rounds are interleaved
# (every tool once a round) and the tables give medians. A tool that fails is reported in its
# row with its exit status and first line of error, and not run again on that picture and format.
# Goals, on the pictures of 12 MP and more (800 x 800 is printed for reading):
#   JPEG out: ours' peak memory <= 1.1 x the larger of djpeg's and cjpeg's + 16 MB
#   JPEG out: ours -j 1 on one processor <= 1.15 x djpeg | cjpeg on it
#   JPEG out: ours -j N on N processors <= 1.05 x djpeg | cjpeg on them
#   PNG out: ours -j N on N processors <= 0.3 x libvips on them
# The exit status is 1 when a goal is missed.
#
# Usage: bench/large-pictures.sh [--rounds R] [--cores N] [--formats LIST] [--large 0|1] [BUILD_DIR]
#   --rounds R      rounds (default 3, or $ROUNDS)
#   --cores N       the N of the threaded rows (default the smaller of 5 and the usable processors)
#   --formats LIST  outputs, of "jpg png bmp" (default all, or $FORMATS); PNG is slow for everyone
#                   (single-threaded deflate, about 2 minutes a tool on 300 MP)
#   --large 0       leave out the 20000 x 15000 picture (or LARGE=0)
#   BUILD_DIR       where imageproc-cli is (default build/release, built when needed)
# Environment: LARGE_PICTURES_DIR, the work folder (default /tmp/imageproc-large-pictures).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh

rounds=${ROUNDS:-3}
cores=$(($(nproc) < 5 ? $(nproc) : 5))
formats=${FORMATS:-jpg png bmp}
large=${LARGE:-1}
build_dir=build/release
while [[ $# -gt 0 ]]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --formats) formats=$2; shift 2 ;;
    --large) large=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/{/^set -euo/d; s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    -*) echo "large-pictures.sh: unknown option $1" >&2; exit 2 ;;
    *) build_dir=$1; shift ;;
  esac
done
for number in "$rounds" "$cores"; do
  [[ $number =~ ^[1-9][0-9]*$ ]] || { echo "large-pictures.sh: $number is not a count" >&2; exit 2; }
done
for format in $formats; do
  [[ $format =~ ^(jpg|png|bmp)$ ]] || { echo "large-pictures.sh: no format $format" >&2; exit 2; }
done

need_packages libvips-tools imagemagick graphicsmagick libjpeg-turbo-progs netpbm time util-linux
build_release "$build_dir" imageproc-cli
cli=$(realpath "$build_dir/cli/imageproc-cli")
work=${LARGE_PICTURES_DIR:-/tmp/imageproc-large-pictures}
mkdir -p "$work/out"
trap 'rm -rf "$work/out"' EXIT

sizes=(800x800 4000x3000 6000x4000)
[[ $large == 0 ]] || sizes+=(20000x15000)
pictures=()
for size in "${sizes[@]}"; do
  picture=$work/smooth-$size.jpg
  if [[ ! -e $picture ]]; then
    echo "Making $picture ..."
    smooth_jpeg "${size%x*}" "${size#*x}" "$picture" "$work"
  fi
  pictures+=("$picture")
  cat "$picture" >/dev/null  # in the page cache before the first round
done

# libvips' mask: width, height, scale, offset, then the rows.
printf '3 3 9 0\n1 1 1\n1 1 1\n1 1 1\n' >"$work/mean3.mat"
# Debian's policy stops ImageMagick at 16K pixels wide or 128 MP (and spills a picture over
# 256 MB to disk); this one lets every picture here be held in memory, libvips' BMP saver's too.
mkdir -p "$work/magick"
cat >"$work/magick/policy.xml" <<'XML'
<policymap>
  <policy domain="resource" name="width" value="1MP"/>
  <policy domain="resource" name="height" value="1MP"/>
  <policy domain="resource" name="area" value="16GP"/>
  <policy domain="resource" name="memory" value="16GiB"/>
  <policy domain="resource" name="map" value="32GiB"/>
  <policy domain="resource" name="disk" value="64GiB"/>
</policymap>
XML

cpus=$(idlest_cpus "$cores")
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
versions=$(
  "$cli" --version | head -n1
  echo "$(vips --version), $(convert -version | head -n1 | cut -d' ' -f2-4),"\
    "$(gm version | head -n1 | cut -d' ' -f1-2), $(djpeg -version 2>&1 | head -n1)"
  dpkg-query -W -f='${Package} ${Version}\n' libvips42 'libmagickcore-6.q16-*' \
    'libgraphicsmagick-q16-*' libjpeg62-turbo libpng16-16 zlib1g 'libspng0*' netpbm \
    2>/dev/null | grep -v ' $' | paste -sd, | sed 's/,/, /g'
)

python3 - "$cli" "$work" "$rounds" "$cpus" "$formats" "$load_before" "$(machine_line)" \
  "$versions" "${pictures[@]}" <<'PYTHON'
import os, shlex, statistics, subprocess, sys, time

cli, work, rounds, cpus, formats, load_before, machine, versions = sys.argv[1:9]
rounds, formats, pictures = int(rounds), formats.split(), sys.argv[9:]
n_cpus = cpus.split(",")
one, many = n_cpus[0], cpus
n = len(n_cpus)
out_dir = os.path.join(work, "out")
magick = {"MAGICK_CONFIGURE_PATH": os.path.join(work, "magick")}
mean3 = ["-define", "convolve:scale=!", "-morphology", "Convolve", "3x3:1,1,1,1,1,1,1,1,1"]
settings = {
    "jpg": "JPEG quality 90, 4:2:0",
    "png": "PNG zlib level 6, adaptive row filters",
    "bmp": "BMP 24 bits",
}
FLOOR = "floor"

def rows(fmt):
    """(label, threads, stages, environment) of every tool for one output format: stages are
    the argument lists of a pipeline, IN and OUT standing for the paths."""
    vips_out = {"jpg": "OUT[Q=90,subsample-mode=on]", "png": "OUT[compression=6,filter=all]",
                "bmp": "OUT"}[fmt]
    magick_out = {"jpg": ["-quality", "90", "-sampling-factor", "4:2:0"],
                  "png": ["-quality", "65"], "bmp": []}[fmt]
    gm_out = {"jpg": ["-quality", "90", "-sampling-factor", "2x2"], "png": ["-quality", "65"],
              "bmp": []}[fmt]
    floor = {"jpg": ("djpeg | cjpeg -quality 90", [["djpeg", "IN"], ["cjpeg", "-quality", "90"]]),
             "png": ("djpeg -pnm | pnmtopng -compression 6",
                     [["djpeg", "-pnm", "IN"], ["pnmtopng", "-compression", "6"]]),
             "bmp": ("djpeg -bmp", [["djpeg", "-bmp", "-outfile", "OUT", "IN"]])}[fmt]
    result = []
    for threads in (1, n):
        result += [
            (f"ours, -j {threads}", threads, [[cli, "-j", str(threads), "IN", "-o", "OUT", "smooth"]], {}),
            (FLOOR + ": " + floor[0], threads, floor[1], {}),
            ("libvips conv, integer", threads,
             [["vips", "conv", "IN", vips_out, os.path.join(work, "mean3.mat"), "--precision",
               "integer"]], dict(magick, VIPS_CONCURRENCY=str(threads))),
            ("ImageMagick -morphology", threads, [["convert", "IN"] + mean3 + magick_out + ["OUT"]],
             dict(magick, MAGICK_THREAD_LIMIT=str(threads))),
            ("GraphicsMagick -convolve", threads,
             [["gm", "convert", "IN", "-convolve", "1,1,1,1,1,1,1,1,1"] + gm_out + ["OUT"]],
             {"OMP_NUM_THREADS": str(threads)}),
        ]
    return result

def measure(stages, threads, env, picture, out):
    """One run, pinned: (wall s, peak MB of the largest process, output MB) or the failure's
    (exit status, first line of its errors)."""
    if os.path.exists(out):
        os.remove(out)
    peaks = [os.path.join(out_dir, f"peak{i}") for i in range(len(stages))]
    timed = [["/usr/bin/time", "-f", "%M", "-o", peak] +
             [picture if a == "IN" else out + a[3:] if a.startswith("OUT") else a for a in stage]
             for peak, stage in zip(peaks, stages)]
    pinned = ["taskset", "-c", one if threads == 1 else many]
    if len(timed) == 1:
        command, stdout = pinned + timed[0], subprocess.DEVNULL
    else:  # a pipeline writes to standard output; the shell adds the same to every round
        script = "set -o pipefail; " + " | ".join(shlex.join(t) for t in timed)
        command, stdout = pinned + ["bash", "-c", script], open(out, "wb")
    start = time.perf_counter()
    done = subprocess.run(command, env=dict(os.environ, **env), stdout=stdout,
                          stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    if stdout is not subprocess.DEVNULL:
        stdout.close()
    if done.returncode != 0:
        line = (done.stderr.strip().splitlines() or ["(no message)"])[0]
        for path in (picture, out):
            line = line.replace(path, os.path.basename(path))
        return None, (done.returncode, line)
    peak = max(int(open(p).read().split()[-1]) for p in peaks) / 1024
    size = os.path.getsize(out) / 2**20
    os.remove(out)
    return (wall, peak, size), None

def picture_size(path):  # from the name the script gave it: smooth-WxH.jpg
    width, height = os.path.basename(path)[len("smooth-"):-len(".jpg")].split("x")
    return int(width), int(height)

def picture_name(path):
    width, height = picture_size(path)
    return f"{width} x {height} ({width * height / 1e6:.3g} MP)"

results, failures = {}, {}
for round_number in range(rounds):
    for picture in pictures:
        for fmt in formats:
            for label, threads, stages, env in rows(fmt):
                key = (picture, fmt, label, threads)
                if key in failures:
                    continue
                out = os.path.join(out_dir, f"out.{fmt}")
                run, failure = measure(stages, threads, env, picture, out)
                if failure:
                    failures[key] = failure
                else:
                    results.setdefault(key, []).append(run)

def med(key, i):
    return statistics.median(run[i] for run in results[key]) if key in results else None

def table(picture, fmt):
    print(f"\n{picture_name(picture)}, {settings[fmt]}")
    names = [label + (" (*)" if len(stages) > 1 else "") for label, _, stages, _ in rows(fmt)]
    width = max(len(name) for name in names)
    print(f"{'tool':{width}} {'cores':>5} {'wall s':>8} {'min-max':>17} {'peak MB':>8} {'out MB':>7}")
    for name, (label, threads, stages, env) in zip(names, rows(fmt)):
        key = (picture, fmt, label, threads)
        if key in failures:
            status, line = failures[key]
            print(f"{name:{width}} {threads:5} failed, exit {status}: {line}")
            continue
        walls = [run[0] for run in results[key]]
        spread = f"{min(walls):.4f}-{max(walls):.4f}"
        print(f"{name:{width}} {threads:5} {med(key, 0):8.4f} {spread:>17} {med(key, 1):8.1f} "
              f"{med(key, 2):7.1f}")

def goal(text, value, limit):
    """Prints one goal's line, value against limit (None: a tool failed, or the limit's tool);
    True when it is missed."""
    if value is None:
        print(f"  {text}: missed, ours failed")
        return True
    if limit is None:
        print(f"  {text}: not judged, the tool it is measured against failed")
        return False
    print(f"  {text}: {value:.3f} against {limit:.3f}: {'missed' if value > limit else 'met'}")
    return value > limit

def goals(picture):
    """Prints the goals' lines for one picture; the number missed (none below 12 MP, whose
    lines are for reading)."""
    floor = next(label for label, *_ in rows("jpg") if label.startswith(FLOOR))
    def median_of(fmt, label, threads, i):
        return med((picture, fmt, label, threads), i)
    width, height = picture_size(picture)
    judged = width * height >= 10**7
    print(f"\n{picture_name(picture)}, goals" + ("" if judged else " (for reading only)"))
    missed = 0
    if "jpg" in formats:
        for threads in (1, n):
            peak = median_of("jpg", floor, threads, 1)
            missed += goal(f"peak MB, ours -j {threads}, JPEG <= 1.1 x djpeg's or cjpeg's + 16",
                           median_of("jpg", f"ours, -j {threads}", threads, 1),
                           None if peak is None else 1.1 * peak + 16)
        for threads, factor in ((1, 1.15), (n, 1.05)):
            wall = median_of("jpg", floor, threads, 0)
            missed += goal(f"wall s, ours -j {threads} on {threads}, JPEG <= {factor} x djpeg | cjpeg",
                           median_of("jpg", f"ours, -j {threads}", threads, 0),
                           None if wall is None else factor * wall)
    if "png" in formats:
        wall = median_of("png", "libvips conv, integer", n, 0)
        missed += goal(f"wall s, ours -j {n} on {n}, PNG <= 0.3 x libvips on {n}",
                       median_of("png", f"ours, -j {n}", n, 0), None if wall is None else 0.3 * wall)
    return missed if judged else 0

print(f"Large pictures, read a JPEG, 3 x 3 mean, write; interleaved rounds: {rounds}, medians; "
      f"one processor: {one}; {n} processors: {many}")
print(machine)
print(f"load {load_before} before, {' '.join(open('/proc/loadavg').read().split()[:3])} after")
print(versions)
for picture in pictures:
    for fmt in formats:
        table(picture, fmt)
print("\n(*) a pipeline: its peak is the larger of its two processes'")
missed = sum(goals(picture) for picture in pictures)
sys.exit(1 if missed else 0)
PYTHON
