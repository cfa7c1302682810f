#!/usr/bin/env bash
# The whole-graph benchmark (bench/processor_effect_render) of a base commit
# against this working tree, in one run. Both are Release builds of the same
# benchmark source (this tree's, copied into a worktree of the base commit),
# so only the code under test differs. The machine may be busy with other
# work: the runs alternate, each pinned to one CPU (BENCH_CPU, default the
# last; a run that moves between CPUs varies far more), and the CPU time (not
# wall time) of each is reported as the minimum and the median over RUNS
# runs. Then the base's 60 s render at every block size is stored and this
# tree's render is compared with it (RMS and largest sample of the
# difference, samples not finite). With CALLGRIND=1 each build also runs
# once under callgrind (CALLGRIND_SECONDS of audio per block size) and the
# instructions executed inside the renderer are reported.
#
#   scripts/bench-compare.sh [base-commit]      (default: 70e8e30)
#   RUNS=7 CALLGRIND=1 scripts/bench-compare.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$VELMORA_ROOT/scripts/install-deps.sh"

BASE="${1:-70e8e30}"
RUNS="${RUNS:-5}"
JOBS="${BENCH_JOBS:-3}"
BASE_TREE="${BASE_TREE:-/tmp/velmora-bench-base-$BASE}"
WORK="${WORK:-/tmp/velmora-bench-compare}"
mkdir -p "$WORK"

cd "$VELMORA_ROOT"
if [ ! -d "$BASE_TREE" ]; then
  git worktree add --detach "$BASE_TREE" "$BASE" >/dev/null
fi
git -C "$BASE_TREE" checkout -q --detach "$BASE"
git -C "$BASE_TREE" checkout -q -- bench/processor_effect_render.cpp
cp bench/processor_effect_render.cpp "$BASE_TREE/bench/processor_effect_render.cpp"

build() {
  cmake -S "$1" -B "$1/build/bench-release" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
  cmake --build "$1/build/bench-release" -j"$JOBS" --target bench_processor_effect_render >/dev/null
}
echo "building $BASE and the working tree (Release, $JOBS jobs)"
build "$BASE_TREE"
build "$VELMORA_ROOT"
BASE_BIN="$BASE_TREE/build/bench-release/bench/bench_processor_effect_render"
NEW_BIN="$VELMORA_ROOT/build/bench-release/bench/bench_processor_effect_render"

PIN=()
if command -v taskset >/dev/null; then
  PIN=(taskset -c "${BENCH_CPU:-$(($(nproc) - 1))}")
fi
: >"$WORK/times"
for run in $(seq "$RUNS"); do
  for which in base new; do
    bin="$BASE_BIN"; [ "$which" = new ] && bin="$NEW_BIN"
    "${PIN[@]}" "$bin" 2>/dev/null | awk -v w="$which" '/^block/ { sub(":", "", $2); print w, $2, $3 }' >>"$WORK/times"
  done
  echo "run $run of $RUNS done"
done

echo
echo "CPU seconds for 60 s of 48 kHz stereo, whole graph ($RUNS runs each)"
printf "%-7s %12s %12s %12s %12s %9s %9s\n" block "before min" "before med" "after min" "after med" "min x" "med x"
BLOCKS="32 64 256 1024"
for block in $BLOCKS; do
  stats() { awk -v w="$1" -v b="$block" '$1 == w && $2 == b { print $3 }' "$WORK/times" | sort -g |
            awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print v[1], m }'; }
  read -r bmin bmed <<<"$(stats base)"
  read -r nmin nmed <<<"$(stats new)"
  awk -v b="$block" -v a="$bmin" -v c="$bmed" -v d="$nmin" -v e="$nmed" \
    'BEGIN { printf "%-7s %12.3f %12.3f %12.3f %12.3f %8.2fx %8.2fx\n", b, a, c, d, e, a / d, c / e }'
done

echo
"$BASE_BIN" --write-render="$WORK/base-render.f32" 2>/dev/null | grep '^render'
"$NEW_BIN" --compare-render="$WORK/base-render.f32" 2>/dev/null | grep -E '^render|allocations'

if [ "${CALLGRIND:-0}" = 1 ]; then
  seconds="${CALLGRIND_SECONDS:-10}"
  echo
  echo "instructions inside the renderer (callgrind, $seconds s of audio)"
  printf "%-7s %16s %16s %9s\n" block before after "x"
  for block in $BLOCKS; do
    count() {
      valgrind --tool=callgrind --callgrind-out-file="$WORK/cg.$2.$block" --toggle-collect='AudioStream::processBuffer*' \
        "$1" --seconds="$seconds" --benchmark_filter="BM_EffectMinute/$block/" >/dev/null 2>&1
      callgrind_annotate "$WORK/cg.$2.$block" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'
    }
    before="$(count "$BASE_BIN" base)"
    after="$(count "$NEW_BIN" new)"
    awk -v b="$block" -v x="$before" -v y="$after" 'BEGIN { printf "%-7s %16d %16d %8.2fx\n", b, x, y, x / y }'
  done
fi
