#!/usr/bin/env bash
# Installs what is needed, builds the optimised release, installs the VST
# plug-in into ~/.vst, runs the engine benchmarks and the benchmark of the
# whole effect graph, and then starts the standalone program in the
# foreground; its exit status (1 without a display) is the script's.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$VELMORA_ROOT/scripts/install-deps.sh"

BUILD="$VELMORA_ROOT/build/release"
cmake -S "$VELMORA_ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF
cmake --build "$BUILD" -j "$JOBS"

# VST hosts on Linux look for plug-ins in ~/.vst.
mkdir -p "$HOME/.vst"
cp "$BUILD/vst/Velmora.so" "$HOME/.vst/Velmora.so"
echo "Installed $HOME/.vst/Velmora.so"

for b in "$BUILD"/bench/bench_qel_*; do
  [ -x "$b" ] && "$b"
done
"$BUILD/bench/bench_processor_effect_render"

cmake --build "$BUILD" -j "$JOBS" --target velmora_standalone
exec "$BUILD/standalone/velmora_standalone"
