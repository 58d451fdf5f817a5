#!/usr/bin/env bash
# The real-browser seek check: builds the seek driver, then replays its input
# for one notch each way on every recorded video page in headless Chromium, and
# checks that nothing is sent on the recorded non-video pages and just outside
# each player; prints the table of results. Fails when a notch does not seek
# or sends input where none may go.
#   bash tools/record-pages/seek-check.sh [--firefox] [name-filter...]
# --firefox runs it in headless Firefox instead (README.md, "The seek check in Firefox").
# KV_SEEK_CHECK_BUILD names the build folder (default build/linux-release; a
# Windows build's driver runs under Wine);
# KV_SEEK_CHECK_TIMEOUT bounds the whole check in seconds (default 2700: on a
# two-core machine with empty caches a passing run took 26 minutes).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${KV_SEEK_CHECK_BUILD:-$repo/build/linux-release}"
limit="${KV_SEEK_CHECK_TIMEOUT:-2700}"

# The whole check runs under one time-out, the browser and the driver with it
# (timeout signals its whole process group).
if [[ -z ${KV_SEEK_CHECK_BOUNDED:-} ]]; then
  status=0
  KV_SEEK_CHECK_BOUNDED=1 timeout -k 30 "$limit" bash "${BASH_SOURCE[0]}" "$@" || status=$?
  if ((status == 124 || status == 137)); then
    echo "seek check: stopped after $limit s (KV_SEEK_CHECK_TIMEOUT) before it finished; it counts as failed" >&2
  fi
  exit "$status"
fi

cd "$here"
source ./setup.sh

# The driver reuses the objects of a build folder: the release build of
# scripts/run.sh by default (made with its preset when missing), the Windows
# build in scripts/test.sh.
if [[ ! -f $build/CMakeCache.txt && $build == "$repo/build/linux-release" ]]; then
  (cd "$repo" && cmake --preset linux-release >/dev/null)
fi
if ! grep -q '^KELVORANT_BUILD_SEEK_CHECK:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -S "$repo" -B "$build" -DKELVORANT_BUILD_SEEK_CHECK=ON >/dev/null
fi
cmake --build "$build" --target kelvorant_seek_check -j "${KV_JOBS:-3}" >/dev/null

driver="$build/tools/seek-check/kelvorant_seek_check"
if [[ -f $driver.exe ]]; then
  # A Windows build's driver (scripts/test.sh) runs under Wine, in the prefix
  # of the Windows tests; the check starts it as a program of its own.
  export WINEPREFIX="${WINEPREFIX:-$repo/build/wineprefix}" WINEDEBUG="${WINEDEBUG:--all}"
  wrapper="$(mktemp -d)"
  trap 'rm -rf "$wrapper"' EXIT
  printf '#!/bin/sh\nexec %q %q "$@"\n' "$("$repo/scripts/wine-path.sh")" "$driver.exe" >"$wrapper/driver"
  chmod +x "$wrapper/driver"
  driver="$wrapper/driver"
fi
filters=()
for arg in "$@"; do
  if [[ $arg == --firefox ]]; then export KV_SEEK_CHECK_BROWSER=firefox; else filters+=("$arg"); fi
done
node src/seek-check.mjs "$driver" "${filters[@]}"
