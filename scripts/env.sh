# Sourced by the build scripts: build settings shared by all of them.
VELMORA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export VELMORA_ROOT
# Parallel compiles: one per core, but no more than memory allows (about 2 GB
# for the largest of them), so a small machine does not run out of memory.
# A JOBS already set in the environment wins.
if [ -z "${JOBS:-}" ]; then
  cores="$(nproc 2>/dev/null || echo 2)"
  mem_kb="$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || echo 0)"
  by_memory=$(( mem_kb / (2 * 1024 * 1024) ))
  [ "$by_memory" -lt 1 ] && by_memory=1
  JOBS=$(( cores < by_memory ? cores : by_memory ))
fi
export JOBS
# ccache: paths relative to the source root, hits shared between build
# folders, JUCE's __DATE__ use ignored, and the precompiled JUCE headers
# accepted (their defines and fresh file times; see ccache's manual).
export CCACHE_BASEDIR="$VELMORA_ROOT"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_NOHASHDIR=1

# Configures the sanitizer build in build/test that both scripts/test.sh and
# scripts/fuzz.sh use: clang with AddressSanitizer and UndefinedBehaviorSanitizer,
# libFuzzer's coverage, the tests and the fuzz harnesses, each source compiled
# once. Line tables are all the sanitizers' reports need.
velmora_configure_test() {
  local cache="$VELMORA_ROOT/build/test/CMakeCache.txt"
  # A build folder left by another compiler cannot be switched over: start it afresh.
  if [ -f "$cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$cache"; then
    echo "build/test was configured with another compiler: configuring it afresh" >&2
    rm -rf "$VELMORA_ROOT/build/test"
  fi
  CC=clang CXX=clang++ cmake -S "$VELMORA_ROOT" -B "$VELMORA_ROOT/build/test" -DCMAKE_BUILD_TYPE=Debug \
    -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON -DVELMORA_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" "$@"
}
