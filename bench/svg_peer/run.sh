#!/usr/bin/env bash
# Times the console program rendering SVG files to PNG against an
# established SVG renderer (rsvg-convert) as a peer, per file: each round
# runs both once, alternating which goes first, so that a busy machine
# slows both alike; the medians and their ratio (ours / peer) are printed.
#
#   bench/svg_peer/run.sh <sketvane-cli> [rounds] [svg files...]
#
# Without files it times the SVG fixtures under tests/data/svg and the
# text-heavy page beside this script. Each process starts cold except for
# what the user's cache folder keeps between processes (the font index):
# one untimed run of each fills it first. With BEFORE set to another build
# of the console program, that one is timed in the same rounds too (its
# median and ratio to the peer come first).
set -euo pipefail
cli=${1:?usage: run.sh <sketvane-cli> [rounds] [svg files...]}
rounds=${2:-11}
shift $(( $# >= 2 ? 2 : 1 ))
here=$(cd "$(dirname "$0")" && pwd)
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  files=("$here"/../../tests/data/svg/*.svg "$here"/text_heavy.svg)
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

now_us() { echo $(( $(date +%s%N) / 1000 )); }
time_us() {
  local start end
  start=$(now_us)
  "$@" > /dev/null 2>&1 || return 1
  end=$(now_us)
  echo $(( end - start ))
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

before=${BEFORE:-}
if [ -n "$before" ]; then
  printf '%-22s %6s %10s %7s %10s %7s %10s\n' file text before_ms ratio ours_ms ratio peer_ms
else
  printf '%-22s %6s %10s %7s %10s\n' file text ours_ms ratio peer_ms
fi
for f in "${files[@]}"; do
  name=$(basename "$f")
  has_text=no
  grep -q '<text' "$f" && has_text=yes
  "$cli" render "$f" -o "$out/warm.png" > /dev/null 2>&1 || true
  [ -n "$before" ] && { "$before" render "$f" -o "$out/warm.png" > /dev/null 2>&1 || true; }
  ours=() peer=() old=()
  for ((r = 0; r < rounds; r++)); do
    if (( r % 2 == 0 )); then
      ours+=("$(time_us "$cli" render "$f" -o "$out/ours.png")")
      peer+=("$(time_us rsvg-convert -o "$out/peer.png" "$f")")
      [ -n "$before" ] && old+=("$(time_us "$before" render "$f" -o "$out/old.png")")
    else
      [ -n "$before" ] && old+=("$(time_us "$before" render "$f" -o "$out/old.png")")
      peer+=("$(time_us rsvg-convert -o "$out/peer.png" "$f")")
      ours+=("$(time_us "$cli" render "$f" -o "$out/ours.png")")
    fi
  done
  mo=$(printf '%s\n' "${ours[@]}" | median)
  mp=$(printf '%s\n' "${peer[@]}" | median)
  if [ -n "$before" ]; then
    mb=$(printf '%s\n' "${old[@]}" | median)
    awk -v n="$name" -v t="$has_text" -v b="$mb" -v o="$mo" -v p="$mp" \
      'BEGIN {printf "%-22s %6s %10.1f %7.2f %10.1f %7.2f %10.1f\n", n, t, b / 1000, b / p, o / 1000, o / p, p / 1000}'
  else
    awk -v n="$name" -v t="$has_text" -v o="$mo" -v p="$mp" \
      'BEGIN {printf "%-22s %6s %10.1f %7.2f %10.1f\n", n, t, o / 1000, o / p, p / 1000}'
  fi
done
