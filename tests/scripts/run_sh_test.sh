#!/usr/bin/env bash
# scripts/run.sh in a scratch tree whose build steps and programs are stubs:
# the script must fail when either program fails, and succeed when both answer.
set -uo pipefail
script="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/scripts" "$scratch/bin" "$scratch/build/linux-release/src"
cp "$script" "$scratch/scripts/run.sh"
printf '#!/bin/sh\nexit 0\n' >"$scratch/scripts/install-deps.sh"
printf '#!/bin/sh\necho %s/bin/wine\n' "$scratch" >"$scratch/scripts/wine-path.sh"
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/cmake"
# The two programs answer a version and exit with the code the case asks for;
# the Linux one writes an empty replay report when asked to replay.
printf '#!/bin/sh\n[ "$1" = --replay ] && : >build/replay_report.md\necho 1.2.3\nexit "${LINUX_EXIT:-0}"\n' >"$scratch/build/linux-release/src/kelvorant"
printf '#!/bin/sh\necho 1.2.3\nexit "${WINDOWS_EXIT:-0}"\n' >"$scratch/bin/wine"
chmod +x "$scratch/scripts/"*.sh "$scratch/bin/"* "$scratch/build/linux-release/src/kelvorant"

failures=0
check() {  # expected-outcome linux-exit windows-exit
  local expected="$1" outcome=pass
  LINUX_EXIT="$2" WINDOWS_EXIT="$3" PATH="$scratch/bin:$PATH" bash "$scratch/scripts/run.sh" >/dev/null 2>&1 ||
    outcome=fail
  if [[ "$outcome" != "$expected" ]]; then
    echo "linux exit $2, windows exit $3: run.sh should $expected but did $outcome"
    failures=$((failures + 1))
  fi
}
check pass 0 0
check fail 1 0
check fail 0 3
exit "$failures"
