#!/usr/bin/env bash
# Builds everything and runs every test: the Windows test binary under Wine on a
# virtual display, the seek check in headless Chromium, then ctest on the Linux
# sanitizer build (its summary line last).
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
timeout 120 "$wine" build/windows/src/Kelvorant.exe --embedded-version >/dev/null

# Seeking on recorded pages in a real browser: the program's input for a notch
# each way, replayed in headless Chromium (tools/record-pages/README.md), with
# the driver of the test build, in tabs for half the cores, within 20 minutes.
# Its table comes before ctest's, so that ctest's summary stays the last line;
# its failure fails the run after ctest.
echo "== Seek check in a real browser =="
seek_check=0
KV_SEEK_CHECK_BUILD="$root/build/linux-debug" KV_JOBS="$jobs" KV_SEEK_CHECK_TIMEOUT=1200 \
  bash tools/record-pages/seek-check.sh || seek_check=$?

echo "== Linux tests =="
ctest --preset linux-debug -j "$jobs" --timeout 900
if ((seek_check)); then
  echo "The seek check failed (exit $seek_check); its table is above the Linux tests." >&2
fi
exit "$seek_check"
