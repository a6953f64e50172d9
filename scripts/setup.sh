#!/usr/bin/env bash
# Installs the Debian packages the build needs. Idempotent: apt-get runs only
# when something is missing, and `apt-get update` only then.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libfmt-dev libspdlog-dev
  libicu-dev libssl-dev libtbb-dev libre2-dev
  libpolyclipping-dev
  libabsl-dev
  rapidjson-dev nlohmann-json3-dev libsimdjson-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
