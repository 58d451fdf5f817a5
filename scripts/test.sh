#!/usr/bin/env bash
# Builds everything and runs every test: the Windows test binary under Wine on a
# virtual display, then ctest on the Linux sanitizer build (its summary line last).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
jobs="$(nproc)"

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
cmake --preset linux-debug >/dev/null
cmake --build --preset linux-debug -j "$jobs"

export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all
wine="$(scripts/wine-path.sh)"
echo "== Windows tests under Wine =="
# The Windows tests run from their own folder so that relative fixture paths hold.
(cd build/windows/tests && timeout 900 xvfb-run -a "$wine" kelvorant_tests.exe --gtest_brief=1)
"$wine" build/windows/src/Kelvorant.exe --embedded-version >/dev/null

echo "== Linux tests =="
ctest --preset linux-debug -j "$jobs"
