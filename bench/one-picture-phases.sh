#!/usr/bin/env bash
# Where one whole imageproc-cli process spends its processor time: the process is run RUNS times
# (a new output file each run) under `perf record` (the software cpu-clock, so it works in a
# virtual machine without hardware counters, with DWARF call stacks) and every sample is put in
# one phase by the functions on its stack. The table gives milliseconds of processor time a run,
# user and kernel together and the kernel's part beside it, for each program given:
#
#   bench/one-picture-phases.sh [-n RUNS] [-i INPUT] [--djpeg] CLI [CLI ...] [-- COMMAND ...]
#
# --djpeg adds a column for `djpeg -bmp -outfile` of the same JPEG (libjpeg-turbo-progs), the
# yardstick of a one-picture process: its BMP writer's own code counts as encoding.
# INPUT defaults to an 800 x 800 JPEG of quality 90 made here (a smooth plasma, as the batch
# benchmarks make); COMMAND defaults to smooth. Needs perf (Debian package linux-perf) and
# ImageMagick to make the picture; both are installed when missing. Processor time does not
# depend on the machine's load the way wall time does, but a loaded machine still makes memory
# slower: say the load (uptime) beside the figures.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/bench/bench-lib.sh"

runs=100
input=
djpeg=
clis=()
while [[ $# -gt 0 ]]; do
  case $1 in
    -n) runs=$2; shift 2 ;;
    -i) input=$(realpath "$2"); shift 2 ;;
    --djpeg) djpeg=1; shift ;;
    --) shift; break ;;
    *) clis+=("$(realpath "$1")"); shift ;;
  esac
