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

Json node(const std::string& type, const std::string& rid, Json more = Json::object()) {
  more["type"] = type;
  more["rid"] = rid;
  return more;
}
Json rect(int l, int t, int w, int h) { return {{"l", l}, {"t", t}, {"w", w}, {"h", h}}; }

// A page of 200 unrelated elements beside a player: the video, and a control
// bar with buttons, a time display, a volume slider and the seek slider.
Json page() {
  Json controls = Json::array(
      {node("button", "5,20", {{"name", "Play (k)"}, {"class", "play-button"}, {"rect", rect(110, 670, 30, 20)}}),
       node("button", "5,21", {{"name", "Mute (m)"}, {"class", "mute-button"}, {"rect", rect(150, 670, 30, 20)}}),
       node("slider", "5,22", {{"name", "Volume"}, {"class", "volume-slider"}, {"rect", rect(190, 675, 60, 10)}}),
       node("text", "5,23", {{"name", "1:23 / 10:00"}, {"rect", rect(260, 670, 80, 20)}}),
       node("button", "5,24",
            {{"name", "Full screen (f)"}, {"class", "fullscreen-button"}, {"rect", rect(1060, 670, 30, 20)}})});
  Json player = Json::array(
      {node("group", "5,10", {{"name", "video"}, {"class", "html5-main-video"}, {"rect", rect(100, 100, 1000, 540)}}),
       node("slider", "5,11",
            {{"name", "Seek slider"},
             {"class", "progress-holder"},
             {"rect", rect(100, 650, 1000, 10)},
             {"patterns", {{"RangeValue", {{"value", 83}, {"min", 0}, {"max", 600}}}}}}),
       node("group", "5,12", {{"class", "control-bar"}, {"rect", rect(100, 665, 1000, 30)}, {"children", controls}})});
  Json document_children = Json::array();
  for (int i = 0; i < 40; ++i) {
    Json items = Json::array();
    for (int k = 0; k < 4; ++k)
      items.push_back(node("text", "7," + std::to_string(i) + "," + std::to_string(k), {{"name", "comment text"}}));
    document_children.push_back(node("group", "7," + std::to_string(i), {{"children", items}}));
  }
  document_children.push_back(
      node("group", "5,1", {{"class", "video-player"}, {"rect", rect(100, 100, 1000, 600)}, {"children", player}}));
  Json document = node("document", "3",
                       {{"class", "Chrome_RenderWidgetHostHWND"},
                        {"hwnd", 0x1002},
                        {"rect", rect(0, 80, 1920, 1000)},
                        {"children", document_children}});
  Json window = node("window", "2",
                     {{"hwnd", kBrowser}, {"rect", rect(0, 0, 1920, 1080)}, {"children", Json::array({document})}});
  Json render = {{"hwnd", 0x1002}, {"class", "Chrome_RenderWidgetHostHWND"}, {"rect", rect(0, 80, 1920, 1000)}};
  return {{"cursor", {{"x", 600}, {"y", 400}}},
          {"foreground", kBrowser},
          {"windows", Json::array({{{"hwnd", kBrowser},
                                    {"class", "Chrome_WidgetWin_1"},
                                    {"title", "Video - Browser"},
                                    {"process", "chrome.exe"},
                                    {"rect", rect(0, 0, 1920, 1080)},
                                    {"children", Json::array({render})}}})},
          {"tree", node("pane", "1", {{"children", Json::array({window})}})}};
}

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
  std::unique_ptr<kv::platform::MemoryDesktop> desktop = kv::platform::MemoryDesktop::from_json(page()).value();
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
  bool notch(const char* direction) { return kv::send_control(direction, false, kBrowser, 1); }
};

void report(benchmark::State& state, Page& page, bool all_seeked) {
  state.counters["uia_calls"] =
      static_cast<double>(page.desktop->uia_calls()) / static_cast<double>(state.iterations());
  if (!all_seeked) state.SkipWithError("a notch was not seeked");
}

void BM_NotchCachedSlider(benchmark::State& state) {
  Page page;
  page.notch("forward");  // the first notch of the burst finds the slider
  page.desktop->reset_counters();
  bool all_seeked = true;
  for (auto _ : state) {
    all_seeked &= page.notch("forward");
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
    all_seeked &= page.notch("forward");
    page.desktop->clear_input_log();
  }
  report(state, page, all_seeked);
}
BENCHMARK(BM_NotchSearchedSlider)->Unit(benchmark::kMicrosecond);

}  // namespace
