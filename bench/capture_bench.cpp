// One capture of the UI tree under the pointer on the in-memory desktop: the
// element under the pointer has 1,400 descendants (the capture's whole budget),
// five ancestors with a few children each, and an address bar for the page
// address. "uia_calls" counts backend calls per capture, "round_trips" those
// that cross to the captured program on Windows (cached property reads stay
// in this process); the sample file is written and removed each time.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "base/fsutil.h"
#include "capture/cells.h"
#include "capture/uia_dump.h"
#include "config/state.h"
#include "platform/memory/fake_system.h"
#include "platform/memory/manual_clock.h"
#include "platform/memory/memory_desktop.h"
#include "uia/winutil.h"

namespace {

using kv::Json;

// 35 groups of 39 items below the element under the pointer: 1,400 nodes.
Json page() {
  Json groups = Json::array();
  for (int g = 0; g < 35; ++g) {
    Json items = Json::array();
    for (int i = 0; i < 39; ++i) {
      items.push_back({{"type", "text"},
                       {"name", "caption " + std::to_string(i)},
                       {"class", "cell"},
                       {"rid", "9," + std::to_string(g) + "," + std::to_string(i)},
                       {"rect", {{"l", 10 * i}, {"t", 20 * g}, {"w", 10}, {"h", 20}}}});
    }
    groups.push_back({{"type", "group"}, {"rid", "8," + std::to_string(g)}, {"children", items}});
  }
  Json node = {{"type", "group"},
               {"name", "video player"},
               {"rid", "5,1"},
               {"rect", {{"l", 100}, {"t", 100}, {"w", 800}, {"h", 600}}},
               {"children", groups}};
  for (int level = 0; level < 4; ++level) {
    Json siblings = Json::array({node});
    for (int s = 0; s < 3; ++s) siblings.push_back({{"type", "button"}, {"rid", "6," + std::to_string(level * 3 + s)}});
    node = {{"type", "pane"},
            {"rid", "4," + std::to_string(level)},
            {"rect", {{"l", 0}, {"t", 0}, {"w", 1920}, {"h", 1080}}},
            {"children", siblings}};
  }
  Json address = {{"type", "edit"}, {"rid", "3,1"}, {"patterns", {{"Value", {{"value", "https://video.example/"}}}}}};
  Json window = {{"type", "window"},
                 {"rid", "2,1"},
                 {"hwnd", 4096},
                 {"rect", {{"l", 0}, {"t", 0}, {"w", 1920}, {"h", 1080}}},
                 {"children", Json::array({address, node})}};
  return {{"cursor", {{"x", 150}, {"y", 150}}},
          {"windows", Json::array({{{"hwnd", 4096},
                                    {"title", "Bench"},
                                    {"process", "chrome.exe"},
                                    {"rect", {{"l", 0}, {"t", 0}, {"w", 1920}, {"h", 1080}}}}})},
          {"tree", {{"type", "pane"}, {"rid", "1"}, {"children", Json::array({window})}}}};
}

void BM_CaptureUnderThePointer(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kv-capture-bench";
  std::filesystem::create_directories(folder / "bin");
  kv::platform::FakeSystem system(kv::fs::path_to_utf8(folder / "bin" / "kelvorant"));
  kv::platform::ScopedSystem system_scope(system);
  kv::platform::ManualClock clock;
  kv::platform::ScopedClock clock_scope(clock);
  auto desktop = kv::platform::MemoryDesktop::from_json(page()).value();
  kv::platform::ScopedDesktop desktop_scope(*desktop);
  const auto session = kv::open_dump_session();
  std::uint64_t visited = 0;
  desktop->reset_counters();
  for (auto _ : state) {
    kv::reset_capture_cells();
    const auto path = kv::capture_ui_tree(*session);
    state.PauseTiming();
    if (path) std::filesystem::remove(kv::fs::path_from_utf8(*path));
    visited = kv::capture_cells().dump_progress.load();
    state.ResumeTiming();
  }
  state.counters["visited"] = static_cast<double>(visited);
  const auto per_capture = [&](double calls) { return calls / static_cast<double>(state.iterations()); };
  state.counters["uia_calls"] = per_capture(static_cast<double>(desktop->uia_calls()));
  // The calls that cross to the other process; cached property reads do not.
  double round_trips = 0;
  for (const char* kind :
       {"find_all", "walk_parent", "element_from_point", "element_from_handle", "read_pattern", "runtime_id"}) {
    round_trips += static_cast<double>(desktop->uia_calls(kind));
  }
  state.counters["round_trips"] = per_capture(round_trips);
  kv::winutil_reset_for_tests();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CaptureUnderThePointer)->Unit(benchmark::kMillisecond);

}  // namespace
