// The web probe over a generated page of about 2,000 elements with one video,
// under the built-in rules: a cold probe with the pointer on the picture
// (nothing cached between passes), and the same probe with its later stages
// switched off, so that the difference shows what each stage spends, or on
// the page without its seek slider; the warm detect passes once the video is
// known, there and on pages of 1,000 and 50,000 elements whose player has no
// seek slider; the passes beside a player on a large recorded page, resting,
// moving and cold, at three places and over a grid of places; the passes
// with the pointer resting beside a player; and, for scale, a plain walk of
// the page.
// Counters per pass: "uia_calls" (every backend call), "round_trips" (the
// calls that leave the process on Windows: all but cached property reads and
// condition building), and the size of the page.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "bench_desktop.h"
#include "detect/live_page.h"
#include "detect/page_grid.h"
#include "support/large_page.h"
#include "support/news_page.h"
#include "config/apply.h"
#include "config/load.h"
#include "config/state.h"
#include "detect/detect.h"
#include "detect/webprobe.h"
#include "platform/files.h"
#include "uia/uia.h"
#include "uia/winutil.h"

namespace {

// The page without the player's seek slider: the probe's FindFirst finds
// nothing, so its FindAll phase runs.
kv::Json without_seek_slider(kv::Json node) {
  if (kv::Json* children = node.contains("children") ? &node["children"] : nullptr) {
    kv::Json kept = kv::Json::array();
    for (kv::Json& child : *children)
      if (child.value("type", "") != "slider" || child.value("name", "") != "Seek")
        kept.push_back(without_seek_slider(std::move(child)));
    *children = std::move(kept);
  }
  return node;
}

// A generated page with its session and the built-in rules.
struct Session : kv::bench::BenchDesktop {
  explicit Session(const kv::Json& page = kv::test::news_page()) : BenchDesktop(page) {
    auto state = kv::STATE.lock();
    state->config = kv::decrypt_and_parse_document(kv::builtin_document_bytes()).value();
    kv::apply_config(*state);
  }
  void set(const char* section, const char* key, kv::Json value) {
    auto state = kv::STATE.lock();
    state->config[section][key] = std::move(value);
  }
};

std::uint64_t round_trips(const kv::platform::MemoryDesktop& d) {
  return d.uia_calls() - d.uia_calls("read_cached") - d.uia_calls("create_condition");
}

// Calls and round trips per pass, whether the pass found a video, and the page's size.
void count_passes(benchmark::State& state, const kv::platform::MemoryDesktop& d) {
  const auto n = static_cast<double>(state.iterations());
  state.counters["uia_calls"] = static_cast<double>(d.uia_calls()) / n;
  state.counters["round_trips"] = static_cast<double>(round_trips(d)) / n;
  state.counters["video"] = kv::STATE.lock()->video.active;
  state.counters["elements"] = static_cast<double>(d.element_count());
}

// Arg 0: self-probe and gate only; 1: and the one-shot stage; 2: the whole
// probe; 3: the whole probe on the page without the seek slider.
void BM_WebProbeCold(benchmark::State& state) {
  kv::bench::guarded(state, [&] {
    kv::Json page = kv::test::news_page();
    if (state.range(0) == 3) page["tree"] = without_seek_slider(page["tree"]);
    Session s(page);
    if (state.range(0) < 1) {
      s.set("WebProbe", "EnableOneShotFindFirst", false);
      s.set("WebProbe", "EnableOneShotFindAll", false);
    }
    if (state.range(0) < 2) s.set("WebProbe", "EnableAncestorDetect", false);
    const kv::platform::Point32 picture{640, 400};
    s.desktop->set_cursor(picture);
    bool hit = false;
    std::uint64_t calls = 0, trips = 0;
    for (auto _ : state) {
      state.PauseTiming();
      kv::reset_node_snapshot_cache(*kv::STATE.lock());
      kv::DetectContext ctx;
      ctx.process_name = "chrome.exe";
      ctx.root = 256;
      s.desktop->reset_counters();
      ctx.mouse_element = kv::element_from_point(picture.x, picture.y);
      state.ResumeTiming();
      hit = kv::run_web_probe(ctx.mouse_element, ctx).hit;
      calls += s.desktop->uia_calls();
      trips += round_trips(*s.desktop);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["uia_calls"] = static_cast<double>(calls) / n;
    state.counters["round_trips"] = static_cast<double>(trips) / n;
    state.counters["hit"] = hit;
    state.counters["elements"] = static_cast<double>(s.desktop->element_count());
  });
}
BENCHMARK(BM_WebProbeCold)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The detect passes after the one that found the video, the pointer resting
// on the picture or, with `moving`, moving over it by a few pixels each pass.
void warm_passes(benchmark::State& state, Session& s, kv::platform::Point32 picture, bool moving) {
  s.desktop->set_cursor(picture);
  s.clock.advance_ms(100);
  kv::detect_tick();
  s.desktop->reset_counters();
  int step = 0;
  for (auto _ : state) {
    if (moving) s.desktop->set_cursor({picture.x + (++step % 2) * 8, picture.y});
    s.clock.advance_ms(100);  // the detect timer's period
    kv::detect_tick();
  }
  count_passes(state, *s.desktop);
}

// On the news page: arg 0 resting, 1 moving.
void BM_DetectPassWarmOnVideo(benchmark::State& state) {
  kv::bench::guarded(state, [&] {
    Session s;
    warm_passes(state, s, {640, 400}, state.range(0) == 1);
  });
}
BENCHMARK(BM_DetectPassWarmOnVideo)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// On a page of arg 0 elements whose player has no seek slider, resting (arg 1
// = 0) or moving (arg 1 = 1, every pass probes the page): what a pass costs
// must not grow with the page.
void BM_DetectPassWarmOnLargePage(benchmark::State& state) {
  kv::bench::guarded(state, [&] {
    Session s(kv::test::large_page(static_cast<std::size_t>(state.range(0))));
    warm_passes(state, s, {kv::test::kLargePagePictureX, kv::test::kLargePagePictureY}, state.range(1) == 1);
  });
}
BENCHMARK(BM_DetectPassWarmOnLargePage)
    ->Args({1000, 0})
    ->Args({50000, 0})
    ->Args({1000, 1})
    ->Args({50000, 1})
    ->Unit(benchmark::kMicrosecond);

// A large recorded page beside a player: a stream's watch page after 400
// comments (live_page). Arg 0 is the place: 0 in the player's column right
// of the player, 1 on the page between its columns (both misses), 2 on the
// picture (a hit); arg 1 the passes: 0 resting (the measure of the ancestors
// once a second included), 1 moving 8 px a pass, 2 cold (each pass the first
// on the page, with nothing of the one before).
void BM_DetectPassBesideVideoOnLargePage(benchmark::State& state) {
  kv::bench::guarded(state, [&] {
    const std::optional<kv::Json> page = kv::test::live_page(400);
    if (!page) {
      state.SkipWithError("the recorded page cannot be read");
      return;
    }
    Session s(*page);
    // Made once for the session, not per pass.
    kv::full_cache_request();
    kv::walk_cache_request();
    kv::raw_view_walker();
    constexpr kv::platform::Point32 kPlaces[] = {{kv::test::kLivePageBesideX, kv::test::kLivePageBesideY},
                                                 {kv::test::kLivePageMarginX, kv::test::kLivePageMarginY},
                                                 {kv::test::kLivePagePictureX, kv::test::kLivePagePictureY}};
    const kv::platform::Point32 at = kPlaces[state.range(0)];
    const bool moving = state.range(1) == 1;
    const bool cold = state.range(1) == 2;
    s.desktop->set_cursor(at);
    s.clock.advance_ms(100);
    kv::detect_tick();
    s.desktop->reset_counters();
    int step = 0;
    for (auto _ : state) {
      if (cold) {
        state.PauseTiming();
        kv::test::forget_detection();
        state.ResumeTiming();
      }
      if (moving) s.desktop->set_cursor({at.x + (++step % 2) * 8, at.y});
      s.clock.advance_ms(100);  // the detect timer's period
      kv::detect_tick();
    }
    count_passes(state, *s.desktop);
  });
}
BENCHMARK(BM_DetectPassBesideVideoOnLargePage)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->ArgNames({"place", "passes"})
    ->Unit(benchmark::kMicrosecond);

// A grid of points beside the players of large pages (tests/detect/page_grid.h):
// a point every 8 px along lines across their comments, columns and margins.
// Arg 0 is the page. Per pass, at the worst point and on average: "cold" the
// first pass on the page at each point, "moving" the pointer moving 8 px a
// pass along each line, back and forth between neighbouring points and on.
void BM_DetectPassGridOnLargePage(benchmark::State& state) {
  kv::bench::guarded(state, [&] {
    std::vector<kv::test::GridPage> pages = kv::test::grid_pages();
    const auto index = static_cast<std::size_t>(state.range(0));
    if (index >= pages.size()) {
      state.SkipWithError("the recorded page cannot be read");
      return;
    }
    const kv::test::GridPage& grid = pages[index];
    state.SetLabel(grid.name);
    Session s(grid.page);
    kv::full_cache_request();
    kv::walk_cache_request();
    kv::raw_view_walker();
    kv::test::GridFigures figures;
    std::size_t points = 0;
    for (auto _ : state) {
      figures = {};
      points = 0;
      for (const kv::test::GridLine& line : grid.lines) {
        const std::vector<kv::platform::Point32> at = kv::test::grid_points(line);
        points += at.size();
        kv::test::measure_grid_line(*s.desktop, s.clock, at, kv::test::forget_detection, figures);
      }
    }
    state.counters["cold_worst"] = static_cast<double>(figures.cold.worst);
    state.counters["cold_mean"] = figures.cold.mean();
    state.counters["moving_worst"] = static_cast<double>(figures.moving.worst);
    state.counters["moving_mean"] = figures.moving.mean();
    state.counters["video_passes"] = static_cast<double>(figures.video_passes);
    state.counters["points"] = static_cast<double>(points);
    state.counters["elements"] = static_cast<double>(s.desktop->element_count());
  });
}
BENCHMARK(BM_DetectPassGridOnLargePage)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

// The pointer resting on page text beside a player, where the probe misses:
// on a comment beside the news page's player, and on the description below a
// recorded player. After the first pass a pass over the same unchanged
// element answers the miss again in a few calls; once a second (every tenth
// pass of the detect timer) the page is probed again, which the figures
// include. "first_pass" is what the probe costs.
void BM_DetectPassRestingBesideVideo(benchmark::State& state, const char* sample, int x, int y) {
  kv::bench::guarded(state, [&] {
    kv::Json page = kv::test::news_page();
    if (*sample) {
      const auto text = kv::platform::read_file(std::string(KV_SAMPLES_DIR) + "/" + sample);
      if (!text) {
        state.SkipWithError("no such sample");
        return;
      }
      page = kv::Json::parse(*text);
    }
    Session s(page);
    // Made once for the session, not per pass.
    kv::full_cache_request();
    kv::walk_cache_request();
    kv::raw_view_walker();
    s.desktop->set_cursor({x, y});
    s.clock.advance_ms(100);
    s.desktop->reset_counters();
    kv::detect_tick();
    const auto first = static_cast<double>(s.desktop->uia_calls());
    s.desktop->reset_counters();
    for (auto _ : state) {
      s.clock.advance_ms(100);  // the detect timer's period
      kv::detect_tick();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["uia_calls"] = static_cast<double>(s.desktop->uia_calls()) / n;
    state.counters["round_trips"] = static_cast<double>(round_trips(*s.desktop)) / n;
    state.counters["first_pass"] = first;
    state.counters["video"] = kv::STATE.lock()->video.active;
  });
}
BENCHMARK_CAPTURE(BM_DetectPassRestingBesideVideo, news_page_comment, "", 1450, 165)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DetectPassRestingBesideVideo, recorded_description,
                  "non-video-cases/recorded/videojs-watch-description.json", 324, 803)
    ->Unit(benchmark::kMicrosecond);

// What a plain walk of the same page costs: every element's children, from the desktop down.
void BM_PlainWalkOfThePage(benchmark::State& state) {
  kv::bench::guarded(state, [&] {
    Session s;
    std::uint64_t calls = 0;
    for (auto _ : state) {
      s.desktop->reset_counters();
      std::vector<kv::UiaElement> open = {kv::element_from_handle(1)};
      while (!open.empty()) {
        const kv::UiaElement e = std::move(open.back());
        open.pop_back();
        for (kv::UiaElement& child : kv::child_elements(e)) open.push_back(std::move(child));
      }
      calls += s.desktop->uia_calls();
    }
    state.counters["uia_calls"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
  });
}
BENCHMARK(BM_PlainWalkOfThePage)->Unit(benchmark::kMicrosecond);

}  // namespace
