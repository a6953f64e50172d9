#!/usr/bin/env bash
# Gathers the program's built-in fonts into a cache folder at set-up time:
# TrueType files from Debian font packages and npm font packages, with the
# licence of each beside them. Idempotent: a complete cache (its MANIFEST
# present and every file in it) is left alone.
#
# Usage: fetch_fonts.sh [CACHE_DIR]
#   CACHE_DIR defaults to $SKETVANE_FONT_CACHE, else ~/.cache/sketvane-fonts.
# Needs (installed by scripts/setup.sh): the fonts-* packages below,
# python3-fonttools, woff2 and npm. Nothing is fetched from anywhere but the
# Debian archive (by setup.sh) and the npm registry (`npm pack`).
set -euo pipefail
shopt -s inherit_errexit

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
CACHE=${1:-${SKETVANE_FONT_CACHE:-$HOME/.cache/sketvane-fonts}}
TTF=$CACHE/ttf
LIC=$CACHE/licences
# Bump when the set of files or the way they are made changes.
CACHE_VERSION=2

# The files, in the built-in table's row order.
FILES=(
  Inter-Regular Inter-Italic Inter-SemiBold Inter-Bold
  Carlito-Regular Carlito-Bold Carlito-Italic Carlito-BoldItalic
  Caladea-Regular Caladea-Bold Caladea-Italic Caladea-BoldItalic
  LiberationSans-Regular LiberationSans-Bold LiberationSans-Italic LiberationSans-BoldItalic
  LiberationSerif-Regular LiberationSerif-Bold LiberationSerif-Italic LiberationSerif-BoldItalic
  LiberationMono-Regular LiberationMono-Bold LiberationMono-Italic LiberationMono-BoldItalic
  SourceSans3-Regular SourceSans3-Italic SourceSans3-Semibold SourceSans3-Bold
  SourceSerif4-Regular SourceSerif4-Italic SourceSerif4-Semibold SourceSerif4-Bold
  Montserrat-Variable Montserrat-ItalicVariable
  Lato-Regular Lato-Bold Lato-Italic
  OpenSans-Variable OpenSans-ItalicVariable
  Roboto-Variable Roboto-ItalicVariable
  Merriweather-Regular Merriweather-Bold Merriweather-Italic
  PlayfairDisplay-Variable PlayfairDisplay-ItalicVariable
  Poppins-Regular Poppins-Bold Poppins-Italic
  NunitoSans-Variable NunitoSans-ItalicVariable
  ShipporiMincho-Regular
  BIZUDPGothic-Regular BIZUDPGothic-Bold
  BIZUDMincho-Regular
  NotoSansArabic-Regular
  NotoSansThai-Regular
)

complete() {
  [[ -f $TTF/MANIFEST ]] || return 1
  [[ $(head -n1 "$TTF/MANIFEST") == "version $CACHE_VERSION" ]] || return 1
  local f
  for f in "${FILES[@]}"; do [[ -s $TTF/$f.ttf ]] || return 1; done
}

if complete; then exit 0; fi

# One writer at a time: configuring several build folders at once may run
# this script in parallel.
mkdir -p "$CACHE"
exec 9>"$CACHE/.lock"
flock 9
if complete; then exit 0; fi

PY=/usr/bin/python3
for tool in "$PY" woff2_decompress npm tar; do
  if ! command -v "$tool" >/dev/null; then
    echo "fetch_fonts: '$tool' is missing; run scripts/setup.sh" >&2
    exit 1
  fi
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$TTF" "$LIC"
rm -f "$TTF/MANIFEST"

deb_copy() { # package file-in-package target
  local path
  path=$(dpkg -L "$1" | grep -E "/$2\$" | head -n1 || true)
  if [[ -z $path || ! -f $path ]]; then
    echo "fetch_fonts: $2 not found in Debian package $1" >&2
    exit 1
  fi
  cp "$path" "$TTF/$3.ttf"
}

deb_licence() { # package
  cp "/usr/share/doc/$1/copyright" "$LIC/$1.copyright"
}

# --- Debian packages --------------------------------------------------------
for s in Regular Italic SemiBold Bold; do
  src=$(dpkg -L fonts-inter | grep -E "/Inter-$s\.otf\$" | head -n1)
  "$PY" "$HERE/otf_to_ttf.py" "$src" "$TTF/Inter-$s.ttf"
done
deb_licence fonts-inter
for fam in Carlito Caladea; do
  for s in Regular Bold Italic BoldItalic; do
    deb_copy "fonts-crosextra-${fam,,}" "$fam-$s.ttf" "$fam-$s"
  done
  deb_licence "fonts-crosextra-${fam,,}"
done
for fam in Sans Serif Mono; do
  for s in Regular Bold Italic BoldItalic; do
    deb_copy fonts-liberation2 "Liberation$fam-$s.ttf" "Liberation$fam-$s"
  done
