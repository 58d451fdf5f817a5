#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages, only what is
# missing, and prepares the private Wine prefix. Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build ccache g++ clang pkg-config git openssl
  nlohmann-json3-dev libicu-dev libssl-dev libcurl4-openssl-dev
  libgtest-dev googletest libbenchmark-dev libboost1.81-dev
  g++-mingw-w64-x86-64-posix dpkg-dev icu-devtools
  wine64 libwine-dev xvfb xauth fonts-dejavu-core
  chromium ffmpeg
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js and npm may come from elsewhere than Debian (a newer nodejs package
# bundles npm and conflicts with Debian's own): asked for only when missing.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  timeout 600 apt-get update -qq
  timeout 1800 apt-get install -y --no-install-recommends "${missing[@]}"
fi

# A private Wine prefix inside the build tree, never the user's own.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="$root/build/wineprefix"
export WINEDEBUG=-all
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  echo "install-deps: preparing the Wine prefix in $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wine="$("$root/scripts/wine-path.sh")"
  timeout 600 "$wine" wineboot -i >/dev/null 2>&1 || true
  # A crashing program prints its backtrace instead of waiting on a dialog.
  timeout 120 "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
  wineserver_bin="$(command -v wineserver || echo /usr/lib/wine/wineserver64)"
  timeout 120 "$wineserver_bin" -w || true
fi
