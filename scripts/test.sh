#!/usr/bin/env bash
# Builds everything, then runs every test: the Windows tests under Wine on a
# virtual display, the real-browser seek check and, beside it, ctest on the
# Linux sanitizer build. Prints the Windows tests, the seek check's table, then
# ctest's output (its summary line last). Fails when any of them fails.
#
# Bounds. A step is never bounded by the wall-clock time it took: on a slow or
# busy machine a step waits for the processor, and a time-out that fires then
# reports a fault that is not there. So each process that computes is bounded
# by the processor time it got (prlimit --cpu: a runaway compiler, test shard or
# test binary is stopped), and the whole run by one wall-clock bound under CI's
# 90 minutes (KV_TEST_DEADLINE, in seconds), which is what a hang meets. Only
# the downloads (apt, npm) keep wall-clock bounds of their own: they wait on the
# network, not on the processor.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# Wine names files in the Unix locale's character set: with none set (a fresh
# machine's root shell has none), a file name outside ASCII cannot be written.
export LC_ALL=C.UTF-8
started=$SECONDS
deadline="${KV_TEST_DEADLINE:-5100}"
phase() { echo "== $1 (at $((SECONDS - started)) s) =="; }

# The seconds left of the whole run's bound.
left() {
  local rest=$((deadline - (SECONDS - started)))
  echo $((rest > 1 ? rest : 1))
}
# Runs a command within the whole run's bound, each of its processes within
# `cpu` seconds of processor time.
bounded() {
  local cpu="$1"
  shift
  # SIGXCPU at the bound, SIGKILL ten seconds of processor time later.
  timeout -k 30 "$(left)" prlimit --cpu="$cpu:$((cpu + 10))" -- "$@"
}
# Says which bound stopped a step (exit codes of timeout, SIGXCPU and SIGKILL).
explain() {
  case "$2" in
  124 | 137) echo "$1: stopped by the whole run's bound of $deadline s (KV_TEST_DEADLINE), or killed" >&2 ;;
  152) echo "$1: a process of it spent its processor time bound" >&2 ;;
  esac
}

bash scripts/install-deps.sh
jobs="$(nproc)"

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
# the processor then. Only the seek check's npm packages and test media are
# fetched and made beside them (network and disk for the most part). One
# compiler process of a batch of sources takes at most a minute or two.
(cd tools/record-pages && source ./setup.sh) >"$setup_log" 2>&1 &
setup_pid=$!
background+=("$setup_pid")
build() {
  local preset="$1"
  shift
  bounded 600 cmake --preset "$preset" "$@" >/dev/null
  bounded 1200 cmake --build --preset "$preset" -j "$jobs" || {
    local status=$?
    explain "the $preset build" "$status"
    return "$status"
  }
}
# Everything that runs optimized comes from the Windows build, under Wine: the
# program's tests, the seek check's driver (the sanitizer build spends fifteen
# times as long on each page) and the benchmarks, whose library MinGW compiles
# from Debian's source of the one the Linux build links. The core is compiled
# twice, not three times: a third build took a quarter of a cold run.
phase "Windows build (the program, its tests, the seek check's driver, the benchmarks)"
benchmark_source="$(bounded 600 bash scripts/benchmark-source.sh)"
build windows -DKELVORANT_BUILD_SEEK_CHECK=ON -DKELVORANT_BUILD_BENCHMARKS=ON -DKELVORANT_BENCHMARK_SOURCE="$benchmark_source"
# Clang compiles it (the preset), so that the code stays standard C++ that
# GCC, MinGW and Clang all take, at no extra build.
phase "Linux sanitizer build (tests)"
build linux-debug
# The Windows tests' regex engine: Wine has no icu.dll, so one is built once from
# Debian's ICU source (about two minutes on two cores) and put into the Wine
# prefix only (scripts/wine-icu.sh).
phase "icu.dll for the Windows tests"
bounded 1200 bash scripts/wine-icu.sh
setup=0
wait "$setup_pid" || setup=$?
background=()
if ((setup)); then
  cat "$setup_log" >&2
  echo "The seek check's packages or media could not be made (exit $setup)." >&2
  exit 1
fi

# Then the tests. The seek check waits on its pages most of the time and runs
# at the usual priority, so its players keep their timing, and the Windows
# tests beside it (the window tests wait on Wine's message loop within bounds of
# their own). ctest fills their waits at the lowest priority and, once they are
# done, runs at the usual priority: a machine busy with other work at the usual
# priority would otherwise never give it the processor. The checks over the
# whole corpus of recorded pages run once, in the optimized Windows binary:
# under the sanitizers they took three quarters of ctest's processor time
# (`ctest -L corpus` runs them on Linux). Each test shard is bounded by the
# processor time it got (tests/CMakeLists.txt), not by the time it waited.
phase "Tests"
export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all
wine="$(scripts/wine-path.sh)"
KV_JOBS="$jobs" KV_SEEK_CHECK_BUILD="$root/build/windows" KV_SEEK_CHECK_TIMEOUT="$(left)" \
  bash tools/record-pages/seek-check.sh >"$seek_log" 2>&1 &
seek_pid=$!
background+=("$seek_pid")
# timeout leads a process group of its own, ctest and its tests in it: the
# group's priority is raised below.
nice -n 19 timeout -k 30 "$(left)" ctest --preset linux-debug -LE corpus -j "$jobs" >"$linux_log" 2>&1 &
ctest_pid=$!
background+=("$ctest_pid")

echo "== Windows tests under Wine =="
windows=0
# The Windows tests run from their own folder so that relative fixture paths hold.
(cd build/windows/tests && bounded 1200 xvfb-run -a "$wine" kelvorant_tests.exe --gtest_brief=1) || windows=$?
explain "the Windows tests" "$windows"
bounded 60 "$wine" build/windows/src/Kelvorant.exe --embedded-version >/dev/null || windows=$((windows ? windows : $?))

# Every benchmark once, for a few iterations (about 30 s): one that crashes,
# hangs or cannot run its subject fails the run.
echo "== Benchmarks, once each =="
bench=0
bench_log="$(bounded 300 "$wine" build/windows/bench/kelvorant_bench.exe --benchmark_min_time=0.001 2>&1)" || bench=$?
if ((bench)) || grep -q "ERROR OCCURRED" <<<"$bench_log"; then
  echo "$bench_log"
  echo "The benchmarks failed (exit $bench, or a benchmark reported an error); their output is above." >&2
  explain "the benchmarks" "$bench"
  bench=$((bench ? bench : 1))
else
  echo "$(grep -c '^BM_' <<<"$bench_log") benchmarks ran to their end"
fi

seek_check=0
wait "$seek_pid" || seek_check=$?
renice -n 0 -g "$ctest_pid" >/dev/null 2>&1 || true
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
explain "ctest" "$linux"
if ((windows || bench || seek_check || linux)); then
  exit 1
fi
