#!/usr/bin/env bash
# Installs the Debian packages that building (and, with --test, testing) imageproc needs, and
# nothing that is already there; with --only, the packages named after it (the benchmarks' tools).
set -euo pipefail

if [[ "${1:-}" == "--only" ]]; then
  shift
  packages=("$@")
else
  packages=(g++ make cmake pkg-config qt6-base-dev qt6-image-formats-plugins libqt6svg6 libjpeg62-turbo-dev
            libgif-dev libspng-dev zlib1g-dev libcli11-dev python3-dev pybind11-dev
            python3-pybind11)
  if [[ "${1:-}" == "--test" ]]; then
    packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils
               clang libclang-rt-14-dev desktop-file-utils man-db xclip imagemagick parallel
               dpkg-dev file libglib2.0-bin shared-mime-info g++-aarch64-linux-gnu openbox
               debhelper libjpeg-dev pkgconf lintian appstream groff-base
               slurm-wlm munge openssh-server openssh-client yamllint
               debootstrap buildah podman runc zsh fish
               python3-numpy python3-pytest python3-pil dh-python)
  fi
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
