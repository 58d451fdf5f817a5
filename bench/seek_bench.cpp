// One wheel notch from send_control to the click on the seek slider, on an
// in-memory browser page under the built-in rules document: the cached path
// (the slider found by an earlier notch of the burst) and the cold path (the
// slider searched). The "uia_calls" counter is the number of UI Automation
// backend calls per notch.
#include <benchmark/benchmark.h>

#include "config/apply.h"
#include "config/load.h"
#include "config/state.h"
#include "detect/routing.h"
#include "platform/clock.h"
#include "platform/memory/memory_desktop.h"
#include "seek/seek.h"
#include "support/player_page.h"
#include "uia/uia.h"
#include "uia/winutil.h"

namespace {

using kv::Json;

constexpr std::uint64_t kBrowser = 0x1000;

// Time stands still: the posted clicks' waits cost nothing and every notch
// falls within the lifetimes of the detection and of the seek cache.
class FrozenClock final : public kv::platform::Clock {
 public:
  std::uint32_t tick_ms() override { return 50'000; }
  std::int64_t system_time_us() override { return 1'765'500'000'000'000; }
  void sleep_ms(std::uint32_t) override {}
};

kv::UiaElement find(const std::string& rid) {
  const auto all = kv::find_all(kv::element_from_handle(kBrowser), kv::UiaCondition::truth(), kv::TreeScope::subtree);
  for (const auto& e : all.value_or(std::vector<kv::UiaElement>{}))
    if (kv::runtime_id_key(e) == rid) return e;
  return {};
}

// The page, the built-in rules and a detection hit on the video whose control
// profile hands the notch to the slider engine.
struct Page {
  FrozenClock clock;
  std::unique_ptr<kv::platform::MemoryDesktop> desktop =
      kv::platform::MemoryDesktop::from_json(kv::test::player_page()).value();
  kv::platform::ScopedDesktop desktop_scope{*desktop};
  Page() {
    kv::platform::install_clock(&clock);
    kv::uia_reset_for_tests();
    kv::winutil_reset_for_tests();
    kv::uia_init();
    {
      auto state = kv::STATE.lock();
      auto document = kv::decrypt_and_parse_document(kv::builtin_document_bytes());
      state->config = document ? std::move(*document) : Json();
      kv::apply_config(*state);
    }
    kv::load_uia_timing();
    kv::DetectContext hit;
    hit.hit = true;
    hit.hit_tick = clock.tick_ms();
    hit.root = kBrowser;
    hit.x = 600;
    hit.y = 400;
    hit.process_name = "chrome.exe";
    hit.mouse_element = hit.video_hit_node = hit.video_node = find("5,10");
    hit.control_profile = {{"specialSeekAction", "progress-click-relative"}};
    hit.control_rule = "html5-generic";
    {
      auto state = kv::STATE.lock();
      state->current_video_context = hit;
      state->video.active = true;
      state->video.target_window = kBrowser;
    }
    kv::window_title_changed(kBrowser);
  }
  ~Page() {
    *kv::STATE.lock() = kv::AppState{};
    kv::uia_reset_for_tests();
    kv::platform::install_clock(nullptr);
  }
  // Forward and backward by turns: playback stays near where it started
  // however many notches a run takes.
  bool notch() { return kv::send_control((forward = !forward) ? "forward" : "backward", false, kBrowser, 1); }
  bool forward = false;
};

void report(benchmark::State& state, Page& page, bool all_seeked) {
  state.counters["uia_calls"] =
      static_cast<double>(page.desktop->uia_calls()) / static_cast<double>(state.iterations());
  if (!all_seeked) state.SkipWithError("a notch was not seeked");
}

void BM_NotchCachedSlider(benchmark::State& state) {
  Page page;
  page.notch();  // the first notch of the burst finds the slider
  page.desktop->reset_counters();
  bool all_seeked = true;
  for (auto _ : state) {
    all_seeked &= page.notch();
    page.desktop->clear_input_log();
  }
  report(state, page, all_seeked);
}
BENCHMARK(BM_NotchCachedSlider)->Unit(benchmark::kMicrosecond);

void BM_NotchSearchedSlider(benchmark::State& state) {
  Page page;
  page.desktop->reset_counters();
  bool all_seeked = true;
  for (auto _ : state) {
    kv::STATE.lock()->seek.cache.clear();
    all_seeked &= page.notch();
    page.desktop->clear_input_log();
  }
  report(state, page, all_seeked);
}
BENCHMARK(BM_NotchSearchedSlider)->Unit(benchmark::kMicrosecond);

}  // namespace
