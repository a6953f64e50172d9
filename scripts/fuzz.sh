#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and fuzzes them.
#
#   scripts/fuzz.sh TARGET [SECONDS] [-- LIBFUZZER_OPTIONS...]
#                                     fuzz one target (default 600 s)
#   scripts/fuzz.sh --all SECONDS [-j N] [TARGET...] [-- LIBFUZZER_OPTIONS...]
#                                     fuzz every target (or those named) for
#                                     SECONDS each, N at a time (default 1)
#   scripts/fuzz.sh --build [TARGET...]   build (all) targets, fuzz none
#   scripts/fuzz.sh --check [-j N]    build every target as for fuzzing
#                                     and replay its corpus and regressions
#                                     through it, N processes at a time
#                                     (default: one per processor); fails on
#                                     any finding. CI runs this, so that the
#                                     targets keep compiling with clang and
#                                     no clang-built target crashes
#   scripts/fuzz.sh --replay [-j N] [TARGET...]
#                                     the replay alone, on built targets
#   scripts/fuzz.sh --list            the target names
#
# The targets are the sketvane_fuzz_target() lines of fuzz/CMakeLists.txt.
# A run starts from fuzz/corpus/TARGET and fuzz/regressions/TARGET; new
# inputs that reach new code go into build/fuzz/corpus/TARGET, crashes into
# build/fuzz/findings/TARGET/ and the fuzzer's output into
# build/fuzz/logs/TARGET.log. Fold new inputs into the kept corpus with
# `-merge=1` into a fresh directory (see README.md), and keep a crash as
# fuzz/regressions/TARGET/<name> once its fix is in, so every test run
# replays it.
#
# The ordinary test build uses g++ and replays the corpora. clang-16 and its
# runtime come from scripts/setup.sh (the older default clang cannot compile
# the standard library's <expected>).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="${SKETVANE_FUZZ_BUILD_DIR:-$ROOT/build/fuzz}"
JOBS=${FUZZ_BUILD_JOBS:-$(nproc)}
mapfile -t TARGETS < <(sed -n 's/^sketvane_fuzz_target(\([a-z0-9_]*\).*/\1/p' "$ROOT/fuzz/CMakeLists.txt")

usage() {
  sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d' | sed 's/^# \{0,1\}//' >&2
  exit 2
}

known_target() {
  [[ " ${TARGETS[*]} " == *" $1 "* ]] && return 0
  echo "fuzz: unknown target '$1' (one of: ${TARGETS[*]})" >&2
  exit 2
}

# libstdc++ 12 declares <expected> only for compilers that report the newer
# concepts level; clang 16 implements what it needs.
CLANG_FLAGS="-D__cpp_concepts=202002L -Wno-macro-redefined"

build() {
  "$ROOT/scripts/setup.sh"
  # Line tables and -O1 keep the build quick (CI compiles every target this
  # way) while the fuzzers still run at full speed where it matters, in the
  # instrumented code; assertions stay off as in the shipped programs. A
  # warning fails the build, as in the test build: clang reports some that
  # g++ does not (an unused constant, a class declared as a struct).
  cmake -S "$ROOT" -B "$BUILD" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_COMPILER=clang++-16 \
    -DCMAKE_CXX_FLAGS="$CLANG_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DSKETVANE_FUZZ=ON -DSKETVANE_TESTS=OFF -DSKETVANE_BENCH=OFF -DSKETVANE_SANITIZE=OFF \
    -DSKETVANE_WARNINGS_AS_ERRORS=ON >/dev/null
  local targets=()
  for t in "$@"; do targets+=("${t}_fuzz"); done
  nice cmake --build "$BUILD" -j "$JOBS" --target "${targets[@]}"
}

