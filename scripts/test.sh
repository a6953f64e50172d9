#!/usr/bin/env bash
# Sets up, builds every module and test with AddressSanitizer and
# UndefinedBehaviorSanitizer, builds the fuzz targets with clang and replays
# their inputs, and runs all tests through CTest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Each stage's time goes to standard error, so that a slow CI run shows
# where its minutes went.
stage_start=$SECONDS
stage_done() {
  echo "test.sh: $1 took $((SECONDS - stage_start)) s" >&2
  stage_start=$SECONDS
}
bash "$root/scripts/setup.sh"
stage_done "setting up"
build="${SKETVANE_TEST_BUILD_DIR:-$root/build/test}"
jobs="$(nproc)"
# Line tables are all that sanitizer reports need (file and line of every
# frame); full debug information would make each object several times
# larger and every link of a test program slower. For a debugger, configure
# a tree of your own with -g. The benchmarks are built too, not run, so
# that a change which breaks one is caught here rather than when someone
# next measures. The modules are shared libraries here, so that a one-file
# edit relinks one library instead of every test program. Test and
# benchmark sources are compiled at -Og, which takes about a third less time
# than -O1 under the sanitizers; the modules stay at -O1.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
      -DSKETVANE_SANITIZE=ON -DSKETVANE_TESTS=ON -DSKETVANE_BENCH=ON -DSKETVANE_WARNINGS_AS_ERRORS=ON \
      -DSKETVANE_SHARED_MODULES=ON -DSKETVANE_TEST_CODE_FLAGS="-Og" >/dev/null
cmake --build "$build" -j "$jobs"
stage_done "the test build"
# Every fuzz target is also built with clang, libFuzzer and the sanitizers,
# as for fuzzing, and its corpus and regressions are replayed through it:
# code that only g++ accepts, and faults that only clang's code shows (the
# order in which it evaluates a call's arguments, say), fail here.
bash "$root/scripts/fuzz.sh" --check
stage_done "the fuzz targets' clang build and replay"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
status=0
ctest --output-on-failure -j "$jobs" "$@" || status=$?
stage_done "the tests"
exit "$status"
