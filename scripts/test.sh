#!/usr/bin/env bash
# Installs what is needed, checks that includes point down the layers, builds
# the project's code with clang, AddressSanitizer, UndefinedBehaviorSanitizer
# and libFuzzer's coverage (JUCE without them) in build/test and runs every
# test, then runs every fuzz harness for its short budget (scripts/fuzz.sh,
# which builds only the harnesses, in the same build folder).
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$VELMORA_ROOT/scripts/install-deps.sh"
bash "$VELMORA_ROOT/scripts/check-layers.sh"

BUILD="$VELMORA_ROOT/build/test"
velmora_configure_test
# The fuzz harnesses are built here too, so that nothing is compiled twice.
cmake --build "$BUILD" -j "$JOBS"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$BUILD" && ctest --output-on-failure -j "$JOBS" "$@")
# The fuzz budget belongs to the whole run, not to a chosen subset of tests.
if [ $# -eq 0 ]; then
  bash "$VELMORA_ROOT/scripts/fuzz.sh"
fi