done
deb_licence fonts-liberation2
for s in Regular Bold Italic; do deb_copy fonts-lato "Lato-$s.ttf" "Lato-$s"; done
deb_licence fonts-lato
deb_copy fonts-morisawa-bizud-gothic BIZUDPGothic-Regular.ttf BIZUDPGothic-Regular
deb_copy fonts-morisawa-bizud-gothic BIZUDPGothic-Bold.ttf BIZUDPGothic-Bold
deb_licence fonts-morisawa-bizud-gothic
deb_copy fonts-morisawa-bizud-mincho BIZUDMincho-Regular.ttf BIZUDMincho-Regular
deb_licence fonts-morisawa-bizud-mincho
deb_copy fonts-noto-core NotoSansArabic-Regular.ttf NotoSansArabic-Regular
deb_copy fonts-noto-core NotoSansThai-Regular.ttf NotoSansThai-Regular
deb_licence fonts-noto-core

# --- npm packages -----------------------------------------------------------
npm_unpack() { # package -> prints the unpacked folder
  local name=$1 dir tgz
  dir=$WORK/$(echo "$name" | tr '@/' '__')
  mkdir -p "$dir"
  tgz=$(cd "$dir" && npm pack --silent "$name" 2>/dev/null | tail -n1)
  tar xzf "$dir/$tgz" -C "$dir"
  echo "$dir/package"
}

npm_licence() { # unpacked-dir short-name
  local f
  for f in LICENSE LICENSE_FONT OFL.txt; do
    [[ -f $1/$f ]] && cp "$1/$f" "$LIC/$2.$f"
  done
  return 0
}

# Static TrueType files, one per style.
expo_static() { # npm-name file-prefix target-family
  local dir
  dir=$(npm_unpack "@expo-google-fonts/$1")
  shift
  local prefix=$1 family=$2
  shift 2
  while (($#)); do
    cp "$dir/$1/${prefix}_$1.ttf" "$TTF/$family-$2.ttf"
    shift 2
  done
  npm_licence "$dir" "$family"
}
expo_static source-sans-3 SourceSans3 SourceSans3 \
  400Regular Regular 400Regular_Italic Italic 600SemiBold Semibold 700Bold Bold
expo_static source-serif-4 SourceSerif4 SourceSerif4 \
  400Regular Regular 400Regular_Italic Italic 600SemiBold Semibold 700Bold Bold
expo_static merriweather Merriweather Merriweather \
  400Regular Regular 700Bold Bold 400Regular_Italic Italic
expo_static poppins Poppins Poppins \
  400Regular Regular 700Bold Bold 400Regular_Italic Italic

# WOFF2 files split by script. The variable ones keep their axes and named
# instances; the merge tool cannot join variable fonts, so each variable face
# is its Latin subset.
woff2_ttf() { # woff2-file target
  cp "$1" "$WORK/x.woff2"
  woff2_decompress "$WORK/x.woff2" >/dev/null
  mv "$WORK/x.ttf" "$TTF/$2.ttf"
}
fontsource_variable() { # npm-name file-stem target-family
  local dir
  dir=$(npm_unpack "@fontsource-variable/$1")
  woff2_ttf "$dir/files/$2-latin-wght-normal.woff2" "$3-Variable"
  woff2_ttf "$dir/files/$2-latin-wght-italic.woff2" "$3-ItalicVariable"
  npm_licence "$dir" "$3"
}
fontsource_variable montserrat montserrat Montserrat
fontsource_variable open-sans open-sans OpenSans
fontsource_variable roboto roboto Roboto
fontsource_variable playfair-display playfair-display PlayfairDisplay
fontsource_variable nunito-sans nunito-sans NunitoSans

# Shippori Mincho is static: its regular weight's subsets (Latin and the
# numbered Japanese ones) are merged back into one face.
dir=$(npm_unpack "@fontsource/shippori-mincho")
mkdir -p "$WORK/shippori"
for f in "$dir"/files/shippori-mincho-*-400-normal.woff2; do
  cp "$f" "$WORK/shippori/"
done
(cd "$WORK/shippori" && for f in *.woff2; do woff2_decompress "$f" >/dev/null; done)
mapfile -t subsets < <(ls "$WORK"/shippori/*.ttf | sort -V)
"$PY" -m fontTools.merge --output-file="$TTF/ShipporiMincho-Regular.ttf" "${subsets[@]}" >/dev/null 2>&1
npm_licence "$dir" ShipporiMincho

# --- check and seal ---------------------------------------------------------
"$PY" - "$TTF" "${FILES[@]}" <<'PYEOF'
import sys
from fontTools.ttLib import TTFont
folder, names = sys.argv[1], sys.argv[2:]
for n in names:
    f = TTFont(f"{folder}/{n}.ttf", lazy=True)
    if f.sfntVersion != "\x00\x01\x00\x00" or "glyf" not in f:
        sys.exit(f"fetch_fonts: {n}.ttf is not a TrueType-outline font")
PYEOF

{
  echo "version $CACHE_VERSION"
  (cd "$TTF" && for f in "${FILES[@]}"; do sha256sum "$f.ttf"; done)
} > "$TTF/MANIFEST.tmp"
mv "$TTF/MANIFEST.tmp" "$TTF/MANIFEST"
echo "fetch_fonts: ${#FILES[@]} fonts in $TTF" >&2
