#!/usr/bin/env bash
# Times the console program converting SVG files to PNG against an
# established SVG renderer (rsvg-convert) as a peer, file by file, and
# compares their pictures: scripts/svg_compare.py does the work (rounds that
# alternate which program goes first, medians, the process start alone).
#
#   bench/svg_peer/run.sh <sketvane-cli> [rounds] [svg files or folders...]
#
# Without files it times the SVG fixtures under tests/data/svg and the
# text-heavy page beside this script. With BEFORE set to another build of
# the console program, that one is timed in the same rounds too.
set -euo pipefail
cli=${1:?usage: run.sh <sketvane-cli> [rounds] [svg files...]}
rounds=${2:-11}
shift $(( $# >= 2 ? 2 : 1 ))
here=$(cd "$(dirname "$0")" && pwd)
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  files=("$here/../../tests/data/svg" "$here/text_heavy.svg")
fi
before=()
[ -n "${BEFORE:-}" ] && before=(--before "$BEFORE")
exec python3 "$here/../../scripts/svg_compare.py" "$cli" "${files[@]}" --time "$rounds" "${before[@]}"
