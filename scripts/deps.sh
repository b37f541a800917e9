#!/usr/bin/env bash
# Installs the Debian packages Sarumo needs to build, test and run, when missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  clang libclang-rt-14-dev
  fonts-noto-cjk xvfb xauth
  desktop-file-utils shared-mime-info libxml2-utils
  bindfs exfat-fuse exfatprogs fuse3 e2fsprogs util-linux
  locales
  libxxhash-dev nlohmann-json3-dev
)

"$(dirname "$0")/apt-install.sh" "${packages[@]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# A comma-decimal locale, so the tests can prove that numbers keep their "."
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "note: could not make the de_DE.UTF-8 locale"
fi
