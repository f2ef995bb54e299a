#!/usr/bin/env bash
# Compiles the core layers that have no Qt (state, platform without widgets, filters, pipeline,
# filterfile) for the other builds we support, to objects only (the codecs' libraries need not
# be there for the target, so nothing is linked):
#   - aarch64, plain paths, with aarch64-linux-gnu-g++ (scripts/install-deps.sh --test installs
#     it); where that compiler is missing it says so and goes on;
#   - x86-64 with IMAGEPROC_PLAIN defined, which leaves out every vector path.
# A core source that still includes a Qt header, directly or through another header, cannot be
# built without a toolkit; it is listed and left out. With --strict that fails the check.
set -euo pipefail
cd "$(dirname "$0")/.."

strict=0
[[ "${1:-}" == "--strict" ]] && strict=1

flags=(-std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -Isrc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sources=()
while IFS= read -r file; do sources+=("$file"); done < <(
  find src/state src/platform src/filters src/filterfile src/pipeline -path src/platform/widgets -prune -o \
    \( -name '*.cpp' -o -path 'src/state/*.h' \) -print | sort)

# Which of them need Qt: the host compiler lists every header each one reads.
qt_flags=$(pkg-config --cflags Qt6Gui 2>/dev/null || true)
portable=()
on_qt=()
for file in "${sources[@]}"; do
  # shellcheck disable=SC2086
  headers=$(g++ -std=c++20 -Isrc -fPIC $qt_flags -x c++ -MM "$file" 2>/dev/null || true)
  if [[ $headers == */qt6/* ]]; then
    on_qt+=("$file")
  else
    portable+=("$file")
  fi
done

# libjpeg's jconfig.h lives in the host's multiarch folder; where the target has none of its
# own, the host's is used (it holds the library's version and features, nothing about the
# processor). The other codec headers are the same for every architecture.
mkdir -p "$work/include"
jconfig=/usr/include/x86_64-linux-gnu/jconfig.h
[[ -f /usr/include/aarch64-linux-gnu/jconfig.h || ! -f $jconfig ]] || ln -s "$jconfig" "$work/include/"

compile_all() {
  local label=$1 compiler=$2
  shift 2
  local failed=0 file
  for file in "${portable[@]}"; do
    # A header (the state has no source of its own) is compiled as a source that includes it.
    local unit=$file
    if [[ $file == *.h ]]; then
      unit="$work/$(echo "$file" | tr / _).cpp"
      echo "#include \"${file#src/}\"" >"$unit"
    fi
    if ! "$compiler" "${flags[@]}" "$@" -c "$unit" -o "$work/$(echo "$file" | tr / _).o"; then
      echo "$label: $file does not compile" >&2
      failed=1
    fi
  done
  [[ $failed -eq 0 ]] && echo "$label: ${#portable[@]} core sources compile"
  return $failed
}

status=0
if command -v aarch64-linux-gnu-g++ >/dev/null; then
  compile_all "aarch64" aarch64-linux-gnu-g++ -idirafter "$work/include" || status=1
else
  echo "aarch64: no aarch64-linux-gnu-g++ here, not checked (scripts/install-deps.sh --test)"
fi
compile_all "x86-64 plain" g++ -DIMAGEPROC_PLAIN || status=1

if [[ ${#on_qt[@]} -gt 0 ]]; then
  echo "left out, they still include Qt: ${on_qt[*]}" >&2
  [[ $strict -eq 1 ]] && status=1
fi
exit $status
