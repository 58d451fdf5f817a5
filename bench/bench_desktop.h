// The in-memory desktop a benchmark runs over: a manual clock, the desktop
// installed as every desktop seam, and a UI Automation session started on it.
// What the run cached (sessions, window utilities, detection, the shared
// state) is forgotten when it ends, so that benchmarks do not see each other.
#pragma once

#include <benchmark/benchmark.h>

#include <exception>
#include <memory>

#include "config/state.h"
#include "detect/detect.h"
#include "detect/forget_detection.h"
#include "platform/memory/manual_clock.h"
#include "platform/memory/memory_desktop.h"
#include "uia/uia.h"
#include "uia/winutil.h"

namespace kv::bench {

// Runs a benchmark's body: a failure (a fixture that cannot be read, a walk
// that found nothing) ends this benchmark with its reason, not the whole run.
template <class Body>
void guarded(benchmark::State& state, Body&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

struct BenchDesktop {
  platform::ManualClock clock;
  platform::ScopedClock clock_scope{clock};
  std::unique_ptr<platform::MemoryDesktop> desktop;
  platform::ScopedDesktop desktop_scope;

  explicit BenchDesktop(const Json& doc)
      : desktop(platform::MemoryDesktop::from_json(doc).value()), desktop_scope(*desktop) {
    forget();
    uia_init();
    load_uia_timing();
  }
  ~BenchDesktop() {
    *STATE.lock() = AppState{};
    forget();
  }
  BenchDesktop(const BenchDesktop&) = delete;
  BenchDesktop& operator=(const BenchDesktop&) = delete;

 private:
  static void forget() {
    uia_reset_for_tests();
    winutil_reset_for_tests();
    detect_reset_for_tests();
  }
};

}  // namespace kv::bench
