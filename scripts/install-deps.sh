#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: does nothing
# when all packages are present, and runs apt-get update only when one is missing.
set -euo pipefail

PACKAGES=(
  # toolchain and test frameworks
  cmake g++ make pkg-config ccache googletest libgtest-dev libbenchmark-dev
  # the test build: clang with its sanitizers and libFuzzer, and lld to link
  clang libclang-rt-14-dev lld
  # JUCE and the libraries its modules build against
  juce-modules-source fst-dev
  libasound2-dev libfreetype-dev libx11-dev libxext-dev libxrandr-dev
  libxinerama-dev libxcursor-dev libxrender-dev libjpeg62-turbo-dev
  libpng-dev zlib1g-dev
  # JACK: its headers for the standalone program's JACK device (libjack is
  # loaded at run time), the library for the test client and the server that
  # the tests labelled jack start
  libjack-jackd2-dev jackd2
  # source of the embedded fonts
  fonts-liberation
  # every locale, so that tests run in a locale with a decimal comma
  locales-all
  # virtual display for the tests labelled gui
  xvfb xauth
  # instruction counts in the benchmark comparison (scripts/bench-compare.sh)
  valgrind
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
