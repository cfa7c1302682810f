#!/usr/bin/env bash
# Builds the fuzz harnesses (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in the sanitizer build folder of the tests,
# build/test, and runs each one from its seed corpus in
# tests/fuzz/corpus/<harness>, as many at a time as there are build jobs, with a
# time limit per input. Inputs found are kept in build/test/fuzz/found/<harness>;
# a crash, hang, leak or undefined behaviour fails the script with the
# harness's report and the input in build/test/fuzz/artifacts.
#   scripts/fuzz.sh [executions] [harness...]
# Executions per harness default to 20000; the harnesses that drive the whole
# plug-in core or write the settings file run a quarter of that.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$VELMORA_ROOT/scripts/install-deps.sh"

RUNS="${1:-20000}"
shift || true
BIN="$VELMORA_ROOT/build/test"
BUILD="$BIN/fuzz"
CORPUS="$VELMORA_ROOT/tests/fuzz/corpus"
SLOW="host_state program_text partset_text settings_file"

# The build programs run under the sanitizers too; what they leak at exit is no finding.
export ASAN_OPTIONS="detect_leaks=0"
velmora_configure_test > /dev/null
cmake --build "$BIN" -j "$JOBS" --target velmora_fuzzers

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for d in "$CORPUS"/*/; do harnesses+=("$(basename "$d")"); done
fi
mkdir -p "$BUILD/artifacts"

run_one() {
  local h="$1" runs="$RUNS" found="$BUILD/found/$1" home start
  case " $SLOW " in *" $h "*) runs=$(( RUNS / 4 > 0 ? RUNS / 4 : 1 )) ;; esac
  mkdir -p "$found"
  # A private home: the harnesses that make the plug-in core write settings there.
  home="$(mktemp -d)"
  start=$(date +%s)
  if ! HOME="$home" XDG_CONFIG_HOME="$home/.config" "$BIN/tests/fuzz/fuzz_$h" -runs="$runs" -timeout=10 \
       -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$h-" \
       "$found" "$CORPUS/$h" > "$BUILD/$h.log" 2>&1; then
    rm -rf "$home"
    tail -n 60 "$BUILD/$h.log"
    echo "fuzz_$h: failed (log: $BUILD/$h.log)" >&2
    return 1
  fi
  rm -rf "$home"
  echo "fuzz_$h: $(grep -a -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD/$h.log" | grep -o '[0-9]*$') executions, $(( $(date +%s) - start )) s"
}
export -f run_one
export RUNS BIN BUILD CORPUS SLOW

printf '%s\n' "${harnesses[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one "$@"' _ {}
