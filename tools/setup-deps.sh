#!/usr/bin/env bash
# Installs the Debian packages Kentra needs; quiet and quick when they are all there.
set -euo pipefail
PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-image-formats-plugins qt6-multimedia-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libmagick++-dev imagemagick poppler-utils fonts-nanum fonts-dejavu-core xvfb xauth
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libisal-dev libjpeg-dev libpng-dev
  clang libclang-rt-14-dev llvm libagg-dev libcairo2-dev
  libfftw3-dev nlohmann-json3-dev desktop-file-utils appstream shared-mime-info xdg-utils
  libglib2.0-bin libtinygltf-dev nodejs
  libqt6opengl6-dev libgl1-mesa-dri libglx-mesa0
  openbox xdotool x11-utils
  dpkg-dev lintian
)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# The glTF validator of the 3D export test comes from the npm registry.
"$(dirname "$0")/setup-gltf-validator.sh"
