#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
  portaudio19-dev libasound2-dev libjack-jackd2-dev libsndfile1-dev libsoxr-dev libsimpleini-dev libicu-dev libcsv-dev qt6-charts-dev
  libsqlite3-dev libzip-dev libzstd-dev
  libespeak-ng-dev espeak-ng-data qt6-image-formats-plugins
  libgtest-dev libgmock-dev
  xdg-utils librsvg2-bin
  fonts-comic-neue fonts-liberation2
)
for what in "$@"; do
  case "$what" in
    # The package check (scripts/check-package.sh) validates and starts what it installs.
    --test) PACKAGES+=(pulseaudio pulseaudio-utils libasound2-plugins
                       dpkg-dev desktop-file-utils appstream xvfb xauth) ;;
    --screenshots) PACKAGES+=(xvfb xauth xdotool imagemagick) ;;
    --lint) PACKAGES+=(clang clang-format clang-tidy) ;;
    --fuzz) PACKAGES+=(clang libclang-rt-14-dev) ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
