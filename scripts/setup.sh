#!/usr/bin/env bash
# Installs the Debian packages the build needs, then gathers the built-in
# fonts. Idempotent: apt-get runs only when something is missing, and
# `apt-get update` only then.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config ccache lld
  clang-16 libclang-rt-16-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libfmt-dev libspdlog-dev
  libicu-dev libssl-dev libtbb-dev libre2-dev
  libpolyclipping-dev
  libabsl-dev
  rapidjson-dev nlohmann-json3-dev libsimdjson-dev
  libzip-dev zlib1g-dev libdeflate-dev libzstd-dev unzip
  libpng-dev libjpeg62-turbo-dev libwebp-dev libgif-dev libtiff-dev liblcms2-dev
  libboost1.81-dev
  libcairo2-dev libpixman-1-dev pngcheck
  libharfbuzz-dev
  libpugixml-dev
  qpdf poppler-utils librsvg2-bin
  libimgui-dev libsdl2-dev libgl-dev libgl1-mesa-dri libglx-mesa0
  xvfb xauth x11-apps zenity
  # The window tests send real mouse and keyboard input through XTEST; the
  # editor links its file dialogs to its window through the X library.
  libxtst-dev libx11-dev
  # The editor puts pictures on the clipboard and reads them from it
  # through xclip (its window layer's clipboard carries text only), and the
  # window tests read what the editor copied as a user pastes it.
  xclip
  # Show in folder asks the session's file manager over the bus.
  dbus-bin
  python3-fonttools woff2
  # The MCP server's tests check its tool schemas against the JSON Schema
  # meta-schemas.
  python3-jsonschema
  # The hub is checked by an outside websocket client.
  python3-websockets
  # The variables export's CSS is read back by an independent CSS parser.
  python3-tinycss2
  # Generated HTML is read back by an independent HTML parser in strict mode.
  python3-html5lib
  # Generated React files are parsed and type-checked by TypeScript, and
  # the Rust of generated Leptos files is formatted by rustfmt.
  node-typescript rustfmt
  # Plugin tests build their modules from WebAssembly text and check the
  # sandbox's validator and interpreter against independent ones.
  wabt
  # Generated HTML is drawn by a headless browser beside the renderer.
  chromium
  fonts-inter fonts-crosextra-carlito fonts-crosextra-caladea fonts-liberation2 fonts-lato
  fonts-morisawa-bizud-gothic fonts-morisawa-bizud-mincho fonts-noto-core fonts-nanum
  # Installed fonts the platform layer gives scripts the built-in faces
  # lack: Chinese and Korean ideographs, and colour emoji.
  fonts-noto-cjk fonts-noto-color-emoji
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# npm packs the npm font packages; a machine whose Node.js already brings
# npm needs no Debian npm package.
if ! command -v npm >/dev/null; then missing+=(npm); fi
# The MCP tests run the real MCP client library on Node.js (18 or newer).
if ! command -v node >/dev/null; then missing+=(nodejs); fi

if ((${#missing[@]} > 0)); then
  echo "setup: installing ${missing[*]}" >&2
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The built-in fonts (idempotent: a complete cache is left alone).
bash "$(dirname "${BASH_SOURCE[0]}")/fetch_fonts.sh"

# Node.js packages the tests run, each from its committed lock file into a
# cache folder of the build tree (a test script runs beside its
# node_modules: ES modules do not read NODE_PATH). A folder is installed
# again only when its lock file changed or the package it needs is missing.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
node_cache="${SKETVANE_NODE_CACHE:-$root/build/node-cache}"
install_node_packages() {  # <folder under tests/ and the cache> <package that must be there>
  local from="$root/tests/$1" to="$node_cache/$1"
  if ! cmp -s "$from/package-lock.json" "$to/package-lock.json" || [[ ! -d "$to/node_modules/$2" ]]; then
    mkdir -p "$to"
    cp "$from/package.json" "$from/package-lock.json" "$to/"
    (cd "$to" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi
}
# The MCP client library for the MCP server's tests.
install_node_packages mcp @modelcontextprotocol/sdk
# The syntax parsers that generated code is checked with (tree-sitter
# grammars for Swift, Kotlin, TSX and Rust).
install_node_packages codegen web-tree-sitter
