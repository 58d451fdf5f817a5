// Detection under rules documents that a download could carry: the built-in
// rules with hostile additions (tokens that each name the one before twice,
// patterns that backtrack, a pattern of 1 MB), as a pass over a large page
// with the pointer on the picture, as the replay of a recorded sample, and as
// one evaluation of the last token of a chain.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_desktop.h"
#include "capture/replay_decision.h"
#include "capture/replay_tree.h"
#include "config/apply.h"
#include "config/load.h"
#include "config/state.h"
#include "detect/detect.h"
#include "platform/files.h"
#include "rules/match.h"
#include "support/large_page.h"

namespace {

using kv::Json;

enum DocumentKind { kBuiltIn, kChainOf2000, kChainOf20, kBacktracking, kLongPattern };
constexpr int kChain2000 = 2000;
constexpr int kChain20 = 20;

Json hostile_document(int kind) {
  Json doc = kv::decrypt_and_parse_document(kv::builtin_document_bytes()).value();
  // Every stage runs: a one-shot root can be found and FindAll collects.
  doc["WebProbe"]["OneShotRootTypes"] = {"group", "pane", "document"};
  doc["WebProbe"]["FindAllTitleKeywords"] = {"*"};
  Json& tokens = doc["MatchTokens"];
  const auto chain = [&](int n) {
    tokens["Chain0"] = {{"match", {{"field", "name"}, {"op", "equals"}, {"value", "nothing here"}}}, {"score", 1}};
    for (int i = 1; i < n; ++i) {
      const std::string before = "Chain" + std::to_string(i - 1);
      tokens["Chain" + std::to_string(i)] = {
          {"match", {{"conditions", {{{"tokens", {before, before}}, {"mode", "any"}}}}}}, {"score", 1}};
    }
  };
  switch (kind) {
    case kChainOf2000:
      chain(kChain2000);
      break;
    case kChainOf20:
      chain(kChain20);
      break;
    case kBacktracking:
      for (int i = 0; i < 8; ++i) {
        const std::string key = "Bomb" + std::to_string(i);
        doc["Regex"][key] = "^(\\w+\\s?)*$" + std::string(static_cast<std::size_t>(i), 'x');
        tokens[key] = {{"match", {{"field", "full"}, {"op", "regex"}, {"regexKey", key}}}, {"score", 1}};
      }
      break;
    case kLongPattern: {
      std::string pattern = "(?i)(";
      for (int i = 0; pattern.size() < 1'000'000; ++i) pattern += (i ? "|word" : "word") + std::to_string(i);
      doc["Regex"]["Long"] = pattern + ")";
      tokens["Long"] = {{"match", {{"field", "full"}, {"op", "regex"}, {"regexKey", "Long"}}}, {"score", 1}};
      break;
    }
    default:
      break;
  }
  return doc;
}

void apply_hostile(int kind) {
  auto state = kv::STATE.lock();
  state->config = hostile_document(kind);
  kv::apply_config(*state);
}

// Argument: the DocumentKind.
void BM_PassUnderDocument(benchmark::State& state) {
  kv::bench::BenchDesktop page(kv::test::large_page(1000));
  apply_hostile(static_cast<int>(state.range(0)));
  const kv::platform::Point32 picture{kv::test::kLargePagePictureX, kv::test::kLargePagePictureY};
  int step = 0;
  for (auto _ : state) {
    page.desktop->set_cursor({picture.x + (++step % 2) * 8, picture.y});
    page.clock.advance_ms(100);
    kv::detect_tick();
  }
  state.counters["video"] = kv::STATE.lock()->video.active;
}
BENCHMARK(BM_PassUnderDocument)->DenseRange(kBuiltIn, kLongPattern)->Unit(benchmark::kMillisecond);

// The replay of a recorded sample under the same documents.
void BM_ReplayUnderDocument(benchmark::State& state) {
  kv::platform::ManualClock clock;
  kv::platform::ScopedClock clock_scope{clock};
  apply_hostile(static_cast<int>(state.range(0)));
  const auto text =
      kv::platform::read_file(std::string(KV_SAMPLES_DIR) + "/non-video-cases/recorded/aplayer-audio-seekbar.json");
  const auto sample = text ? kv::parse_sample_text(*text) : kv::Result<kv::SampleDocument>(kv::Error{text.error()});
  if (!sample) {
    state.SkipWithError("the recorded sample could not be read");
    *kv::STATE.lock() = kv::AppState{};
    return;
  }
  const kv::ReplayTree tree = kv::read_ui_tree_sample(sample.value().document);
  bool hit = false;
  for (auto _ : state) hit = kv::evaluate_sample(tree, tree.title, "chrome.exe").hit;
  state.counters["hit"] = hit;
  *kv::STATE.lock() = kv::AppState{};
}
BENCHMARK(BM_ReplayUnderDocument)->DenseRange(kBuiltIn, kLongPattern)->Unit(benchmark::kMillisecond);

// The last token of a chain on one element. Arguments: the DocumentKind and
// the chain's length.
void BM_EvalChainToken(benchmark::State& state) {
  kv::platform::ManualClock clock;
  kv::platform::ScopedClock clock_scope{clock};
  apply_hostile(static_cast<int>(state.range(0)));
  const kv::NodeTexts texts = kv::make_node_texts("c", "i", "n", "group", "", "", "");
  const std::string name = "Chain" + std::to_string(state.range(1) - 1);
  bool passed = false;
  for (auto _ : state) passed = kv::eval_token(name, texts, nullptr).passed;
  state.counters["passed"] = passed;
  *kv::STATE.lock() = kv::AppState{};
}
BENCHMARK(BM_EvalChainToken)
    ->Args({kChainOf20, kChain20})
    ->Args({kChainOf2000, kChain2000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
