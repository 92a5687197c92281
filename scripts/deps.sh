#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
  portaudio19-dev libsndfile1-dev libsoxr-dev libsimpleini-dev libicu-dev libcsv-dev
  libespeak-ng-dev espeak-ng-data
  libgtest-dev libgmock-dev
  xdg-utils
)
for what in "$@"; do
  case "$what" in
    --test) PACKAGES+=(pulseaudio pulseaudio-utils libasound2-plugins) ;;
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