# replay [TARGET...]: every file of each target's corpus and regressions
# run once through its built program, up to REPLAY_JOBS programs at a time
# (a target's files are split among several, so one large corpus does not
# hold up the end). libFuzzer runs files it is given one by one and stops
# at the first that crashes, times out or leaks; its output for each batch
# (and the input that failed) goes to $BUILD/logs/replay/, and the log of
# every failing batch is shown.
replay() {
  local logs="$BUILD/logs/replay"
  rm -rf "$logs"
  mkdir -p "$logs"
  local batch=${FUZZ_REPLAY_BATCH:-64}
  local jobs=()
  for t in "$@"; do
    local files=()
    mapfile -t files < <(find "$ROOT/fuzz/corpus/$t" "$ROOT/fuzz/regressions/$t" -type f ! -name '.*' 2>/dev/null | sort)
    local n=0
    for ((i = 0; i < ${#files[@]}; i += batch)); do
      printf '%s\n' "${files[@]:i:batch}" >"$logs/$t.$n.files"
      jobs+=("$t.$n")
      n=$((n + 1))
    done
  done
  local running=0 started=${#jobs[@]}
  run_batch() {
    local job=$1 target=${1%.*}
    local files=()
    mapfile -t files <"$logs/$job.files"
    # Leaks are findings too; a UBSan report ends the run like a crash
    # (the build does not recover from them).
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
      nice "$BUILD/fuzz/${target}_fuzz" -timeout=60 -rss_limit_mb=4096 -artifact_prefix="$logs/$job." "${files[@]}" \
      >"$logs/$job.log" 2>&1 || { echo "$job" >>"$logs/failed"; return 0; }
  }
  for job in "${jobs[@]}"; do
    if ((running >= REPLAY_JOBS)); then
      wait -n || true
      running=$((running - 1))
    fi
    run_batch "$job" &
    running=$((running + 1))
  done
  wait
  if [[ -s "$logs/failed" ]]; then
    while read -r job; do
      echo "fuzz: replay of ${job%.*} failed (log: $logs/$job.log):" >&2
      grep -v '^Running: \|^Executed ' "$logs/$job.log" | tail -n 60 >&2
    done <"$logs/failed"
    echo "fuzz: $(wc -l <"$logs/failed") of $started replay batches failed" >&2
    return 1
  fi
  echo "fuzz: replayed the corpora and regressions of $# targets ($started batches)" >&2
}

replay_jobs() {
  REPLAY_JOBS=$(nproc)
  while [[ $# -ge 1 ]]; do
    case "$1" in
      -j) REPLAY_JOBS=${2:?-j needs a number}; shift 2 ;;
      -j*) REPLAY_JOBS=${1#-j}; shift ;;
      *) known_target "$1"; CHOSEN+=("$1"); shift ;;
    esac
  done
  whole_seconds "$REPLAY_JOBS"
}

# run TARGET SECONDS [LIBFUZZER_OPTIONS...]: fuzzes a built target, its
# output into the target's log.
run() {
  local target=$1 seconds=$2
  shift 2
  local work="$BUILD/corpus/$target" findings="$BUILD/findings/$target"
  mkdir -p "$work" "$findings" "$BUILD/logs"
  # libFuzzer writes new inputs only into the first directory, so the kept
  # corpus and the regressions are read, never changed.
  nice "$BUILD/fuzz/${target}_fuzz" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" -print_final_stats=1 "$@" \
    "$work" "$ROOT/fuzz/corpus/$target" "$ROOT/fuzz/regressions/$target" \
    >"$BUILD/logs/$target.log" 2>&1
}

# One line per target: executions, speed and what its run left behind.
summary() {
  printf '%-18s %12s %10s %8s\n' target executions exec/s findings
  for t in "$@"; do
    local log="$BUILD/logs/$t.log"
    local execs rate found
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" 2>/dev/null | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" 2>/dev/null | tail -1)
    found=$(find "$BUILD/findings/$t" -maxdepth 1 -type f 2>/dev/null | wc -l)
    printf '%-18s %12s %10s %8s\n' "$t" "${execs:--}" "${rate:--}" "$found"
  done
}

whole_seconds() {
  if ! [[ $1 =~ ^[0-9]+$ ]]; then
    echo "fuzz: seconds must be a whole number, got '$1'" >&2
    exit 2
  fi
}

[[ $# -ge 1 ]] || usage
case "$1" in
  --list) printf '%s\n' "${TARGETS[@]}"; exit 0 ;;
  --build)
    shift
    if [[ $# -eq 0 ]]; then set -- "${TARGETS[@]}"; fi
    for t in "$@"; do known_target "$t"; done
    build "$@"
    exit 0 ;;
  --check|--replay)
    mode=$1
    shift
    CHOSEN=()
    replay_jobs "$@"
    if [[ $mode == --check ]]; then
      ((${#CHOSEN[@]} == 0)) || usage
      build "${TARGETS[@]}"
    fi
    ((${#CHOSEN[@]} > 0)) || CHOSEN=("${TARGETS[@]}")
    replay "${CHOSEN[@]}"
    exit ;;
  --all)
    shift
    [[ $# -ge 1 ]] || usage
    seconds=$1
    shift
    whole_seconds "$seconds"
    parallel=1
    chosen=()
    while [[ $# -ge 1 && $1 != "--" ]]; do
      case "$1" in
        -j) parallel=${2:?-j needs a number}; shift 2 ;;
        -j*) parallel=${1#-j}; shift ;;
        *) known_target "$1"; chosen+=("$1"); shift ;;
      esac
    done
    [[ $# -ge 1 && $1 == "--" ]] && shift
    whole_seconds "$parallel"
    ((${#chosen[@]} > 0)) || chosen=("${TARGETS[@]}")
    build "${chosen[@]}"
    # A crash ends that target's run (its input is in its findings); the
    # others go on. Up to `parallel` fuzzers run at a time.
    running=0
    for t in "${chosen[@]}"; do
      if ((running >= parallel)); then
        wait -n || true
        running=$((running - 1))
      fi
      echo "fuzz: $t for ${seconds}s" >&2
      run "$t" "$seconds" "$@" &
      running=$((running + 1))
    done
    while ((running > 0)); do
      wait -n || true
      running=$((running - 1))
    done
    summary "${chosen[@]}"
    exit 0 ;;
  -h|--help) usage ;;
esac

TARGET=$1
shift
known_target "$TARGET"
SECONDS_TO_RUN=600
if [[ $# -ge 1 && $1 != "--" ]]; then
  SECONDS_TO_RUN=$1
  shift
fi
[[ $# -ge 1 && $1 == "--" ]] && shift
whole_seconds "$SECONDS_TO_RUN"

build "$TARGET"
status=0
run "$TARGET" "$SECONDS_TO_RUN" "$@" || status=$?
tail -n 30 "$BUILD/logs/$TARGET.log" >&2
summary "$TARGET"
exit "$status"
