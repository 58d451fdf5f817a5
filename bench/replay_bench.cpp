// Offline replay throughput on full-size samples (1,400 descendants, the most a
// capture keeps), with the built-in rules document: reading (parse and tree)
// apart from deciding, and both together. Items per second = samples per second.
// Also one hostile sample of millions of children, read and decided: its
// bytes per second stay the same whatever its size.
#include <benchmark/benchmark.h>

#include "base/json.h"
#include "capture/replay_decision.h"
#include "capture/replay_tree.h"
#include "config/apply.h"
#include "config/load.h"
#include "config/state.h"

namespace {

using kv::Json;

void apply_builtin_rules() {
  auto document = kv::decrypt_and_parse_document(kv::builtin_document_bytes());
  auto state = kv::STATE.lock();
  state->config = document ? std::move(*document) : Json();
  // Every stage runs: a one-shot root can be found and FindAll collects.
  state->config["WebProbe"]["OneShotRootTypes"] = {"group", "pane", "document"};
  state->config["WebProbe"]["FindAllTitleKeywords"] = {"*"};
  kv::apply_config(*state);
}

Json rect(int l, int t, int w, int h) { return {{"l", l}, {"t", t}, {"w", w}, {"h", h}}; }

Json node(const char* type, int ctltype, std::string cls, std::string id, std::string name, Json r) {
  return {{"type", type},        {"ctltype", ctltype},      {"localized", type}, {"class", std::move(cls)},
          {"id", std::move(id)}, {"name", std::move(name)}, {"value", ""},       {"rect", std::move(r)}};
}

// A feed page under the pointer: the pointer rests on the page's main column,
// whose subtree holds a player with its controls and a long comment list. The
// column is named like a media player, which lets the gate pass without a
// score, so that without a seek slider every stage runs: FindFirst over all
// descendants, FindAll over 200 of them, and the ancestor walk.
std::string full_sample_text(bool with_slider) {
  int rid = 0;
  auto with_rid = [&](Json n, Json children) {
    n["rid"] = "42,7," + std::to_string(++rid);
    n["children"] = std::move(children);
    return n;
  };
  Json controls = Json::array();
  controls.push_back(with_rid(node("button", 50000, "play-button", "", "play", rect(110, 520, 40, 40)), {}));
  controls.push_back(
      with_rid(node("slider", 50015, "volume-slider", "", "volume", rect(160, 530, 80, 20)), Json::array()));
  if (with_slider)
    controls.push_back(
        with_rid(node("slider", 50015, "progress-track", "", "video position", rect(110, 500, 780, 12)), {}));
  controls.push_back(with_rid(node("text", 50020, "", "", "3:12 / 14:05", rect(250, 530, 90, 20)), {}));
  Json player = with_rid(node("group", 50026, "media-frame", "player", "", rect(100, 100, 800, 470)),
                         {with_rid(node("group", 50026, "control-row", "", "", rect(100, 490, 800, 80)), controls)});
  Json column = Json::array({player});
  int count = rid;
  for (int section = 0; count < 1400; ++section) {
    Json comments = Json::array();
    for (int i = 0; i < 68 && count + 2 < 1400; ++i, ++count)
      comments.push_back(with_rid(node(i % 4 == 0 ? "button" : "text", i % 4 == 0 ? 50000 : 50020, "comment-line", "",
                                       i % 4 == 0 ? "reply" : "a comment about the clip, number " + std::to_string(i),
                                       rect(100, 600 + section * 900 + i * 13, 700, 12)),
                                  {}));
    column.push_back(with_rid(node("list", 50008, "comment-thread", "thread-" + std::to_string(section), "comments",
                                   rect(100, 600 + section * 900, 800, 900)),
                              comments));
    ++count;
  }

  Json levels = Json::array();
  const Json chain[] = {
      node("group", 50026, "main-column", "primary", "media player", rect(100, 90, 820, 20000)),
      node("group", 50026, "page-body", "", "", rect(0, 80, 1280, 20000)),
      node("document", 50030, "", "rootwebarea", "a clip - video site", rect(0, 80, 1280, 900)),
      node("pane", 50033, "chrome_renderwidgethosthwnd", "", "", rect(0, 80, 1280, 900)),
      node("pane", 50033, "browserrootview", "", "", rect(0, 0, 1280, 980)),
      node("window", 50032, "chrome_widgetwin_1", "", "a clip - video site - browser", rect(0, 0, 1280, 980)),
      node("pane", 50033, "#32769", "", "desktop 1", rect(0, 0, 2560, 1440)),
  };
  for (std::size_t depth = 0; depth < std::size(chain); ++depth) {
    Json level_node = chain[depth];
    level_node["rid"] = "42,1," + std::to_string(depth);
    Json children = Json::array();
    for (int i = 0; i < 6; ++i) children.push_back(node("group", 50026, "sibling", "", "", rect(0, i * 40, 200, 40)));
    levels.push_back({{"depth", depth}, {"node", level_node}, {"children", children}});
  }
  const Json doc = {{"cursor", {{"x", 500}, {"y", 300}}},
                    {"pid", 4242},
                    {"window", {{"title", "A clip - Video Site - Browser"}, {"process", "chrome.exe"}, {"hwnd", 1}}},
                    {"count_levels", levels.size()},
                    {"levels", levels},
                    {"descendants", column}};
  return doc.dump(2);
}

// Arg 0: no seek slider (every stage runs, the sample misses); 1: the slider
// under the player ends the decision at FindFirst with a hit.
const std::string& sample_text(bool with_slider = false) {
  static const std::string texts[] = {full_sample_text(false), full_sample_text(true)};
  return texts[with_slider];
}

void set_counters(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes_per_sample"] = static_cast<double>(sample_text().size());
}

void BM_ReplayRead(benchmark::State& state) {
  for (auto _ : state) {
    const kv::ReplayTree tree = kv::read_ui_tree_sample(kv::parse_sample_text(sample_text()).value().document);
    benchmark::DoNotOptimize(tree.nodes.size());
  }
  set_counters(state);
}
BENCHMARK(BM_ReplayRead);

void BM_ReplayDecide(benchmark::State& state) {
  apply_builtin_rules();
  const kv::ReplayTree tree =
      kv::read_ui_tree_sample(kv::parse_sample_text(sample_text(state.range(0) != 0)).value().document);
  std::uint64_t visits = 0;
  for (auto _ : state) {
    const kv::ReplayResult result = kv::evaluate_sample(tree, tree.title, "chrome.exe");
    visits = result.record.gate_chain + result.record.ff_scan + result.record.fa_visit + result.record.aw_iter;
    benchmark::DoNotOptimize(result.hit);
  }
  set_counters(state);
  state.counters["nodes"] = static_cast<double>(tree.nodes.size());
  state.counters["visits"] = static_cast<double>(visits);
}
BENCHMARK(BM_ReplayDecide)->Arg(0)->Arg(1);

void BM_ReplayReadAndDecide(benchmark::State& state) {
  apply_builtin_rules();
  for (auto _ : state) {
    const kv::ReplayTree tree = kv::read_ui_tree_sample(kv::parse_sample_text(sample_text()).value().document);
    const kv::ReplayResult result = kv::evaluate_sample(tree, tree.title, "chrome.exe");
    benchmark::DoNotOptimize(result.hit);
  }
  set_counters(state);
}
BENCHMARK(BM_ReplayReadAndDecide);

// A level whose "children" are arg 0 small groups, 17 bytes each: 3.5
// million make a 58 MB file, below the file cap, far above what is read.
void BM_ReplayWideSample(benchmark::State& state) {
  apply_builtin_rules();
  std::string text =
      R"({"cursor": {"x": 10, "y": 10}, "window": {"title": "Wide - Browser", "process": "chrome.exe", "hwnd": 1},)"
      R"( "levels": [{"depth": 0, "node": {"type": "group", "rid": "1,0"}, "children": [)";
  for (std::int64_t i = 0; i < state.range(0); ++i) text += i ? R"(,{"type":"group"})" : R"({"type":"group"})";
  text += "]}]}";
  for (auto _ : state) {
    const kv::ReplayTree tree = kv::read_ui_tree_sample(kv::parse_sample_text(text).value().document);
    benchmark::DoNotOptimize(kv::evaluate_sample(tree, tree.title, "chrome.exe").hit);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.counters["file_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReplayWideSample)->Arg(875000)->Arg(1750000)->Arg(3500000)->Unit(benchmark::kMillisecond);

}  // namespace
