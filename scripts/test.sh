#!/usr/bin/env bash
# Builds everything and runs every test: the Windows test binary under Wine on a
# virtual display and, beside it, the seek check in headless Chromium, then
# ctest on the Linux sanitizer build (its summary line last). Fails when any of
# them fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
jobs="$(nproc)"

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
cmake --preset linux-debug >/dev/null
cmake --build --preset linux-debug -j "$jobs"

# Seeking on recorded pages in a real browser: the program's input for a notch
# each way, replayed in headless Chromium, and nothing sent where no video is
# (tools/record-pages/README.md), in tabs for half the cores, within 20
# minutes. Its driver is the optimized one of build/linux-release (made there
# with the release preset: the sanitizer build spends fifteen times as long on
# each page). The check waits on its pages most of the time, so it runs beside
# the Windows tests; its table comes after theirs and before ctest's, so that
# ctest's summary stays the last line.
seek_log="$(mktemp)"
trap 'rm -f "$seek_log"' EXIT
KV_JOBS="$jobs" KV_SEEK_CHECK_TIMEOUT=1200 bash tools/record-pages/seek-check.sh >"$seek_log" 2>&1 &
seek_pid=$!

export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all
wine="$(scripts/wine-path.sh)"
echo "== Windows tests under Wine =="
windows=0
# The Windows tests run from their own folder so that relative fixture paths hold.
(cd build/windows/tests && timeout 900 xvfb-run -a "$wine" kelvorant_tests.exe --gtest_brief=1) || windows=$?
timeout 120 "$wine" build/windows/src/Kelvorant.exe --embedded-version >/dev/null || windows=$((windows ? windows : $?))

echo "== Seek check in a real browser =="
seek_check=0
wait "$seek_pid" || seek_check=$?
cat "$seek_log"

echo "== Linux tests =="
linux=0
ctest --preset linux-debug -j "$jobs" --timeout 900 || linux=$?
if ((windows)); then
  echo "The Windows tests failed (exit $windows); their output is above the seek check." >&2
fi
if ((seek_check)); then
  echo "The seek check failed (exit $seek_check); its table is above the Linux tests." >&2
fi
if ((windows || seek_check || linux)); then
  exit 1
fi
