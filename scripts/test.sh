#!/usr/bin/env bash
# Builds everything and runs every test: the seek check in headless Chromium
# and, beside it, the builds, the Windows test binary under Wine on a virtual
# display and ctest on the Linux sanitizer build. Prints the Windows tests,
# the seek check's table, then ctest's output (its summary line last). Fails
# when any of them fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
jobs="$(nproc)"

# Seeking on recorded pages in a real browser: the program's input for a notch
# each way, replayed in headless Chromium, and nothing sent where no video is
# (tools/record-pages/README.md). Its driver is the optimized one of
# build/linux-release (made there with the release preset: the sanitizer build
# spends fifteen times as long on each page). The check waits on its pages
# most of the time, so it starts first and everything else runs beside it at
# the lowest priority (the Windows tests aside), on the processor time the
# check leaves: the check's players keep their timing, and the builds and ctest
# fill its waits.
seek_log="$(mktemp)"
linux_log="$(mktemp)"
KV_JOBS="$jobs" bash tools/record-pages/seek-check.sh >"$seek_log" 2>&1 &
seek_pid=$!
# A step that fails stops the check too (its time-out passes the signal on
# to the browser and the driver).
seek_running=1
stop_seek_check() {
  if ((seek_running)); then
    pkill -TERM -P "$seek_pid" 2>/dev/null || true
    wait "$seek_pid" 2>/dev/null || true
  fi
  rm -f "$seek_log" "$linux_log"
}
trap stop_seek_check EXIT

low() { nice -n 19 timeout "$@"; }
low 1800 cmake --preset windows >/dev/null
low 1800 cmake --build --preset windows -j "$jobs"
low 1800 cmake --preset linux-debug >/dev/null
low 1800 cmake --build --preset linux-debug -j "$jobs"

export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all
wine="$(scripts/wine-path.sh)"
echo "== Windows tests under Wine =="
windows=0
# The Windows tests run from their own folder so that relative fixture paths hold.
# At the usual priority: the window tests wait on Wine's message loop within
# bounds of their own.
(cd build/windows/tests && timeout 900 xvfb-run -a "$wine" kelvorant_tests.exe --gtest_brief=1) || windows=$?
timeout 120 "$wine" build/windows/src/Kelvorant.exe --embedded-version >/dev/null || windows=$((windows ? windows : $?))

linux=0
low 1800 ctest --preset linux-debug -j "$jobs" --timeout 900 >"$linux_log" 2>&1 || linux=$?

echo "== Seek check in a real browser =="
seek_check=0
wait "$seek_pid" || seek_check=$?
seek_running=0
cat "$seek_log"

echo "== Linux tests =="
cat "$linux_log"
if ((windows)); then
  echo "The Windows tests failed (exit $windows); their output is above the seek check." >&2
fi
if ((seek_check)); then
  echo "The seek check failed (exit $seek_check); its table is above the Linux tests." >&2
fi
if ((windows || seek_check || linux)); then
  exit 1
fi
