#!/usr/bin/env bash
# Installs what is needed, checks that includes point down the layers, builds
# the project's code with AddressSanitizer and UndefinedBehaviorSanitizer (JUCE
# without them) and runs every test, then runs every fuzz harness for its short
# budget (scripts/fuzz.sh, a clang build of only what the harnesses need).
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$VELMORA_ROOT/scripts/install-deps.sh"
bash "$VELMORA_ROOT/scripts/check-layers.sh"

BUILD="$VELMORA_ROOT/build/test"
cmake -S "$VELMORA_ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1"
cmake --build "$BUILD" -j "$JOBS"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$BUILD" && ctest --output-on-failure -j "$JOBS" "$@")
# The fuzz budget belongs to the whole run, not to a chosen subset of tests.
if [ $# -eq 0 ]; then
  bash "$VELMORA_ROOT/scripts/fuzz.sh"
fi
