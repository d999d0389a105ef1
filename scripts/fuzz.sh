#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UBSan) and runs them.
#   scripts/fuzz.sh list                 the targets
#   scripts/fuzz.sh TARGET [SECONDS]     run one target (default 60 s)
#   scripts/fuzz.sh all [SECONDS]        run every target in turn
# KESTREL_FUZZ_BUILD=0 skips the build (for runs side by side in one tree).
# Corpora live in build-fuzz/corpus/<target>, seeded from the tests/data folders that
# the target's "// seeds:" line names. A crash leaves its input in build-fuzz/findings.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${KESTREL_FUZZ_DIR:-$here/build-fuzz}"
what="${1:-list}"
seconds="${2:-60}"

targets() { for f in "$here"/fuzz/fuzz_*.cpp; do basename "$f" .cpp; done; }
if [ "$what" = list ]; then targets; exit 0; fi

if [ "${KESTREL_FUZZ_BUILD:-1}" != 0 ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DKESTREL_FUZZ=ON -DBUILD_TESTING=OFF -DKESTREL_BENCH=OFF >/dev/null
  cmake --build "$build" --target fuzzers -j "$(nproc)"
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

run_one() {
  local t="$1"
  local corpus="$build/corpus/$t"
  mkdir -p "$corpus" "$build/findings"
  local seeds
  seeds=$(sed -n 's#^// seeds: *##p' "$here/fuzz/$t.cpp" | head -n 1)
  for s in $seeds; do
    [ -d "$here/tests/data/$s" ] && find "$here/tests/data/$s" -type f -size -256k -exec cp -n {} "$corpus/" \; 2>/dev/null || true
  done
  echo "== $t ($seconds s)"
  local log="$build/findings/$t.log" rc=0
  "$build/fuzz/$t" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/findings/$t-" -print_final_stats=1 >"$log" 2>&1 || rc=$?
  grep -E '^(==[0-9]+==ERROR|stat::number_of_executed_units|SUMMARY|.*deadly signal|.*Test unit written|.*Timeout|.*out-of-memory)' "$log" || true
  if [ $rc -ne 0 ]; then echo "!! $t failed (exit $rc); log: $log"; fi
  return $rc
}

status=0
if [ "$what" = all ]; then
  for t in $(targets); do run_one "$t" || status=1; done
else
  run_one "$what" || status=1
fi
exit $status
