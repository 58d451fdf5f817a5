// Detection under rules documents that a download could carry: the built-in
// rules with hostile additions (tokens that each name the one before twice,
// patterns that backtrack, a pattern of 1 MB, 125 patterns that backtrack on
// the picture's name of 5,000 bytes), as a pass over a large page with the
// pointer on the picture, as the replay of a recorded sample, and as one
// evaluation of the last token of a chain.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

enum DocumentKind { kBuiltIn, kChainOf2000, kChainOf20, kBacktracking, kLongPattern, kBacktrackingOnLongTexts };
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
    case kBacktrackingOnLongTexts: {
      const bool long_texts = kind == kBacktrackingOnLongTexts;
      for (int i = 0; i < (long_texts ? 125 : 8); ++i) {
        const std::string key = "Bomb" + std::to_string(i);
        // On long texts each differs by its anchors, which name no word that
        // rules a text out before a search.
        doc["Regex"][key] = "^(\\w+\\s?)*" + std::string(static_cast<std::size_t>(long_texts ? i + 1 : 1), '$') +
                            std::string(static_cast<std::size_t>(long_texts ? 0 : i), 'x');
        tokens[key] = {{"match", {{"field", long_texts ? "name" : "full"}, {"op", "regex"}, {"regexKey", key}}},
                       {"score", 1}};
      }
      break;
    }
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

// The page the pass runs over: the large page, its picture named by 5,000
// bytes of which the first 30 take a backtracking pattern to its time limit.
kv::Json page_for(int kind) {
  kv::Json page = kv::test::large_page(1000);
  if (kind == kBacktrackingOnLongTexts) {
    kv::Json& document = page["tree"]["children"][0]["children"][0]["children"][0];
    document["children"][1]["children"][0]["name"] = std::string(30, 'b') + "!" + std::string(4969, 'c');
  }
  return page;
}

// The manual clock's tick, with the system's monotonic clock: the rules'
// budget measures the time of real searches.
class SearchTimingClock final : public kv::platform::Clock {
 public:
  explicit SearchTimingClock(kv::platform::Clock& tick) : tick_(tick) {}
  std::uint32_t tick_ms() override { return tick_.tick_ms(); }
  std::uint64_t monotonic_us() override { return kv::platform::system_clock().monotonic_us(); }
  std::int64_t system_time_us() override { return tick_.system_time_us(); }
  void sleep_ms(std::uint32_t ms) override { tick_.sleep_ms(ms); }

 private:
  kv::platform::Clock& tick_;
};

// Argument: the DocumentKind. The pointer moves between two points of the
// picture, so every pass probes; `worst_ms` is the slowest pass, `cut` the
// passes whose rules ran out of their budget.
void BM_PassUnderDocument(benchmark::State& state) {
  kv::bench::BenchDesktop page(page_for(static_cast<int>(state.range(0))));
  SearchTimingClock clock(page.clock);
  kv::platform::ScopedClock clock_scope(clock);
  apply_hostile(static_cast<int>(state.range(0)));
  const kv::platform::Point32 picture{kv::test::kLargePagePictureX, kv::test::kLargePagePictureY};
  int step = 0;
  double worst_ms = 0;
  int cut = 0;  // passes whose rules ran out of their budget
  for (auto _ : state) {
    page.desktop->set_cursor({picture.x + (++step % 2) * 8, picture.y});
    page.clock.advance_ms(100);
    const auto start = std::chrono::steady_clock::now();
    kv::detect_tick();
    cut += kv::STATE.lock()->detect_result.reason == "match-budget-spent";
    worst_ms =
        std::max(worst_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["video"] = kv::STATE.lock()->video.active;
  state.counters["worst_ms"] = worst_ms;
  state.counters["cut"] = cut;
}
BENCHMARK(BM_PassUnderDocument)->DenseRange(kBuiltIn, kBacktrackingOnLongTexts)->Unit(benchmark::kMillisecond);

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
