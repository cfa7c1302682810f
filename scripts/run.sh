#!/usr/bin/env bash
# Installs what is needed, builds the optimised release and runs the engine
# benchmark.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$VELMORA_ROOT/scripts/install-deps.sh"

BUILD="$VELMORA_ROOT/build/release"
cmake -S "$VELMORA_ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF
cmake --build "$BUILD" -j "$JOBS"

for b in "$BUILD"/bench/bench_qel_*; do
  [ -x "$b" ] && "$b"
done
