#!/usr/bin/env bash
# Builds the container image that kubernetes-indexed-job.yaml runs, with no registry: a Debian 12
# root made by debootstrap from the Debian archive this machine's apt uses, the imageproc-cli
# package installed into it, and buildah making an image of it from scratch. The image is the
# one the source's Containerfile describes: the package and the libraries it needs, the user
# imageproc (uid and gid 10001), /data as working folder, imageproc-cli as entry point.
#
# Usage: build-image.sh [--cache DIR] [--archive FILE] IMAGEPROC_CLI_DEB [IMAGE]
#   IMAGE           the image's name; imageproc-cli:VERSION (the Job's) by default
#   --cache DIR     keep the root debootstrap makes in DIR, and reuse it while the archive, the
#                   architecture and the libraries the package needs stay the same
#   --archive FILE  also write the image to FILE as an OCI archive, to load on machines that
#                   pull from no registry (podman load -i FILE, or ctr images import FILE)
# MIRROR=URL takes the Debian archive from URL instead of apt's configuration. Needs root,
# debootstrap and buildah; the image goes to buildah's storage (podman's too).
set -euo pipefail
suite=bookworm
cache=""
archive=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --cache) cache=$2; shift 2 ;;
    --archive) archive=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "build-image.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[[ $# -ge 1 && $# -le 2 ]] || { sed -n '8,15s/^# \{0,1\}//p' "$0" >&2; exit 2; }
deb=$(realpath "$1")
say() { echo "build-image.sh: $*" >&2; }
[[ $(dpkg-deb --field "$deb" Package) == imageproc-cli ]] || { say "$1 is no imageproc-cli package"; exit 1; }
version=$(dpkg-deb --field "$deb" Version)
arch=$(dpkg-deb --field "$deb" Architecture)
image=${2:-imageproc-cli:$version}
[[ $(id -u) -eq 0 ]] || { say "debootstrap and chroot need root"; exit 1; }

# The main Debian archive among apt's sources: the one whose Release file says Origin and Label
# Debian (the security archive's label differs); before apt-get update has fetched that file,
# the one whose sources line names the suite itself.
if [[ -z ${MIRROR:-} ]]; then
  # shellcheck disable=SC2016  # apt expands these fields itself
  MIRROR=$(apt-get indextargets --format '$(SITE) $(COMPONENT) $(ORIGIN)/$(LABEL) $(RELEASE)' \
    'Created-By: Packages' 2>/dev/null |
    awk -v suite="$suite" '$2 == "main" && $3 == "Debian/Debian" { print $1; exit }
                           $2 == "main" && $4 == suite && !named { named = $1 }
                           END { if (named) print named }' | head -n 1)
  [[ -n $MIRROR ]] || { say "apt's sources name no Debian archive of $suite (set MIRROR)"; exit 1; }
fi
# The libraries the package depends on, taken into the root by debootstrap.
libraries=$(dpkg-deb --field "$deb" Depends | tr ',' '\n' |
  sed -E 's/\|.*//; s/\(.*\)//; s/:any//; s/[[:space:]]//g' | grep -v '^$' | sort -u | paste -sd, -)

work=$(mktemp -d)
container=""
cleanup() {
  [[ -z $container ]] || buildah rm "$container" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# The root, as tar keeps it (owners, device nodes); made again when what it was made from changed.
key="$suite $arch minbase $MIRROR $libraries"
base=$work/base.tar
if [[ -n $cache && -s $cache/root.tar && "$(cat "$cache/root.key" 2>/dev/null)" == "$key" ]]; then
  base=$cache/root.tar
  say "the Debian root made before, in $cache"
else
  say "debootstrap $suite from $MIRROR, with $libraries"
  debootstrap --variant=minbase --arch="$arch" --include="$libraries" "$suite" "$work/root" \
    "$MIRROR" >"$work/debootstrap.log" 2>&1 || {
    tail -n 20 "$work/debootstrap.log" >&2
    exit 1
  }
  # What a slim image leaves out: the downloaded packages and the lists, which apt-get update
  # fetches again.
  rm -rf "$work/root"/var/cache/apt/archives/*.deb "$work/root"/var/lib/apt/lists/* \
    "$work/root"/var/log/*.log "$work/root"/var/cache/debconf/*-old
  tar --numeric-owner -C "$work/root" -cf "$base" .
  rm -rf "$work/root"
  if [[ -n $cache ]]; then
    mkdir -p "$cache"
    cp "$base" "$cache/root.tar.new"
    mv "$cache/root.tar.new" "$cache/root.tar"
    echo "$key" >"$cache/root.key"
  fi
fi

# The package and the user, in a copy of the root, as the Containerfile's RUN makes them.
mkdir "$work/root"
tar --numeric-owner -C "$work/root" -xf "$base"
cp "$deb" "$work/root/tmp/imageproc-cli.deb"
chroot "$work/root" dpkg -i /tmp/imageproc-cli.deb >"$work/dpkg.log" 2>&1 || {
  cat "$work/dpkg.log" >&2
  exit 1
}
rm "$work/root/tmp/imageproc-cli.deb"
chroot "$work/root" useradd --uid 10001 --user-group --home-dir /data --no-create-home \
  --shell /usr/sbin/nologin imageproc
install -d -o 10001 -g 10001 "$work/root/data"
tar --numeric-owner -C "$work/root" -cf "$work/image.tar" .
rm -rf "$work/root"

container=$(buildah from scratch)
buildah add --quiet "$container" "$work/image.tar" / >/dev/null
buildah config --os linux --arch "$arch" \
  --env PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  --user 10001:10001 --workingdir /data \
  --entrypoint '["imageproc-cli"]' --cmd '["--help"]' \
  --label org.opencontainers.image.title=imageproc-cli \
  --label org.opencontainers.image.version="$version" "$container"
buildah commit --quiet --rm "$container" "$image" >/dev/null
container=""
if [[ -n $archive ]]; then
  rm -f "$archive"
  buildah push --quiet "$image" "oci-archive:$archive:$image" >/dev/null
fi
say "built $image${archive:+, written to $archive}"
