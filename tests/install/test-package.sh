#!/usr/bin/env bash
# Builds the Debian packages as a packager does, with dpkg-buildpackage from a copy of the source,
# checks them with lintian, checks what each holds and needs, and runs what they install (the
# Python module imported by Debian's python3). Then unpacks imageproc-cli with nothing but the
# packages it depends on into a scratch root that has no Qt, and runs a filter there.
#
# Usage: test-package.sh SOURCE_DIR BUILD_DIR VERSION
# The packages stay in BUILD_DIR/packages. Exits 77 (skipped) where the run in the scratch root
# cannot be made: not root, or an archive out of reach. The downloaded packages stay in
# BUILD_DIR/package-cache.
set -euo pipefail
source_dir=$1
build_dir=$2
version=$3
skipped=77

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit "$skipped"; }

# The source as it stands, without build folders: the files git tracks and those it would.
tree=$scratch/imageproc-$version
mkdir -p "$tree"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source_dir" ls-files -co --exclude-standard -z |
    (cd "$source_dir" && tar --null -T - -cf -) | tar -xf - -C "$tree"
else
  tar -C "$source_dir" --exclude=./build --exclude='./build-*' --exclude='./obj-*' -cf - . |
    tar -xf - -C "$tree"
fi
jobs=$(nproc)
((jobs > 4)) && jobs=4
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -b -us -uc) \
  >"$scratch/build.log" 2>&1 || fail "dpkg-buildpackage: $(tail -n 30 "$scratch/build.log")"
rm -rf "$build_dir/packages"
mkdir -p "$build_dir/packages"
cp "$scratch"/*.deb "$scratch"/*.changes "$scratch"/*.buildinfo "$build_dir/packages/"
cd "$build_dir/packages"
cli_deb=$(compgen -G "imageproc-cli_${version}_*.deb") || fail "no imageproc-cli package of $version"
desktop_deb=$(compgen -G "imageproc_${version}_*.deb") || fail "no imageproc package of $version"
compgen -G "imageproc-cli-dbgsym_${version}_*.deb" >/dev/null || fail "no imageproc-cli-dbgsym"
compgen -G "imageproc-dbgsym_${version}_*.deb" >/dev/null || fail "no imageproc-dbgsym"
python_deb=$(compgen -G "python3-imageproc_${version}_*.deb") || fail "no python3-imageproc of $version"
compgen -G "python3-imageproc-dbgsym_${version}_*.deb" >/dev/null || fail "no python3-imageproc-dbgsym"

# The names a package depends on, without versions; of alternatives, the first.
depends_of() {
  dpkg-deb --field "$1" Depends | tr ',' '\n' | sed -E 's/\|.*//; s/\(.*\)//; s/:any//; s/[[:space:]]//g' |
    grep -v '^$' || true
}
# The files (not folders) a package holds, without the leading "./".
files_of() { dpkg-deb --contents "$1" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort; }

