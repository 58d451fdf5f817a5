// One detect pass over the fixture desktops of the detection tests. The
// counters are the UI Automation backend calls per pass ("uia_calls") and,
// among them, the ones that are not cached-property reads ("round_trips": on
// Windows a cached read stays in this process, the others go to the program
// that owns the window).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_desktop.h"
#include "config/apply.h"
#include "config/state.h"
#include "detect/detect.h"
#include "detect/player.h"
#include "platform/files.h"
#include "platform/memory/manual_clock.h"
#include "platform/memory/memory_desktop.h"
#include "uia/uia.h"
#include "uia/winutil.h"

namespace {

std::string fixture(const std::string& name) { return std::string(KV_FIXTURES_DIR) + "/desktops/" + name; }

struct Session {
  kv::platform::ManualClock clock;
  kv::platform::ScopedClock clock_scope{clock};
  std::unique_ptr<kv::platform::MemoryDesktop> desktop;
  std::unique_ptr<kv::platform::ScopedDesktop> desktop_scope;

  explicit Session(const std::string& desktop_file) {
    desktop = kv::platform::MemoryDesktop::from_file(fixture(desktop_file)).value();
    desktop_scope = std::make_unique<kv::platform::ScopedDesktop>(*desktop);
    kv::uia_reset_for_tests();
    kv::winutil_reset_for_tests();
    kv::detect_reset_for_tests();
    {
      auto state = kv::STATE.lock();
      *state = kv::AppState{};
      state->config = kv::Json::parse(kv::platform::read_file(fixture("detect_rules.json")).value());
      kv::apply_config(*state);
    }
    kv::uia_init();
    kv::load_uia_timing();
  }
  ~Session() {
    *kv::STATE.lock() = kv::AppState{};
    kv::uia_reset_for_tests();
    kv::winutil_reset_for_tests();
    kv::detect_reset_for_tests();
  }
  void pass_at(std::int32_t x, std::int32_t y) {
    clock.advance_ms(100);  // the detect timer's period
    desktop->set_cursor({x, y});
    kv::detect_tick();
  }
  void report(benchmark::State& state) const {
    const double n = static_cast<double>(state.iterations());
    const double all = static_cast<double>(desktop->uia_calls());
    state.counters["uia_calls"] = all / n;
    state.counters["round_trips"] = (all - static_cast<double>(desktop->uia_calls("read_cached"))) / n;
  }
};

// (a) The video was found by the pass before; the pointer rests on it.
void BM_DetectPassAtRestOnVideo(benchmark::State& state, int x, int y) {
  kv::bench::guarded(state, [&] {
    Session s("player.json");
    s.pass_at(x, y);
    s.desktop->reset_counters();
    for (auto _ : state) s.pass_at(x, y);
    s.report(state);
  });
}
// On the picture, a child window of the player; on its control bar, drawn by the player's own window.
BENCHMARK_CAPTURE(BM_DetectPassAtRestOnVideo, video_child_window, 500, 400);
BENCHMARK_CAPTURE(BM_DetectPassAtRestOnVideo, player_window_itself, 600, 750);

// (b) The same with the pointer moving over the video.
void BM_DetectPassMovingOverVideo(benchmark::State& state) {
  kv::bench::guarded(state, [&] {
    Session s("player.json");
    s.pass_at(500, 400);
    s.desktop->reset_counters();
    int step = 0;
    for (auto _ : state) s.pass_at(500 + (++step % 2) * 8, 400);
    s.report(state);
  });
}
BENCHMARK(BM_DetectPassMovingOverVideo);

// (c) and (d): the first pass over a window, with every cache empty.
void BM_DetectColdPass(benchmark::State& state, const char* desktop_file, int x, int y) {
  kv::bench::guarded(state, [&] {
    Session s(desktop_file);
    s.desktop->reset_counters();
    for (auto _ : state) {
      state.PauseTiming();
      kv::test::forget_detection();
      state.ResumeTiming();
      s.pass_at(x, y);
    }
    s.report(state);
  });
}
BENCHMARK_CAPTURE(BM_DetectColdPass, desktop_player, "player.json", 500, 400);
BENCHMARK_CAPTURE(BM_DetectColdPass, unknown_window, "unknown.json", 600, 300);

}  // namespace
