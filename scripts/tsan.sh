#!/usr/bin/env bash
# Builds the network module's tests with ThreadSanitizer and runs them: the
# hub, the guest's connection, the TLS client and the team-server
# connection share queues, counters and sockets between threads, and a race
# there shows as a lost or doubled edit only now and then. Its own tree
# (build/tsan), since ThreadSanitizer cannot be combined with the
# sanitizers of build/test; only the module's test program and what it
# links are built. Arguments go to ctest (for example -R Guest).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SKETVANE_TSAN_BUILD_DIR:-$root/build/tsan}"
jobs="${SKETVANE_TSAN_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
      -DSKETVANE_SANITIZE_THREAD=ON -DSKETVANE_TESTS=ON -DSKETVANE_BENCH=OFF \
      -DSKETVANE_SHARED_MODULES=ON -DSKETVANE_TEST_CODE_FLAGS="-Og" >/dev/null
cmake --build "$build" --target collab_net_test -j "$jobs"
# A report fails its test; the second stack of a lock-order report says
# where the other order was taken.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
cd "$build"
# The tree holds the other test programs' entries too, unbuilt: only the
# network module's tests run (the two CA-file tests carry no prefix of it).
tests="$("$build/libs/collab_net/collab_net_test" --gtest_list_tests | sed -n 's/^\([A-Za-z0-9_]*\)\.$/\1/p' | sort -u | paste -sd'|')"
ctest --output-on-failure -j "$jobs" -R "^(${tests})(\\.|\$)" "$@"
