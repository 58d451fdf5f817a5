#!/usr/bin/env bash
# Builds everything, then runs every test: the Windows tests under Wine on a
# virtual display, the real-browser seek check and, beside it, ctest on the
# Linux sanitizer build. Prints the Windows tests, the seek check's table, then
# ctest's output (its summary line last). Fails when any of them fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
jobs="$(nproc)"
started=$SECONDS
phase() { echo "== $1 (at $((SECONDS - started)) s) =="; }

seek_log="$(mktemp)"
linux_log="$(mktemp)"
setup_log="$(mktemp)"
background=()
# A step that fails stops what runs beside it (a time-out passes the signal
# on to the browser and the driver).
stop_background() {
  local pid
  for pid in "${background[@]}"; do
    pkill -TERM -P "$pid" 2>/dev/null || true
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -f "$seek_log" "$linux_log" "$setup_log"
}
trap stop_background EXIT

# The builds come first, one after another on every core: nothing else needs
# the processor then, so each takes what a build of its own takes (on a fresh
# two-core machine with empty caches, about 8 minutes for each of the two big
# ones). Only the seek check's npm packages and test media are fetched and made
# beside them (network and disk for the most part). Each build's time-out is
# three times what a cold two-core build takes.
(cd tools/record-pages && source ./setup.sh) >"$setup_log" 2>&1 &
setup_pid=$!
background+=("$setup_pid")
build() {
  local preset="$1"
  shift
  timeout 600 cmake --preset "$preset" "$@" >/dev/null
  timeout 1800 cmake --build --preset "$preset" -j "$jobs"
}
phase "Windows build"
build windows
phase "Linux sanitizer build (tests and the seek check's driver)"
build linux-debug
# The seek check's driver runs optimized: the sanitizer build spends fifteen
# times as long on each page. Of the release build only the driver and the
# benchmarks are needed.
phase "Seek check driver and benchmarks (release)"
timeout 600 cmake --preset linux-release -DKELVORANT_BUILD_SEEK_CHECK=ON >/dev/null
timeout 1800 cmake --build --preset linux-release --target kelvorant_seek_check kelvorant_bench -j "$jobs"
# The Windows tests' regex engine: Wine has no icu.dll, so one is built once from
# Debian's ICU source (about two minutes on two cores) and put into the Wine
# prefix only (scripts/wine-icu.sh).
phase "icu.dll for the Windows tests"
timeout 1800 bash scripts/wine-icu.sh
setup=0
wait "$setup_pid" || setup=$?
background=()
if ((setup)); then
  cat "$setup_log" >&2
  echo "The seek check's packages or media could not be made (exit $setup)." >&2
  exit 1
fi

# Then the tests. The seek check waits on its pages most of the time and runs
# at the usual priority, so its players keep their timing; ctest fills its waits
# at the lowest priority. The Windows tests run at the usual priority too: the
# window tests wait on Wine's message loop within bounds of their own. The
# checks over the whole corpus of recorded pages run once, in the optimized
# Windows binary: under the sanitizers they took three quarters of ctest's
# processor time (`ctest -L corpus` runs them on Linux).
phase "Tests"
KV_JOBS="$jobs" KV_SEEK_CHECK_BUILD="$root/build/linux-release" \
  bash tools/record-pages/seek-check.sh >"$seek_log" 2>&1 &
seek_pid=$!
background+=("$seek_pid")
nice -n 19 timeout 2700 ctest --preset linux-debug -LE corpus -j "$jobs" --timeout 900 >"$linux_log" 2>&1 &
ctest_pid=$!
background+=("$ctest_pid")

export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all
wine="$(scripts/wine-path.sh)"
echo "== Windows tests under Wine =="
windows=0
# The Windows tests run from their own folder so that relative fixture paths hold.
(cd build/windows/tests && timeout 900 xvfb-run -a "$wine" kelvorant_tests.exe --gtest_brief=1) || windows=$?
timeout 120 "$wine" build/windows/src/Kelvorant.exe --embedded-version >/dev/null || windows=$((windows ? windows : $?))

# Every benchmark once, for a few iterations (about 30 s): one that crashes,
# hangs or cannot run its subject fails the run.
echo "== Benchmarks, once each =="
bench=0
bench_log="$(timeout 600 build/linux-release/bench/kelvorant_bench --benchmark_min_time=0.001 2>&1)" || bench=$?
if ((bench)) || grep -q "ERROR OCCURRED" <<<"$bench_log"; then
  echo "$bench_log"
  echo "The benchmarks failed (exit $bench, or a benchmark reported an error); their output is above." >&2
  bench=$((bench ? bench : 1))
else
  echo "$(grep -c '^BM_' <<<"$bench_log") benchmarks ran to their end"
fi

seek_check=0
wait "$seek_pid" || seek_check=$?
linux=0
wait "$ctest_pid" || linux=$?
background=()
phase "Seek check in a real browser"
cat "$seek_log"

if ((windows)); then
  echo "The Windows tests failed (exit $windows); their output is above the seek check." >&2
fi
if ((seek_check)); then
  echo "The seek check failed (exit $seek_check); its table is above the Linux tests." >&2
fi
phase "Linux tests"
cat "$linux_log"
if ((windows || bench || seek_check || linux)); then
  exit 1
fi
