// The web probe over a generated page of about 2,000 elements with one video,
// under the built-in rules: a cold probe with the pointer on the picture
// (nothing cached between passes), and the same probe with its later stages
// switched off, so that the difference shows what each stage spends; the warm
// detect pass once the video is known; and, for scale, a plain walk of the page.
// Counters per pass: "uia_calls" (every backend call), "round_trips" (the
// calls that leave the process on Windows: all but cached property reads and
// condition building), and the size of the page.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_desktop.h"
#include "config/apply.h"
#include "config/load.h"
#include "config/state.h"
#include "detect/detect.h"
#include "detect/webprobe.h"
#include "uia/uia.h"
#include "uia/winutil.h"

namespace {

using kv::Json;

Json rect(int l, int t, int w, int h) { return {{"l", l}, {"t", t}, {"w", w}, {"h", h}}; }

Json node(const char* type, std::string name, std::string cls, Json r, Json children = Json::array()) {
  Json n = {{"type", type}, {"rect", std::move(r)}};
  if (!name.empty()) n["name"] = std::move(name);
  if (!cls.empty()) n["class"] = std::move(cls);
  if (!children.empty()) n["children"] = std::move(children);
  return n;
}

// A news page: a header of links, the player, 85 article sections of text and
// links, a comment list and a sidebar; about 2,000 elements in all.
Json page() {
  Json header = Json::array();
  for (int i = 0; i < 40; ++i)
    header.push_back(node("hyperlink", "Section " + std::to_string(i), "nav-link", rect(i * 40, 80, 38, 30)));
  Json player =
      node("group", "Video player", "player", rect(100, 140, 1280, 720),
           Json::array(
               {node("toolbar", "Player controls", "player__controls", rect(100, 804, 1280, 56),
                     Json::array({node("button", "Play (k)", "player__play", rect(110, 812, 40, 40)),
                                  node("slider", "Seek", "player__progress", rect(160, 824, 900, 16)),
                                  node("text", "0:05 / 3:20", "player__time", rect(1070, 820, 90, 24)),
                                  node("button", "Mute (m)", "player__mute", rect(1170, 812, 40, 40)),
                                  node("slider", "Volume", "player__volume", rect(1214, 826, 60, 12)),
                                  node("button", "Settings", "player__settings", rect(1280, 812, 40, 40)),
                                  node("button", "Full screen (f)", "player__fullscreen", rect(1330, 812, 40, 40))})),
                node("group", "", "player__overlay", rect(100, 140, 1280, 660)),
                node("group", "", "player__media", rect(100, 140, 1280, 720))}));
  Json article = Json::array();
  for (int s = 0; s < 85; ++s) {
    Json section = Json::array();
    section.push_back(
        node("text", "Heading " + std::to_string(s), "article__heading", rect(100, 900 + s * 100, 800, 30)));
    for (int p = 0; p < 12; ++p)
      section.push_back(node("text", "Paragraph text " + std::to_string(p), "", rect(100, 930 + s * 100, 800, 20)));
    for (int l = 0; l < 4; ++l)
      section.push_back(
          node("hyperlink", "Related " + std::to_string(l), "article__link", rect(100, 990 + s * 100, 100, 20),
               Json::array({node("text", "Related " + std::to_string(l), "", rect(100, 990 + s * 100, 100, 20))})));
    article.push_back(node("group", "", "article__section", rect(100, 900 + s * 100, 800, 100), std::move(section)));
  }
  Json comments = Json::array();
  for (int c = 0; c < 40; ++c)
    comments.push_back(
        node("group", "", "comment", rect(1400, 140 + c * 60, 400, 60),
             Json::array({node("text", "Reader " + std::to_string(c), "", rect(1400, 140 + c * 60, 400, 20)),
                          node("text", "A comment on the story", "", rect(1400, 160 + c * 60, 400, 20)),
                          node("button", "Reply", "", rect(1400, 180 + c * 60, 60, 20))})));
  Json body = Json::array({node("group", "", "site-header", rect(0, 80, 1920, 40), header), player,
                           node("group", "", "article", rect(100, 900, 800, 8600), article),
                           node("group", "Comments", "comments", rect(1400, 140, 400, 2400), comments)});
  return {{"windows", Json::array({{{"hwnd", 256},
                                    {"title", "Harbour news - Browser"},
                                    {"process", "chrome.exe"},
                                    {"rect", rect(0, 0, 1920, 1080)}}})},
          {"foreground", 256},
          {"tree",
           {{"type", "pane"},
            {"hwnd", 1},
            {"rect", rect(0, 0, 4000, 10000)},
            {"children", Json::array({{{"type", "window"},
                                       {"name", "Harbour news - Browser"},
                                       {"hwnd", 256},
                                       {"rect", rect(0, 0, 1920, 10000)},
                                       {"children", Json::array({node("document", "Harbour news", "",
                                                                      rect(0, 80, 1920, 9900), body)})}}})}}}};
}

// The generated page with its session and the built-in rules.
struct Session : kv::bench::BenchDesktop {
  Session() : BenchDesktop(page()) {
    auto state = kv::STATE.lock();
    state->config = kv::decrypt_and_parse_document(kv::builtin_document_bytes()).value();
    kv::apply_config(*state);
  }
  void set(const char* section, const char* key, Json value) {
    auto state = kv::STATE.lock();
    state->config[section][key] = std::move(value);
  }
};

std::uint64_t round_trips(const kv::platform::MemoryDesktop& d) {
  return d.uia_calls() - d.uia_calls("read_cached") - d.uia_calls("create_condition");
}

// Arg 0: self-probe and gate only; 1: and the one-shot stage; 2: the whole probe.
void BM_WebProbeCold(benchmark::State& state) {
  Session s;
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
}
BENCHMARK(BM_WebProbeCold)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The detect passes after the one that found the video, the pointer resting
// on the picture (arg 0) or moving over it by a few pixels each pass (arg 1).
void BM_DetectPassWarmOnVideo(benchmark::State& state) {
  Session s;
  s.desktop->set_cursor({640, 400});
  s.clock.advance_ms(100);
  kv::detect_tick();
  s.desktop->reset_counters();
  int step = 0;
  for (auto _ : state) {
    if (state.range(0) == 1) s.desktop->set_cursor({640 + (++step % 2) * 8, 400});
    s.clock.advance_ms(100);  // the detect timer's period
    kv::detect_tick();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["uia_calls"] = static_cast<double>(s.desktop->uia_calls()) / n;
  state.counters["round_trips"] = static_cast<double>(round_trips(*s.desktop)) / n;
  state.counters["video"] = kv::STATE.lock()->video.active;
}
BENCHMARK(BM_DetectPassWarmOnVideo)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What a plain walk of the same page costs: every element's children, from the desktop down.
void BM_PlainWalkOfThePage(benchmark::State& state) {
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
}
BENCHMARK(BM_PlainWalkOfThePage)->Unit(benchmark::kMicrosecond);

}  // namespace
