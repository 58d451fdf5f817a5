#!/usr/bin/env bash
# The Linux program runs the desktop modes over the desktop file that
# KELVORANT_DESKTOP names, and refuses them without one. The program is copied
# into a scratch folder because the capture writes beside the executable.
set -uo pipefail
program="$1"
desktops="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cp "$program" "$scratch/kelvorant"
cd "$scratch" || exit 1
export APPDATA="$scratch/appdata" KELVORANT_DEBUG_457085=1
unset KELVORANT_DESKTOP

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

out="$(KELVORANT_DESKTOP="$desktops/player.json" ./kelvorant --bench-detect 0.5 2>&1)"
[[ $? == 0 && "$out" =~ bench-detect:\ calls=[1-9][0-9]*\ avg= ]] || fail "bench-detect over a player: $out"

out="$(./kelvorant --bench-detect 0.5 2>&1)"
[[ $? == 2 ]] || fail "bench-detect without a desktop should exit with 2: $out"

out="$(KELVORANT_DESKTOP="$scratch/missing.json" ./kelvorant --bench-detect 0.5 2>&1)"
[[ $? == 2 ]] || fail "bench-detect over a missing desktop file should exit with 2: $out"

out="$(KELVORANT_DESKTOP="$desktops/player.json" ./kelvorant --dump-once --dump-delay 0 2>&1)"
sample="$(ls sites/*.json 2>/dev/null | head -n 1)"
if [[ $? != 0 || -z "$sample" ]]; then
  fail "dump-once wrote no sample: $out"
elif ! grep -q '"process": "clipplayer.exe"' "$sample"; then
  fail "dump-once sample is not of the player under the pointer: $sample"
fi

out="$(KELVORANT_DESKTOP="$desktops/chromium.json" ./kelvorant --dump-browsers 2>&1)"
[[ "$out" == *"found 1 Chrome_WidgetWin_1 top-level window(s)"* ]] || fail "dump-browsers: $out"

exit "$failures"
