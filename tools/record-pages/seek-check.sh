#!/usr/bin/env bash
# The real-browser seek check: builds the seek driver, then replays its input
# for one notch each way on every recorded video page in headless Chromium and
# prints the table of results. Fails when a notch does not seek.
#   bash tools/record-pages/seek-check.sh [name-filter...]
# KV_SEEK_CHECK_BUILD names the build folder (default build/seek-check).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${KV_SEEK_CHECK_BUILD:-$repo/build/seek-check}"
cd "$here"
source ./setup.sh

# A build folder of its own gets a release build without tests; an existing
# one (the test build) only gains the driver, which reuses its objects.
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVORANT_BUILD_TESTS=OFF \
    -DKELVORANT_BUILD_SEEK_CHECK=ON >/dev/null
else
  cmake -S "$repo" -B "$build" -DKELVORANT_BUILD_SEEK_CHECK=ON >/dev/null
fi
cmake --build "$build" --target kelvorant_seek_check -j "${KV_JOBS:-3}" >/dev/null

exec node src/seek-check.mjs "$build/tools/seek-check/kelvorant_seek_check" "$@"
