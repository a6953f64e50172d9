#!/usr/bin/env bash
# Times the console program converting SVG files to PNG against an
# established SVG renderer (rsvg-convert) as a peer, file by file, and
# compares their pictures: scripts/svg_compare.py does the work (rounds that
# alternate which program goes first, medians, the process start alone).
#
#   bench/svg_peer/run.sh <sketvane-cli> [rounds] [svg files or folders...]
#
# Without files it times the SVG fixtures under tests/data/svg, the
# text-heavy page beside this script and five large illustrations of 1,000
# to 10,000 paths (blobs and curves, 48 gradients, dashed strokes, nested
# transformed groups), which scripts/svg_illustration_set.py writes from a
# fixed seed into a folder of their own (ILLUSTRATIONS, by default under
# the temporary folder). With files named "illustrations" alone, only those
# five are timed. With BEFORE set to another build of the console program,
# that one is timed in the same rounds too.
set -euo pipefail
cli=${1:?usage: run.sh <sketvane-cli> [rounds] [svg files...]}
rounds=${2:-11}
shift $(( $# >= 2 ? 2 : 1 ))
here=$(cd "$(dirname "$0")" && pwd)
illustrations=${ILLUSTRATIONS:-${TMPDIR:-/tmp}/sketvane_svg_illustrations}
python3 "$here/../../scripts/svg_illustration_set.py" "$illustrations"
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  files=("$here/../../tests/data/svg" "$here/text_heavy.svg" "$illustrations")
elif [ ${#files[@]} -eq 1 ] && [ "${files[0]}" = illustrations ]; then
  files=("$illustrations")
fi
before=()
[ -n "${BEFORE:-}" ] && before=(--before "$BEFORE")
exec python3 "$here/../../scripts/svg_compare.py" "$cli" "${files[@]}" --time "$rounds" "${before[@]}"
