#!/usr/bin/env bash
# Builds the concurrency tests with ThreadSanitizer (JUCE without it) and runs
# them: the event queue under many producers, the pattern store under any
# number of writers and readers, the whole effect rendering while
# other threads automate parameters, save state and switch patterns, pattern
# switches at chosen points of restores and applies on other threads,
# selections at the same instant on several threads and in the block callback, MIDI
# mapping snapshots, change notification, deferred deletion, and program
# loads, host state restores and MIDI program changes through the core, whole-
# program copies and loads while notes switch patterns, and the
# JACK device's process callback while its connections change, saves side
# by side in one folder, settings edits while another holds the lock and
# settings files set aside by one instance while others run; or,
# given "torture", the host torture test of Velmora.so. Extra arguments go to
# ctest.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$VELMORA_ROOT/scripts/install-deps.sh"

BUILD="$VELMORA_ROOT/build/tsan"
cmake -S "$VELMORA_ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DVELMORA_TSAN=ON -DVELMORA_BUILD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:second_deadlock_stack=1} suppressions=$VELMORA_ROOT/scripts/tsan-suppressions.txt"

# "torture": the host torture test of Velmora.so (host, audio, automation and
# text threads) instead.
if [ "${1:-}" = "torture" ]; then
  shift
  cmake --build "$BUILD" -j "$JOBS" --target host_tests velmora_vst
  cd "$BUILD"
  exec ctest --output-on-failure -R '^TortureTest\.' "$@"
fi

cmake --build "$BUILD" -j "$JOBS" --target core_tests processor_tests plugin_tests jack_tests
cd "$BUILD"
ctest --output-on-failure -j "$JOBS" \
      -R '^(EventFifo|LockFreeFifoIndex|AudioThread|PatternStoreThreads|PatternRaceWindows|PatternSelectionRaces|AsyncPatternChangeDispatcher|ChangeNotification|Recycler|MidiLearnTest|SequenceTable|PluginProcessTest|ParameterEvents|PresetLoadingTest|WholeProgramCopies|JackDevice|JackTransport|FileReplacementWays|SettingsFileEdits|SettingsFileDamage)\.' "$@"
