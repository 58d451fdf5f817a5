#!/usr/bin/env bash
# The main job: builds Kelvorant.exe and the Linux kelvorant, then asks both for
# the version of the built-in rules document.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

cmake --preset linux-release >/dev/null
cmake --build --preset linux-release
cmake --preset windows >/dev/null
cmake --build --preset windows --target Kelvorant

export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all
wine="$(scripts/wine-path.sh)"
# Each answer is taken before it is printed: a substitution inside echo would
# hide the program's exit code from set -e.
linux_version="$(build/linux-release/src/kelvorant --embedded-version)"
windows_version="$("$wine" build/windows/src/Kelvorant.exe --embedded-version | tr -d '\r')"
echo "kelvorant --embedded-version: $linux_version"
echo "Kelvorant.exe --embedded-version: $windows_version"

# Replays the bundled cases (build/linux-release/src/video-cases and
# non-video-cases) with the built-in rules document and prints the group table
# of the report it writes (build/replay_report.md).
build/linux-release/src/kelvorant --replay
sed -n '/^| 分组 /,/^$/p' build/replay_report.md
