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
# folders, and JUCE's __DATE__ use ignored.
export CCACHE_BASEDIR="$VELMORA_ROOT"
export CCACHE_SLOPPINESS="time_macros"
export CCACHE_NOHASHDIR=1