# Every package, the debug symbols' too, as lintian sees them.
# Informational and pedantic tags included: none is expected, and none is overridden.
lintian -I --pedantic --fail-on error,warning,info,pedantic --no-tag-display-limit ./*.changes \
  >"$scratch/lintian.log" 2>&1 ||
  fail "lintian: $(grep -v 'running with root privileges' "$scratch/lintian.log")"
tags=$(grep -E '^[EWIPX]: ' "$scratch/lintian.log" || true)
[[ -z $tags ]] || fail "lintian -I --pedantic: $tags"
echo "lintian -I --pedantic finds no tag in: $(echo *.deb)"

# What each package needs: the CLI only libc, the C++ runtime and the picture codecs (zlib
# among them: the PNG made on several threads deflates with it).
mapfile -t cli_depends < <(depends_of "$cli_deb")
allowed=" libc6 libstdc++6 libgcc-s1 libjpeg62-turbo libgif7 libspng0 zlib1g "
for package in "${cli_depends[@]}"; do
  [[ $package == libqt6* ]] && fail "imageproc-cli depends on Qt: $package"
  [[ $allowed == *" $package "* ]] || fail "imageproc-cli depends on $package"
done
desktop_depends=$(depends_of "$desktop_deb")
# (libqt6svg6: Qt's SVG plug-ins, which draw the program's icon.)
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6; do
  grep -qx "$package" <<<"$desktop_depends" || fail "imageproc does not depend on $package"
done
grep -qF "imageproc-cli (= $version)" <<<"$(dpkg-deb --field "$desktop_deb" Depends)" ||
  fail "imageproc does not depend on imageproc-cli (= $version)"
# The Python module: the python3 it was built for and numpy, no Qt.
python_depends=$(depends_of "$python_deb")
for package in python3 python3-numpy; do
  grep -qx "$package" <<<"$python_depends" || fail "python3-imageproc does not depend on $package"
done
grep -q '^libqt6' <<<"$python_depends" && fail "python3-imageproc depends on Qt: $python_depends"

# What each package holds, to the file: the programs and what debhelper adds for Debian (the
# copyright, the changelog, the news, compressed manual pages). No file is in both, or they could
# not be installed together.
expect_files() {
  local deb=$1 expected
  shift
  expected=$(printf '%s\n' "$@" | sort)
  [[ "$(files_of "$deb")" == "$expected" ]] ||
    fail "$(basename "$deb") holds other files: $(diff <(echo "$expected") <(files_of "$deb"))"
}
# The CLI's documents: the user guide with its pictures and filter files, and the batch files
# with the container recipes as examples, uncompressed there (dh_compress leaves examples alone).
cli_doc=usr/share/doc/imageproc-cli
mapfile -t guide_files < <(cd "$source_dir/docs" && printf "$cli_doc/%s\n" guide/* screenshot.png)
mapfile -t example_files < <(cd "$source_dir/docs/batch" && printf "$cli_doc/examples/%s\n" *)
expect_files "$cli_deb" usr/bin/imageproc-cli usr/share/man/man1/imageproc-cli.1.gz \
  usr/share/bash-completion/completions/imageproc-cli \
  usr/share/zsh/vendor-completions/_imageproc-cli \
  usr/share/fish/vendor_completions.d/imageproc-cli.fish \
  $cli_doc/copyright $cli_doc/changelog.gz $cli_doc/NEWS.md.gz $cli_doc/guide.md.gz \
  "${guide_files[@]}" "${example_files[@]}" $cli_doc/examples/Containerfile
expect_files "$desktop_deb" usr/bin/imageproc usr/share/man/man1/imageproc.1.gz \
  usr/share/applications/imageproc.desktop usr/share/icons/hicolor/scalable/apps/imageproc.svg \
  usr/share/metainfo/org.imageproc.imageproc.metainfo.xml \
  usr/share/doc/imageproc/copyright usr/share/doc/imageproc/changelog.gz \
  usr/share/doc/imageproc/NEWS.md.gz
module=$(files_of "$python_deb" | grep -x 'usr/lib/python3/dist-packages/imageproc\.cpython-[0-9]*-.*\.so') ||
  fail "python3-imageproc holds no extension module: $(files_of "$python_deb")"
expect_files "$python_deb" "$module" usr/lib/python3/dist-packages/imageproc.pyi \
  usr/share/doc/python3-imageproc/copyright usr/share/doc/python3-imageproc/changelog.gz \
  usr/share/doc/python3-imageproc/NEWS.md.gz

# Both unpacked together, as an installation of imageproc brings them: each program names its
# version and licence, the metadata validates, the manual pages format without a warning.
dpkg -x "$cli_deb" "$scratch/both"
dpkg -x "$desktop_deb" "$scratch/both"
for program in imageproc-cli imageproc; do
  output=$(env -u DISPLAY -u WAYLAND_DISPLAY "$scratch/both/usr/bin/$program" --version)
  [[ "$(head -n 1 <<<"$output")" == "$program $version" ]] || fail "$program --version: $output"
  grep -qx 'License MIT: <https://opensource.org/licenses/MIT>.' <<<"$output" ||
    fail "$program --version names no licence: $output"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$scratch/both/usr/share/man/man1/$program.1.gz" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man $program: $warnings"
done
# The guide and the examples as the source holds them, the scripts still executable; the
# manual page names the folder they are in, and the guide's pictures are where it links them.
installed=$scratch/both/$cli_doc
cmp -s <(zcat "$installed/guide.md.gz") "$source_dir/docs/guide.md" || fail "guide.md.gz differs"
for file in "$source_dir"/docs/batch/* "$source_dir/Containerfile"; do
  example=$installed/examples/$(basename "$file")
  cmp -s "$file" "$example" || fail "$example is not $file"
  [[ ! -x $file || -x $example ]] || fail "$example is not executable"
done
while read -r link; do
  [[ -f $installed/$link ]] || fail "the installed guide links $link, which is not there"
done < <(zcat "$installed/guide.md.gz" | grep -oE '\]\((guide/[^)]*|[a-z]*\.png)\)' | sed 's/^](//; s/)$//')
page=$(zcat "$scratch/both/usr/share/man/man1/imageproc-cli.1.gz" | sed 's/\\-/-/g')
for path in "/$cli_doc/examples/" "/$cli_doc/guide.md.gz"; do
  grep -qF "$path" <<<"$page" || fail "the manual page does not name $path"
done
grep -q "source's docs/batch" <<<"$page" && fail "the manual page still points to the source"
completion=$scratch/both/usr/share/bash-completion/completions/imageproc-cli
[[ "$(bash -c 'source "$1" && complete -p imageproc-cli' - "$completion")" == *" imageproc-cli" ]] ||
  fail "the bash completion does not complete imageproc-cli"
# zsh and fish, from the folders the package puts them in, complete its options.
[[ $(echo 'imageproc-cli --fo' | "$source_dir/tests/completion/zsh-offers.zsh" \
  "$scratch/both/usr/share/zsh/vendor-completions") == --format ]] ||
  fail "the zsh completion does not complete imageproc-cli"
# shellcheck disable=SC2016  # fish expands its own arguments
[[ $(fish -N -c 'source $argv[1]; complete -C "imageproc-cli --fo"' -- \
  "$scratch/both/usr/share/fish/vendor_completions.d/imageproc-cli.fish" | cut -f1) == --format ]] ||
  fail "the fish completion does not complete imageproc-cli"
grep -q '^License: MIT$' "$scratch/both/usr/share/doc/imageproc-cli/copyright" ||
  fail "the copyright file names no MIT licence"
desktop-file-validate "$scratch/both/usr/share/applications/imageproc.desktop"
appstreamcli validate --no-net "$scratch/both/usr/share/metainfo/org.imageproc.imageproc.metainfo.xml" >/dev/null ||
  fail "appstreamcli: $(appstreamcli validate --no-net "$scratch/both/usr/share/metainfo/org.imageproc.imageproc.metainfo.xml")"
echo "packages hold what they should; imageproc-cli depends on: ${cli_depends[*]}"

# The module installed as apt would install it, for Debian's python3, which finds nothing else of
# ours: it imports, names its version, and smooths a picture.
apt-get install --simulate -q "./$python_deb" >"$scratch/apt.log" 2>&1 ||
  fail "python3-imageproc cannot be installed: $(tail -n 5 "$scratch/apt.log")"
dpkg -x "$python_deb" "$scratch/python"
env -i PYTHONPATH="$scratch/python/usr/lib/python3/dist-packages" /usr/bin/python3 -c '
import imageproc, numpy, sys
assert imageproc.__file__.startswith(sys.path[1]), imageproc.__file__
assert imageproc.__version__ == sys.argv[1], imageproc.__version__
picture = (numpy.arange(48).reshape(4, 4, 3) ** 2 % 251).astype(numpy.uint8)  # no linear ramp
assert (imageproc.smooth(picture) != picture).any()
' "$version" || fail "python3 -c 'import imageproc' failed with the package's module"
echo "python3-imageproc imports, depends on: $(tr '\n' ' ' <<<"$python_depends")"

# imageproc-cli in a root that holds only its package and the packages it depends on.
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
