# Sourced by the build scripts: build settings shared by all of them.
VELMORA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export VELMORA_ROOT
JOBS="$(nproc 2>/dev/null || echo 2)"
export JOBS
# ccache: paths relative to the source root, hits shared between build
# folders, and JUCE's __DATE__ use ignored.
export CCACHE_BASEDIR="$VELMORA_ROOT"
export CCACHE_SLOPPINESS="time_macros"
export CCACHE_NOHASHDIR=1
