#!/usr/bin/env bash
# Builds the two Debian packages, checks what each holds and needs, and runs what they install.
# Then unpacks imageproc-cli with nothing but the packages it depends on into a scratch root that
# has no Qt, and runs a filter there.
#
# Usage: test-package.sh BUILD_DIR VERSION [SANITIZED]
# Exits 77 (skipped) where the run in the scratch root cannot be made: not root, a sanitizer
# build, or an archive out of reach. The downloaded packages stay in BUILD_DIR/package-cache.
set -euo pipefail
build_dir=$1
version=$2
sanitized=${3:-OFF}
skipped=77

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit "$skipped"; }

(cd "$build_dir" && cpack -G DEB -B "$scratch/out") >"$scratch/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$scratch/cpack.log")"
cli_deb=$(compgen -G "$scratch/out/imageproc-cli_${version}_*.deb") || fail "no imageproc-cli package"
desktop_deb=$(compgen -G "$scratch/out/imageproc_${version}_*.deb") || fail "no imageproc package"

# The names a package depends on, without versions; of alternatives, the first.
depends_of() {
  dpkg-deb --field "$1" Depends | tr ',' '\n' | sed -E 's/\|.*//; s/\(.*\)//; s/:any//; s/[[:space:]]//g' |
    grep -v '^$' || true
}
# The files (not folders) a package holds, without the leading "./".
files_of() { dpkg-deb --contents "$1" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort; }

# What each package needs: the CLI only libc, the C++ runtime and the picture codecs.
mapfile -t cli_depends < <(depends_of "$cli_deb")
allowed=" libc6 libstdc++6 libgcc-s1 libjpeg62-turbo libgif7 libspng0 "
for package in "${cli_depends[@]}"; do
  [[ $package == libqt6* ]] && fail "imageproc-cli depends on Qt: $package"
  [[ $sanitized == ON && $package =~ ^lib(a|ub)san[0-9]+$ ]] && continue
  [[ $allowed == *" $package "* ]] || fail "imageproc-cli depends on $package"
done
desktop_depends=$(depends_of "$desktop_deb")
for package in libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -qx "$package" <<<"$desktop_depends" || fail "imageproc does not depend on $package"
done
grep -qF "imageproc-cli (= $version)" <<<"$(dpkg-deb --field "$desktop_deb" Depends)" ||
  fail "imageproc does not depend on imageproc-cli (= $version)"

# What each package holds, and no file in both (they could not be installed together).
expect_files() {
  local deb=$1 files path; shift
  files=$(files_of "$deb")
  for path in "$@"; do
    grep -qx "$path" <<<"$files" || fail "missing from $(basename "$deb"): $path"
  done
}
expect_files "$cli_deb" usr/bin/imageproc-cli usr/share/man/man1/imageproc-cli.1
expect_files "$desktop_deb" usr/bin/imageproc usr/share/applications/imageproc.desktop \
  usr/share/icons/hicolor/scalable/apps/imageproc.svg
shared=$(comm -12 <(files_of "$cli_deb") <(files_of "$desktop_deb"))
[[ -z $shared ]] || fail "files in both packages: $shared"

# Both unpacked together, as an installation of imageproc brings them.
dpkg -x "$cli_deb" "$scratch/both"
dpkg -x "$desktop_deb" "$scratch/both"
output=$("$scratch/both/usr/bin/imageproc-cli" --version)
[[ "$output" == "imageproc-cli $version" ]] || fail "unexpected version: $output"
desktop-file-validate "$scratch/both/usr/share/applications/imageproc.desktop"
man -l "$scratch/both/usr/share/man/man1/imageproc-cli.1" >/dev/null
echo "packages hold what they should; imageproc-cli depends on: ${cli_depends[*]}"

# imageproc-cli in a root that holds only its package and the packages it depends on.
[[ $sanitized == ON ]] && skip "the run without Qt (a sanitizer build needs its runtime and /proc)"
[[ $(id -u) -eq 0 ]] || skip "the run without Qt needs root, for chroot"
chroot=$(command -v chroot) || skip "the run without Qt needs chroot"

# The CLI's dependencies and theirs (Depends and Pre-Depends) to the end, fetched into the cache
# unless a whole copy is there already; a virtual package has nothing to unpack.
cache=$build_dir/package-cache
mkdir -p "$cache"
closure_of() {
  apt-cache depends --recurse --important "$@" 2>/dev/null | grep -v '^[[:space:]<]' | sort -u
}
cached() {
  local deb
  deb=$(compgen -G "$cache/${1}_*.deb" | sort -V | tail -n 1) || return 1
  dpkg-deb --field "$deb" Package >/dev/null 2>&1 || { rm -f "$deb"; return 1; }
  echo "$deb"
}
fetch() {
  local missing=() package
  closure=$(closure_of "${cli_depends[@]}") || return 1
  for package in $closure; do
    cached "$package" >/dev/null || missing+=("$package")
  done
  ((${#missing[@]} == 0)) && return 0
  (cd "$cache" && apt-get download -q -o APT::Sandbox::User=root "${missing[@]}")
}
# Package lists that are missing or out of date are renewed once.
if ! fetch >"$scratch/fetch.log" 2>&1; then
  { apt-get update -q && fetch; } >>"$scratch/fetch.log" 2>&1 ||
    skip "the CLI's dependencies could not be fetched: $(tail -n 1 "$scratch/fetch.log")"
fi

root=$scratch/root
for package in $closure; do
  dpkg -x "$(cached "$package")" "$root"
done
dpkg -x "$cli_deb" "$root"
qt=$(find "$root" -name 'libQt6*' -print -quit)
[[ -z $qt ]] || fail "the scratch root has Qt: $qt"

# A 4 x 4 BMP of 24 bits: the 14-byte file header, the 40-byte info header, rows of 12 bytes.
# Its red is no linear ramp, so that the 3 x 3 mean changes the four inner pixels.
{
  printf 'BM\x66\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00'
  printf '\x28\x00\x00\x00\x04\x00\x00\x00\x04\x00\x00\x00\x01\x00\x18\x00'
  printf '\x00\x00\x00\x00\x30\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00'
  printf '\x00\x00\x00\x00\x00\x00\x00\x00'
  for i in $(seq 0 15); do
    printf '%b' "$(printf '\\x%02x\\x%02x\\x80' $((i * i * 7 % 256)) $((255 - i * 16)))"
  done
} >"$root/x.bmp"

env -i "$chroot" "$root" /usr/bin/imageproc-cli --input x.bmp --output y.bmp smooth \
  >"$scratch/run.log" 2>&1 || fail "imageproc-cli did not run without Qt: $(cat "$scratch/run.log")"
[[ -s $root/y.bmp ]] || fail "imageproc-cli wrote no y.bmp without Qt"
[[ $(head -c 2 "$root/y.bmp") == BM ]] || fail "y.bmp is no BMP"
declared=$(od -An -tu4 -j2 -N4 "$root/y.bmp" | tr -d ' ')
[[ $declared -eq $(stat -c %s "$root/y.bmp") ]] || fail "y.bmp's header gives the size $declared"
read -r width height < <(od -An -td4 -j18 -N8 "$root/y.bmp")
[[ "$width x $height" == "4 x 4" ]] || fail "y.bmp is $width x $height, not 4 x 4"
cmp -s <(tail -c +55 "$root/x.bmp") <(tail -c +55 "$root/y.bmp") && fail "smooth changed no pixel"
echo "imageproc-cli runs in a root without Qt, from $(wc -w <<<"$closure") packages"