done
commands=("$@")
[[ ${#commands[@]} -gt 0 ]] || commands=(smooth)
if [[ ${#clis[@]} -eq 0 ]]; then
  echo "usage: $0 [-n RUNS] [-i INPUT] CLI [CLI ...] [-- COMMAND ...]" >&2
  exit 2
fi

missing=()
command -v perf >/dev/null || missing+=(linux-perf)
command -v convert >/dev/null || missing+=(imagemagick)
[[ -z $djpeg ]] || command -v djpeg >/dev/null || missing+=(libjpeg-turbo-progs)
need_packages "${missing[@]}"

work=$(mktemp -d /tmp/imageproc-phases-XXXXXX)
trap 'rm -rf "$work"' EXIT
if [[ -z $input ]]; then
  convert -seed 2024 -size 1000x1000 plasma:fractal -blur 0x1 -crop 800x800+0+0 +repage \
    -quality 90 "$work/picture.jpg"
  input=$work/picture.jpg
fi

# The programs by turns, each run writing a new file, as a batch's outputs are new files. Each
# program runs as a copy named p0, p1, ... so that its samples are told apart by its name.
for i in "${!clis[@]}"; do
  cp "${clis[$i]}" "$work/p$i"
done
if [[ -n $djpeg ]]; then
  mkdir "$work/djpeg"  # its name tells djpeg's own code from the libraries'
  cp "$(command -v djpeg)" "$work/djpeg/p${#clis[@]}"
  ln -s "$work/djpeg/p${#clis[@]}" "$work/p${#clis[@]}"
  clis+=("djpeg -bmp -outfile OUT IN")
  last=${#clis[@]}
else
  last=$((${#clis[@]} + 1))
fi
cat > "$work/loop.sh" <<'EOF'
#!/bin/sh
input=$1; runs=$2; out=$3; count=$4; djpeg=$5; shift 5
i=0
while [ "$i" -lt "$runs" ]; do
  k=0
  while [ "$k" -lt "$count" ]; do
    rm -f "$out"
    if [ "$((k + 1))" -eq "$djpeg" ]; then
      "$(dirname "$0")/p$k" -bmp -outfile "$out" "$input" || exit 1
    else
      "$(dirname "$0")/p$k" "$input" -o "$out" "$@" >/dev/null 2>&1 || exit 1
    fi
    k=$((k + 1))
  done
  i=$((i + 1))
done
EOF
chmod +x "$work/loop.sh"

echo "input $input, ${commands[*]}, $runs runs each, by turns; load: $(cut -d' ' -f1-3 /proc/loadavg)"
"$work/loop.sh" "$input" 3 "$work/out.bmp" "${#clis[@]}" "$last" "${commands[@]}"  # warm the caches
perf record -q -e cpu-clock -F 4000 --call-graph dwarf,32768 -o "$work/perf.data" \
  "$work/loop.sh" "$input" "$runs" "$work/out.bmp" "${#clis[@]}" "$last" "${commands[@]}" \
  >/dev/null 2>&1
for i in "${!clis[@]}"; do
  perf script -i "$work/perf.data" --comm "p$i" -F period,ip,sym,dso --inline 2>/dev/null \
    > "$work/samples.$i"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$runs" "$work" "${clis[@]}" <<'PYTHON'
import os, re, sys

runs, work, clis = int(sys.argv[1]), sys.argv[2], sys.argv[3:]

# A sample's phase is that of the first frame, from the leaf up, that a rule names; kernel frames
# count for nothing there, so that a page fault or a system call is its caller's. Failing that,
# the leaf's library or system call names it (what a broken stack leaves); failing that, and only
# outside main, the program's start-up or its end.
USER_RULES = [
    (r"bgrRow|BitmapSource|bitmapFileBytes|put_pixel_rows|write_bmp_header|finish_output_bmp"
     r"|copy_pixel_rows|preload_image", "encoding the BMP"),
    (r"writeFileAtomically|writeAndRename|AtomicFile|Temporary::|SavePicture|bitmapFileSource",
     "writing the file"),
    (r"large_memory::release|PixelBuffer::release|__GI_munmap|^munmap|~PixelBuffer|~Session"
     r"|~Worker|~CliHost|~PersistentImage|call_tls_dtors", "freeing memory"),
    (r"decodeJpeg|decodeBmp|decodeGif|decodePng|decodePixels|decodeRows|decodeTurned|jpeg_"
     r"|DecodePicture", "decoding"),
    (r"readAll|LoadPictureFrom|LoadPicture\b", "reading the file"),
    (r"channelsOfRow|commands::readIn|StoreRows|prepareStore|fillStore", "read-in to the store"),
    (r"CreateCompatibleBitmap|PixelBuffer::fill|BitmapPool", "work surface: make and fill"),
    (r"BitBlt", "work surface: copy back"),
    (r"Rule::|Rule>|composeRow|writeRow|runFilter|FrameSteps|Smooth|Sharpen|Emboss|Diffuse"
     r"|Solarize|Pixelize|Custom", "filter"),
    (r"Session::|startAfresh|restart|CliHost::CliHost|PersistentImage::|large_memory::allocate",
     "session start (store, picture box)"),
    (r"parseArguments|CLI::|usableProcessors|quotaProcessors|programFolder|catchInterrupt",
     "arguments, processors, folder"),
    (r"OrderedJobs|runBatch|pthread_create|start_thread|clone", "batch and job thread"),
    (r"_dl_fini|__run_exit_handlers|^exit$|_IO_cleanup", "exit"),
]
# Before main: the dynamic loader, the libraries' and the program's initialisers.
START_RULES = [
    (r"_dl_|dl_main|_dl_start|_start$|init_cpu_features|_GLOBAL__sub_I|call_init|__libc_start_main"
     r"|__libc_csu_init|_init$|tcache_init|handle_amd|dl_platform_init|update_active"
     r"|init_cacheinfo|cpu_indicator", "start-up and loading"),
]
# Frames that no rule names, by their library or by the system call they make: what a broken
# stack leaves of them.
LEAF_RULES = [
    (r"libjpeg|libspng|libgif|libz\.", "decoding"),
    (r"ld-linux", "start-up and loading"),
    (r"/djpeg/p[0-9]+$", "encoding the BMP"),  # djpeg's own code, stripped: its BMP writer mostly
]
LEAF_SYMBOLS = [
    (r"libc_write|^write$|__write|fwrite|_IO_|fclose", "writing the file"),
    (r"libc_read|^read$", "reading the file"),
    (r"munmap", "freeing memory"),
]
KERNEL_RULES = [
    (r"execve|load_elf_binary|bprm|begin_new_exec", "start-up and loading"),
    (r"do_exit|exit_mmap|mmput|do_group_exit", "exit"),
]
user_rules = [(re.compile(p), n) for p, n in USER_RULES]
kernel_rules = [(re.compile(p), n) for p, n in KERNEL_RULES]
leaf_rules = [(re.compile(p), n) for p, n in LEAF_RULES]
leaf_symbols = [(re.compile(p), n) for p, n in LEAF_SYMBOLS]
start_rules = [(re.compile(p), n) for p, n in START_RULES]
order = [n for _, n in USER_RULES] + ["start-up and loading", "other"]

def classify(frames):
    for symbol, kernel, _ in frames:
        if kernel:
            continue
        for rule, name in user_rules:
            if rule.search(symbol):
                return name
    for symbol, kernel, dso in frames:
        if kernel:
            continue
        for rule, name in leaf_rules:
            if rule.search(dso):
                return name
        for rule, name in leaf_symbols:
            if rule.search(symbol):
                return name
        break
    if any(symbol in ("main", "start_thread") for symbol, _, _ in frames):
        return "other"
    for symbol, kernel, _ in frames:
        for rule, name in start_rules + kernel_rules:
            if rule.search(symbol):
                return name
    return "other"

debug = bool(os.environ.get("PHASES_DEBUG"))
unnamed = {}
tables = []
for column in range(len(clis)):
    totals, kernel_part = {}, {}
    with open(f"{work}/samples.{column}") as f:
        blocks = f.read().split("\n\n")
    for block in blocks:
        lines = [l for l in block.split("\n") if l.strip()]
        if not lines:
            continue
        head = lines[0].split()
        try:
            period = int(head[0])
        except (ValueError, IndexError):
            continue
        frames = []
        for line in lines[1:]:
            m = re.match(r"\s*[0-9a-f]+\s+(.*?)(\+0x[0-9a-f]+)?\s+\((.*)\)\s*$", line)
            if m:
                frames.append((m.group(1), "kernel.kallsyms" in m.group(3), m.group(3)))
        phase = classify(frames)
        if phase == "other" and debug:
            user = [f for f in frames if not f[1]]
            key = " <- ".join(f"{f[0]} ({f[2].split('/')[-1]})" for f in (user or frames)[:3])
            unnamed[key] = unnamed.get(key, 0) + period
        totals[phase] = totals.get(phase, 0) + period
        if frames and frames[0][1]:
            kernel_part[phase] = kernel_part.get(phase, 0) + period
    tables.append((totals, kernel_part))
if debug:
    for key, period in sorted(unnamed.items(), key=lambda kv: -kv[1])[:25]:
        print(f"{period / runs / 1e6 / len(clis):8.3f} ms  {key}")

ms = lambda ns: ns / runs / 1e6
for column, cli in enumerate(clis):
    print(f"p{column}: {cli}")
header = f"{'phase (ms of processor time a run)':38}"
for column in range(len(clis)):
    header += f" {'p' + str(column):>22}"
print(header)
print(f"{'':38}" + "".join(f" {'all':>10} {'kernel':>11}" for _ in clis))
for phase in order:
    row = f"{phase:38}"
    for totals, kernel_part in tables:
        row += f" {ms(totals.get(phase, 0)):10.2f} {ms(kernel_part.get(phase, 0)):11.2f}"
    print(row)
row = f"{'total':38}"
for totals, kernel_part in tables:
    row += f" {ms(sum(totals.values())):10.2f} {ms(sum(kernel_part.values())):11.2f}"
print(row)
PYTHON
