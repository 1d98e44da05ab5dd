#!/usr/bin/env bash
# Shared set-up of ./run and ./test: installs the Debian packages that are
# missing, then configures and builds in Release with all cores.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${MURELO_BUILD_DIR:-$ROOT/build}"

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev libqt6webenginecore6-bin
  libgl-dev libxkbcommon-dev
  libsqlite3-dev nlohmann-json3-dev libgumbo-dev libcurl4-openssl-dev libsodium-dev
  libpoppler-qt6-dev libqscintilla2-qt6-dev libcpp-httplib-dev libbenchmark-dev
  weasyprint fonts-dejavu-core fonts-urw-base35 pandoc unrtf poppler-utils
  qt6-translations-l10n
  xvfb xauth x11-apps imagemagick xdotool openbox
  plantuml bubblewrap graphviz
  libjs-mathjax
)

# One query for all of them, by the packages' real names (a virtual name is
# never reported as installed and would send every start to apt-get).
missing=()
declare -A installed=()
while read -r name status; do
  [ "$status" = "installed" ] && installed["$name"]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Instalando paquetes: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
