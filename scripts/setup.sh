#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  juce-modules-source cmake ninja-build make g++ pkgconf ccache
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev
  libjack-jackd2-dev jackd2 libgl-dev libx11-dev libgl1-mesa-dri
  xvfb xdotool x11-apps x11-utils imagemagick
  fonts-dejavu-core fontconfig-config
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks about real-time priority during install
echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo debconf-set-selections 2>/dev/null || true
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
