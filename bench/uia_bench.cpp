// UI Automation access layer on the in-memory desktop: a FindAll over a page of
// 2,000 elements and the snapshot-cache hit path. The "uia_calls" counter is
// the number of backend calls (UI Automation round trips on Windows) per
// operation.
#include <benchmark/benchmark.h>

#include "bench_desktop.h"
#include "uia/uia.h"

namespace {

using kv::Json;

// A page of 2,000 elements below the root: 40 groups of 49 elements, one slider each.
Json page() {
  Json groups = Json::array();
  for (int g = 0; g < 40; ++g) {
    Json kids = Json::array();
    for (int i = 0; i < 49; ++i) {
      kids.push_back({{"type", i == 7 ? "slider" : "text"},
                      {"name", "item " + std::to_string(i)},
                      {"class", "cell"},
                      {"rid", "9," + std::to_string(g) + "," + std::to_string(i)}});
    }
    groups.push_back({{"type", "group"}, {"rid", "8," + std::to_string(g)}, {"children", kids}});
  }
  return {{"tree", {{"type", "document"}, {"rid", "1"}, {"hwnd", 1}, {"children", groups}}}};
}

// The generated page with its session.
struct Session : kv::bench::BenchDesktop {
  Session() : BenchDesktop(page()) {}
};

void BM_FindAllOverPage(benchmark::State& state) {
  kv::bench::guarded(state, [&] {
    Session s;
    const auto root = kv::element_from_handle(1);
    std::size_t found = 0;
    s.desktop->reset_counters();
    for (auto _ : state) {
      auto sliders = kv::find_all_by_control_type(root, "slider");
      found = sliders ? sliders->size() : 0;
      benchmark::DoNotOptimize(sliders);
    }
    state.counters["found"] = static_cast<double>(found);
    state.counters["elements"] = static_cast<double>(s.desktop->element_count());
    state.counters["uia_calls"] = static_cast<double>(s.desktop->uia_calls()) / static_cast<double>(state.iterations());
  });
}
BENCHMARK(BM_FindAllOverPage);

// The slider of the page's first group, found by a walk below that group: a
// walk from the page's root would read more elements than its budget allows
// and find none.
kv::UiaElement first_slider() {
  const auto groups = kv::child_elements(kv::element_from_handle(1));
  if (groups.empty()) return {};
  const auto sliders = kv::walk_find_by_control_type(groups.front(), "slider", 1);
  return sliders.empty() ? kv::UiaElement() : sliders.front();
}

void BM_SnapshotCacheHit(benchmark::State& state) {
  kv::bench::guarded(state, [&] {
    Session s;
    const kv::UiaElement element = first_slider();
    if (!element) return state.SkipWithError("the walk found no slider");
    kv::node_snapshot(element);  // fills the cache
    s.desktop->reset_counters();
    for (auto _ : state) benchmark::DoNotOptimize(kv::node_match_text(element));
    state.counters["uia_calls"] = static_cast<double>(s.desktop->uia_calls()) / static_cast<double>(state.iterations());
  });
}
BENCHMARK(BM_SnapshotCacheHit);

void BM_SnapshotBuild(benchmark::State& state) {
  kv::bench::guarded(state, [&] {
    Session s;
    const kv::UiaElement element = first_slider();
    if (!element) return state.SkipWithError("the walk found no slider");
    s.desktop->reset_counters();
    for (auto _ : state) benchmark::DoNotOptimize(kv::build_node_snapshot(element));
    state.counters["uia_calls"] = static_cast<double>(s.desktop->uia_calls()) / static_cast<double>(state.iterations());
  });
}
BENCHMARK(BM_SnapshotBuild);

}  // namespace
