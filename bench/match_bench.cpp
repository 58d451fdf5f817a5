// Rules and scoring with the built-in rules document: the keyword-list test on
// typical element texts, one gate walk (gate tokens scored on every level)
// over a 30-level ancestor chain, live on the in-memory desktop and over the
// same chain as recorded levels, and the scoring of the controls a one-shot
// FindAll collects on a news page, per element (counter "per_element"). Also the two hostile token
// documents: one evaluation of a token that lists itself many times, and the
// apply of tokens that all list each other.
#include <benchmark/benchmark.h>

#include "bench_desktop.h"
#include "support/news_page.h"
#include "config/apply.h"
#include "config/detect_context.h"
#include "config/load.h"
#include "config/state.h"
#include "rules/match.h"
#include "rules/score.h"
#include "uia/uia.h"

namespace {

using kv::Json;

void apply_builtin_rules() {
  auto document = kv::decrypt_and_parse_document(kv::builtin_document_bytes());
  auto state = kv::STATE.lock();
  state->config = document ? std::move(*document) : Json();
  // Every level of the chain is walked.
  state->config["GateScore"]["FallbackParentLevels"] = 29;
  kv::apply_config(*state);
}

constexpr int kLevels = 30;

// P0 a custom widget, then 29 nested groups of page layout that no gate token takes.
Json chain_tree() {
  Json node = {{"type", "custom"}, {"rid", "5,0"}, {"class", "icon-button"}, {"name", "share"}};
  for (int i = 1; i < kLevels; ++i) {
    node = {{"type", i % 5 == 0 ? "pane" : "group"},
            {"rid", "5," + std::to_string(i)},
            {"class", "layout-row col-" + std::to_string(i)},
            {"id", i % 3 == 0 ? "section" + std::to_string(i) : ""},
            {"children", Json::array({node})}};
  }
  node["hwnd"] = 1;
  return {{"tree", node}};
}

// The chain of groups with its session and the built-in rules.
struct Session : kv::bench::BenchDesktop {
  Session() : BenchDesktop(chain_tree()) { apply_builtin_rules(); }
  kv::UiaElement deepest() {
    kv::UiaElement e = kv::element_from_handle(1);
    for (auto kids = kv::child_elements(e); !kids.empty(); kids = kv::child_elements(e)) e = kids.front();
    return e;
  }
};

void BM_KeywordListMatches(benchmark::State& state) {
  kv::platform::ManualClock clock;
  kv::platform::ScopedClock clock_scope{clock};
  apply_builtin_rules();
  const std::pair<const char*, const char*> cases[] = {
      {"ytp-progress-bar | progress | seek slider | slider", "VideoControlSeek"},
      {"ytp-mute-button |  | mute (m) | button", "VideoControlVolume"},
      {"vjs-play-control |  | Pause | button", "VideoControlPlayPause"},
      {"layout-row col-3 | section3 | Comments and replies for this lovely video | group", "VideoTitle"},
      {"Кнопка | ボタン | Vidéo en plein écran | button", "VideoControlOther"},
  };
  std::size_t hits = 0;
  for (auto _ : state) {
    for (const auto& [text, list] : cases) hits += kv::keyword_list_matches(text, list) ? 1 : 0;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(cases)));
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * std::size(cases));
  *kv::STATE.lock() = kv::AppState{};
}
BENCHMARK(BM_KeywordListMatches);

