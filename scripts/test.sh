#!/usr/bin/env bash
# The whole test suite, from a fresh machine: installs what is missing, then
#  1. a ThreadSanitizer build runs the concurrency suites (test names containing "Concurrency");
#  2. the libFuzzer targets run for a bounded time (clang);
#  3. an AddressSanitizer + UndefinedBehaviorSanitizer build runs every test, the sample host
#     included; its ctest summary closes the run.
# Warnings are errors in all three builds.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
fuzz_seconds="${CORVANTA_FUZZ_SECONDS:-60}"

export CMAKE_BUILD_TYPE=Debug
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

echo "== ThreadSanitizer build: concurrency suites"
scripts/setup.sh build/tsan -DCORVANTA_SANITIZE=thread -DCORVANTA_WERROR=ON \
  -DCORVANTA_BUILD_BENCH=OFF -DCORVANTA_BUILD_EXAMPLES=OFF
ctest --test-dir build/tsan -R Concurrency --output-on-failure -j"$jobs"

if compgen -G "tests/fuzz/*.cpp" >/dev/null; then
  echo "== libFuzzer targets, ${fuzz_seconds}s each"
  CORVANTA_SKIP_FIREBASE_TOOLS=1 CORVANTA_BUILD_TARGET=fuzzers CMAKE_BUILD_TYPE=RelWithDebInfo \
    CC=clang CXX=clang++ \
    scripts/setup.sh build/fuzz -DCORVANTA_BUILD_FUZZ=ON -DCORVANTA_WERROR=ON \
    -DCORVANTA_BUILD_BENCH=OFF -DCORVANTA_BUILD_EXAMPLES=OFF
  for fuzzer in build/fuzz/tests/fuzz/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    corpus="build/fuzz/corpus/$(basename "$fuzzer")"
    mkdir -p "$corpus"
    seeds="tests/fuzz/seeds/$(basename "$fuzzer")"
    [ -d "$seeds" ] || seeds=""
    "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      "$corpus" $seeds
  done
fi

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build: every test"
scripts/setup.sh build/asan "-DCORVANTA_SANITIZE=address;undefined" -DCORVANTA_WERROR=ON
ctest --test-dir build/asan --output-on-failure -j"$jobs"
