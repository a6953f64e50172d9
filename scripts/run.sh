#!/usr/bin/env bash
# Sets up, builds the optimised programs and runs sketvane-cli with the given
# arguments (its usage when none are given). With --editor as the first
# argument it runs the windowed editor sketvane with the remaining arguments
# instead (files to open, an invite link, --control <port>).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DSKETVANE_SANITIZE=OFF -DSKETVANE_TESTS=OFF -DSKETVANE_BENCH=ON >&2
if [[ "${1:-}" == "--editor" ]]; then
  shift
  cmake --build "$build" --target sketvane >&2
  exec "$build/apps/sketvane/sketvane" "$@"
fi
cmake --build "$build" --target sketvane-cli >&2
exec "$build/apps/sketvane-cli/sketvane-cli" "$@"