void BM_LiveGateWalk30Levels(benchmark::State& state) {
  Session s;
  const kv::UiaElement p0 = s.deepest();
  std::size_t walked = 0;
  s.desktop->reset_counters();
  for (auto _ : state) {
    kv::DetectContext context;
    const kv::GateResult r = kv::gate_check(context, p0, "Some page - Browser", "browser.exe");
    kv::apply_bonus_rules(context);
    walked = context.gate_levels.size();
    benchmark::DoNotOptimize(r);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["levels"] = static_cast<double>(walked);
  state.counters["uia_calls"] = static_cast<double>(s.desktop->uia_calls()) / n;
  // The calls that leave the process on Windows: all but cached property reads.
  state.counters["round_trips"] = static_cast<double>(s.desktop->uia_calls() - s.desktop->uia_calls("read_cached")) / n;
}
BENCHMARK(BM_LiveGateWalk30Levels);

void BM_RecordedGateWalk30Levels(benchmark::State& state) {
  kv::platform::ManualClock clock;
  kv::platform::ScopedClock clock_scope{clock};
  apply_builtin_rules();
  std::vector<kv::LevelSnapshot> levels;
  levels.push_back({"5,0", "icon-button", "", "share", "custom", "", "", std::nullopt});
  for (int i = 1; i < kLevels; ++i)
    levels.push_back({"5," + std::to_string(i), "layout-row col-" + std::to_string(i),
                      i % 3 == 0 ? "section" + std::to_string(i) : "", "", i % 5 == 0 ? "pane" : "group", "", "",
                      std::nullopt});
  std::size_t walked = 0;
  for (auto _ : state) {
    kv::ReplayScoringRecord record;
    const kv::GateResult r = kv::gate_check_levels(record, levels, "Some page - Browser", "browser.exe");
    walked = record.gate_levels.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["levels"] = static_cast<double>(walked);
  *kv::STATE.lock() = kv::AppState{};
}
BENCHMARK(BM_RecordedGateWalk30Levels);

// Each slider, button and group of a news page scored with the tokens of its
// type, as the FindAll phase scores them, into one context per page: the time
// per element (items per second are elements). Their texts are read once,
// before the clock runs.
void BM_ScoreElement(benchmark::State& state) {
  kv::bench::BenchDesktop page(kv::test::news_page());
  apply_builtin_rules();
  std::vector<kv::UiaElement> elements;
  for (const char* type : {"slider", "button", "group"})
    for (kv::UiaElement& e :
         kv::find_all_by_control_type(kv::element_from_handle(1), type).value_or(std::vector<kv::UiaElement>{}))
      elements.push_back(std::move(e));
  const kv::ElementReadScope reads;
  for (const kv::UiaElement& e : elements) kv::node_properties(e);
  double score = 0;
  for (auto _ : state) {
    kv::DetectContext context;
    for (const kv::UiaElement& e : elements)
      kv::score_element_type_bucket(context, e, -1, "Harbour news - Browser", "chrome.exe");
    score = context.video_score;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(elements.size()));
  // Seconds per scored element, the figure the goal is set in.
  state.counters["per_element"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(elements.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["elements"] = static_cast<double>(elements.size());
  state.counters["score"] = score;
}
BENCHMARK(BM_ScoreElement)->Unit(benchmark::kMillisecond);

// A token listing itself `fan` times under mode "any": nothing ever hits, so a
// plain evaluation would visit fan^8 references.
void BM_EvalSelfListingToken(benchmark::State& state) {
  kv::platform::ManualClock clock;
  kv::platform::ScopedClock clock_scope{clock};
  const Json fan(static_cast<std::size_t>(state.range(0)), "Fan");
  {
    auto locked = kv::STATE.lock();
    locked->config = {{"MatchTokens", {{"Fan", {{"conditions", {{{"tokens", fan}, {"mode", "any"}}}}}}}}};
    kv::apply_config(*locked);
  }
  const kv::NodeTexts texts = kv::make_node_texts("c", "i", "n", "button", "", "", "");
  std::size_t detail = 0;
  for (auto _ : state) detail = kv::eval_token_refs({{"tokens", {"Fan"}}}, texts, nullptr).detail.size();
  state.counters["detail_bytes"] = static_cast<double>(detail);
  *kv::STATE.lock() = kv::AppState{};
}
BENCHMARK(BM_EvalSelfListingToken)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);

// N tokens whose rules each list all N (with a type of their own when typed).
void BM_ApplyMutualTokens(benchmark::State& state) {
  kv::platform::ManualClock clock;
  kv::platform::ScopedClock clock_scope{clock};
  const bool typed = state.range(1) != 0;
  Json names = Json::array();
  for (int i = 0; i < state.range(0); ++i) names.push_back("Token" + std::to_string(i));
  Json tokens = Json::object();
  for (const Json& name : names) {
    Json match = {{"tokens", names}};
    if (typed) match = {{"mode", "any"}, {"conditions", {match, {{"field", "type"}, {"value", name}}}}};
    tokens[name.get<std::string>()] = {{"match", match}};
  }
  kv::AppState applied;
  applied.config = {{"MatchTokens", tokens}};
  state.counters["document_bytes"] = static_cast<double>(applied.config.dump().size());
  for (auto _ : state) kv::apply_config(applied);
}
BENCHMARK(BM_ApplyMutualTokens)->Args({80, 0})->Args({80, 1})->Unit(benchmark::kMillisecond);

}  // namespace
