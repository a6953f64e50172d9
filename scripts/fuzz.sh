#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and fuzzes one of them.
#
#   scripts/fuzz.sh TARGET [SECONDS] [-- LIBFUZZER_OPTIONS...]
#   scripts/fuzz.sh --build            build every target, fuzz none
#   scripts/fuzz.sh --list             the target names
#
# TARGET is one of the names in fuzz/CMakeLists.txt (json, typed, svg_path,
# expr, value_text, cli_args, tree). It starts from fuzz/corpus/TARGET and
# fuzz/regressions/TARGET; new inputs that reach new code go into
# build/fuzz/corpus/TARGET and crashes into build/fuzz/findings/TARGET/.
# Fold new inputs into the kept corpus with `-merge=1` into a fresh
# directory (see README.md), and keep a crash as
# fuzz/regressions/TARGET/<name> once its fix is in, so every test run
# replays it.
#
# The ordinary build and CI need none of this: they use g++ and replay the
# corpora. This script installs clang-16 and its runtime when missing (the
# older default clang cannot compile the standard library's <expected>).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="$ROOT/build/fuzz"
TARGETS=(json typed svg_path expr value_text cli_args tree)
JOBS=${FUZZ_BUILD_JOBS:-6}

usage() {
  sed -n '2,18p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

install_clang() {
  local missing=()
  for p in clang-16 libclang-rt-16-dev; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  ((${#missing[@]} == 0)) && return 0
  local sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  echo "fuzz: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

build() {
  "$ROOT/scripts/setup.sh"
  install_clang
  # libstdc++ 12 declares <expected> only for compilers that report the
  # newer concepts level; clang 16 implements what it needs.
  local flags="-D__cpp_concepts=202002L -Wno-macro-redefined"
  flags+=" -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  cmake -S "$ROOT" -B "$BUILD" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-16 \
    -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DSKETVANE_FUZZ=ON -DSKETVANE_TESTS=OFF -DSKETVANE_BENCH=OFF -DSKETVANE_SANITIZE=OFF >/dev/null
  local targets=()
  for t in "$@"; do targets+=("${t}_fuzz"); done
  nice cmake --build "$BUILD" -j "$JOBS" --target "${targets[@]}"
}

[[ $# -ge 1 ]] || usage
case "$1" in
  --list) printf '%s\n' "${TARGETS[@]}"; exit 0 ;;
  --build) build "${TARGETS[@]}"; exit 0 ;;
  -h|--help) usage ;;
esac

TARGET=$1
shift
SECONDS_TO_RUN=600
if [[ $# -ge 1 && $1 != "--" ]]; then
  SECONDS_TO_RUN=$1
  shift
fi
[[ $# -ge 1 && $1 == "--" ]] && shift
if [[ ! " ${TARGETS[*]} " == *" $TARGET "* ]]; then
  echo "fuzz: unknown target '$TARGET' (one of: ${TARGETS[*]})" >&2
  exit 2
fi
if ! [[ $SECONDS_TO_RUN =~ ^[0-9]+$ ]]; then
  echo "fuzz: seconds must be a whole number, got '$SECONDS_TO_RUN'" >&2
  exit 2
fi

build "$TARGET"
WORK="$BUILD/corpus/$TARGET"
FINDINGS="$BUILD/findings/$TARGET"
mkdir -p "$WORK" "$FINDINGS"
# libFuzzer writes new inputs only into the first directory, so the kept
# corpus and the regressions are read, never changed.
exec nice "$BUILD/fuzz/${TARGET}_fuzz" \
  -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -artifact_prefix="$FINDINGS/" -print_final_stats=1 "$@" \
  "$WORK" "$ROOT/fuzz/corpus/$TARGET" "$ROOT/fuzz/regressions/$TARGET"
