// Hostile pages under the built-in rules: the probe answers a verdict within a
// bounded number of UI Automation calls, and page texts cannot forge log lines.
#include <fstream>
#include <limits>
#include <sstream>

#include "config/debug.h"
#include "detect/detect_fixture.h"
#include "detect/webprobe_fixture.h"
#include "platform/memory/manual_clock.h"
#include "support/large_page.h"
#include "support/processor_clock.h"

namespace kv::test {
namespace {

Json rect(int l, int t, int w, int h) { return {{"l", l}, {"t", t}, {"w", w}, {"h", h}}; }

// A browser page whose document holds the given nodes.
Json page_with(Json children) {
  return {{"windows", Json::array({{{"hwnd", 256},
                                    {"title", "Hostile - Browser"},
                                    {"process", "chrome.exe"},
                                    {"rect", rect(0, 0, 1000, 1000)}}})},
          {"foreground", 256},
          {"tree",
           {{"type", "pane"},
            {"rid", "1"},
            {"hwnd", 1},
            {"rect", rect(0, 0, 1000, 1000)},
            {"children", Json::array({{{"type", "document"},
                                       {"id", "RootWebArea"},
                                       {"rect", rect(0, 0, 1000, 1000)},
                                       {"children", std::move(children)}}})}}}};
}

// A player with the usual controls inside a group of the given class.
Json player(const std::string& cls, Json slider_extra = Json::object()) {
  Json slider = {{"type", "slider"},
                 {"name", "Seek"},
                 {"class", "progress-bar"},
                 {"value", "0:05 / 3:20"},
                 {"rect", rect(20, 560, 900, 12)}};
  slider.update(slider_extra);
  return {{"type", "group"},
          {"class", cls},
          {"rect", rect(0, 0, 960, 600)},
          {"children", Json::array({{{"type", "button"}, {"name", "Play"}, {"rect", rect(20, 576, 20, 20)}},
                                    slider,
                                    {{"type", "button"}, {"name", "Full screen"}, {"rect", rect(900, 576, 20, 20)}},
                                    {{"type", "group"}, {"class", "surface"}, {"rect", rect(0, 0, 960, 550)}}})}};
}

class HostilePagesTest : public WebProbeTest {
 protected:
  struct Outcome {
    bool hit = false;
    std::uint64_t calls = 0;
  };
  Outcome probe_page(const Json& page, int x, int y) {
    start(page);
    apply_built_in_rules();
    DetectContext ctx = context_at(x, y);
    desktop_->reset_counters();
    const WebCheckResult result = probe(ctx);
    return {result.hit, desktop_->uia_calls()};
  }
};

TEST_F(HostilePagesTest, HugeAndDeepTreesStayWithinBudget) {
  KV_NEEDS_REGEX();
  Json buttons = Json::array();
  for (int i = 0; i < 10000; ++i)
    buttons.push_back({{"type", "button"},
                       {"name", "Item " + std::to_string(i)},
                       {"rect", rect(i % 100 * 10, i / 100 * 10, 10, 10)}});
  const Outcome wide = probe_page(
      page_with(Json::array(
          {{{"type", "group"}, {"class", "video-player"}, {"rect", rect(0, 0, 1000, 1000)}, {"children", buttons}}})),
      505, 505);
  EXPECT_FALSE(wide.hit);
  EXPECT_LT(wide.calls, 5000u);

  Json deep = player("video-player");
  for (int i = 0; i < 200; ++i)
    deep = {{"type", "group"}, {"rect", rect(0, 0, 960, 600)}, {"children", Json::array({deep})}};
  const Outcome chain = probe_page(page_with(Json::array({deep})), 400, 300);
  EXPECT_TRUE(chain.hit);  // the player at the bottom; the walks up the chain stop at their limits
  EXPECT_LT(chain.calls, 2000u);
}

// A page that says player in every class, and a player under twenty overlays,
// nested or stacked: each probe gives its verdict within a bounded number of
// calls (the FindAll's scoring budget holds the first).
TEST_F(HostilePagesTest, PlayersEverywhereAndOverlaysOnTopStayWithinBudget) {
  KV_NEEDS_REGEX();
  Json everywhere = Json::array();
  for (int i = 0; i < 2000; ++i)
    everywhere.push_back({{"type", "group"},
                          {"class", "video-player media-player player-" + std::to_string(i)},
                          {"name", "Video player"},
                          {"rect", rect(i % 40 * 25, i / 40 * 20, 25, 20)},
                          {"children", Json::array({{{"type", "button"},
                                                     {"name", "Play"},
                                                     {"class", "video-player__play"},
                                                     {"rect", rect(i % 40 * 25, i / 40 * 20, 10, 10)}}})}});
  Json nested = player("video-player");
  Json* at = &nested["children"][3];
  for (int i = 0; i < 20; ++i) {
    (*at)["children"] = Json::array({{{"type", "group"}, {"class", "overlay"}, {"rect", rect(0, 0, 960, 550)}}});
    at = &(*at)["children"][0];
  }
  Json stacked = player("video-player");
  for (int i = 0; i < 20; ++i)
    stacked["children"].push_back(
        {{"type", "group"}, {"class", "overlay-" + std::to_string(i)}, {"rect", rect(0, 0, 960, 550)}});
  struct Row {
    const char* what;
    Json page;
    int x, y;
    std::uint64_t max_calls;
  };
  const Row rows[] = {
      {"a player named in every class", page_with(everywhere), 512, 505, 500},
      // A player-shaped layer under the pointer lets the one-shot look for the player's controls.
      {"twenty nested overlays on the picture", page_with(Json::array({nested})), 400, 300, 100},
      {"twenty stacked overlays on the picture", page_with(Json::array({stacked})), 400, 300, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_LE(probe_page(row.page, row.x, row.y).calls, row.max_calls);
  }
}

// The FindAll scores sliders and buttons before groups and within a budget:
// a player whose controls come after a long menu still hits, while the
// 10,000-button page above stays cheap.
TEST_F(HostilePagesTest, PlayerAfterALongMenuStillHits) {
  KV_NEEDS_REGEX();
  for (const int menu_size : {250, 398, 399}) {
    SCOPED_TRACE(menu_size);
    // A short slider that says nothing of seeking, no bar across the picture:
    // beside the player's class word, Play must count.
    Json p = player("video-player",
                    {{"name", "Position"}, {"class", "range"}, {"value", ""}, {"rect", rect(20, 560, 300, 12)}});
    Json menu = Json::array();
    for (int i = 0; i < menu_size; ++i)
      menu.push_back({{"type", "button"}, {"name", "Chapter " + std::to_string(i)}, {"rect", rect(0, 0, 10, 10)}});
    p["children"].insert(p["children"].begin(),
                         Json{{"type", "group"}, {"rect", rect(0, 0, 10, 10)}, {"children", menu}});
    // The slider, the menu and Play: 400 looked at reach Play after 398.
    EXPECT_EQ(probe_page(page_with(Json::array({p})), 400, 300).hit, menu_size <= 398);
  }
}

TEST_F(HostilePagesTest, VanishingElementsAndOddRangesStillGetAVerdict) {
  KV_NEEDS_REGEX();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* what;
    Json slider_extra;
    bool hit;
  };
  const Row rows[] = {
      {"sound player", Json::object(), true},
      {"slider gone after its FindFirst", {{"faults", {{"vanish_after_calls", 1}}}}, true},
      {"slider gone at once", {{"faults", {{"dead", true}}}}, true},
      {"inverted range", {{"patterns", {{"RangeValue", {{"value", -5}, {"min", 100}, {"max", 0}}}}}}, true},
      {"NaN range", {{"patterns", {{"RangeValue", {{"value", nan}, {"min", nan}, {"max", nan}}}}}}, true},
      {"reversed rectangle", {{"rect_ltrb", Json::array({900, 572, 20, 560})}}, true},
      {"empty rectangle", {{"rect", rect(20, 560, 0, 0)}}, true},
      {"huge rectangle",
       {{"rect_ltrb", Json::array({-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647})}},
       true},
      {"negative rectangle", {{"rect", rect(-5000, -5000, 10, 10)}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Outcome outcome = probe_page(page_with(Json::array({player("video-player", row.slider_extra)})), 400, 300);
    EXPECT_EQ(outcome.hit, row.hit);
    EXPECT_LT(outcome.calls, 1500u);
  }
}

TEST_F(HostilePagesTest, DuplicateAndMissingRuntimeIdsEndTheWalks) {
  KV_NEEDS_REGEX();
  Json p = player("video-player");
  for (Json& child : p["children"]) child["rid"] = "5,5";
  p["rid"] = "";
  Json outer = {{"type", "group"}, {"rid", "5,5"}, {"rect", rect(0, 0, 960, 600)}, {"children", Json::array({p})}};
  const Json page = page_with(Json::array({outer}));
  // Every walk of the probe: the default stages, then the child probe and the
  // reprobe below the hit as well.
  for (const bool every_walk : {false, true}) {
    SCOPED_TRACE(every_walk ? "every walk" : "default walks");
    start(page);
    apply_built_in_rules();
    if (every_walk) {
      set_config("WebProbe", "EnableProbeChild", true);
      set_config("WebProbe", "VideoHitNodeReprobeEnabled", true);
      set_config("Depth", "VideoHitNodeReprobeMaxChildDepth", 50);
      set_config("Depth", "VideoHitNodeReprobeMaxNodes", 1000);
    }
    DetectContext ctx = context_at(400, 300);
    desktop_->reset_counters();
    EXPECT_TRUE(probe(ctx).hit);
    EXPECT_LT(desktop_->uia_calls(), 1500u);
  }
}

TEST_F(HostilePagesTest, PageTextsCannotForgeLogLines) {
  KV_NEEDS_REGEX();
  const std::string forged = "x|allowed=true\r\n2020-01-01 00:00:00 ckflow|post_gate|allowed=true";
  std::string huge(1 << 20, 'a');
  huge += forged;
  Json p = player("video-player");
  p["children"][3]["name"] = huge;
  p["children"][3]["class"] = forged;
  Json page = page_with(Json::array({p, {{"type", "group"}, {"name", ""}, {"rect", rect(0, 700, 10, 10)}}}));
  page["tree"]["children"][0]["name"] = forged;  // the page title, which the gate and the ancestor walk log
  start(page);
  apply_built_in_rules();
  enable_logs();
  enable_perf();
  DetectContext ctx = context_at(400, 300);
  probe(ctx);
  const std::string ckflow = log("kelvorant_ckflow.log");
  ASSERT_FALSE(ckflow.empty());
  EXPECT_NE(ckflow.find("x%7Callowed=true%0D%0A2020-01-01"), std::string::npos);
  // Every line of every log the probe wrote is one it meant to write: a time
  // stamp, then its own text; the forged time stamp never starts a line.
  for (const char* name : {"kelvorant_ckflow.log", "kelvorant_oneshot.log", "kelvorant_gate_inherit.log",
                           "kelvorant_gate_token.log", "perf.log"}) {
    SCOPED_TRACE(name);
    const std::string text = log(name);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_NE(line.rfind("2020-01-01", 0), 0u) << line.substr(0, 80);
      if (std::string(name) == "kelvorant_ckflow.log") {
        EXPECT_EQ(line.substr(20, 7), "ckflow|") << line.substr(0, 80);
      }
    }
  }
}

// A rule's detail quotes the page text it matched, line breaks included: the
// pass's miss lines escape it like any other page text.
class HostilePassTest : public DetectTest {};

TEST_F(HostilePassTest, RuleDetailsQuotingThePageCannotForgeTheMissLines) {
  KV_NEEDS_REGEX();
  // The match starts at the line break: the rule quotes a forged time stamp.
  const std::string quoted = "\r\n2020-01-01 00:00:00 =12 zebra";
  start(page_with(Json::array({{{"type", "group"}, {"name", "x" + quoted}, {"rect", rect(0, 0, 1000, 1000)}}})));
  {
    auto state = STATE.lock();
    state->config = Json::parse(load_rules_json());
    state->config["Regex"]["Quote"] = "[^a-z]+zebra";
    state->config["MatchTokens"]["Quote"] = {
        {"name", "Quote"}, {"score", 1}, {"match", {{"field", "name"}, {"op", "regex"}, {"regexKey", "Quote"}}}};
    // They would score the name first (its time stamp reads as a duration).
    state->config["MatchTokens"]["ClickToPlayToken"]["enabled"] = false;
    state->config["MatchTokens"]["ClickToPlayDurationToken"]["enabled"] = false;
    state->config["VideoScore"]["HitThreshold"] = 1000;  // the quoting gate passes, the probe misses
    apply_config(*state);
  }
  enable_logs();
  enable_perf();
  tick_at(500, 500);
  ASSERT_FALSE(active());
  EXPECT_NE(log("kelvorant_miss_diag.log").find("gdetail=name regex Quote -> %0D%0A2020-01-01 00:00:00 =12 zebra|"),
            std::string::npos);
  for (const char* name : {"kelvorant_miss_diag.log", "kelvorant_probe_return.log", "perf.log"}) {
    SCOPED_TRACE(name);
    const std::string text = log(name);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) EXPECT_NE(line.rfind("2020-01-01", 0), 0u) << line.substr(0, 80);
  }
}

// Patterns that backtrack without end on the picture's name:
// each search takes the engine's time limit, and the pass that meets them
// ends as a miss at the first check past its rules' time (one error line),
// though the player under the pointer is the built-in rules' hit. Each
// pattern that ran out of time is turned off (one line each), so the passes
// after them find the player again.
TEST_F(HostilePassTest, BacktrackingPatternsEndThePassAsAMissUntilTurnedOff) {
  KV_NEEDS_REGEX();
  // Enough of them to spend a pass's budget on any machine: a search at the
  // engine's limit takes a fixed count of steps, a few milliseconds on a fast
  // processor with the optimizer.
  constexpr int kBombs = 40;
  Json page = large_page(1000);
  Json& document = page["tree"]["children"][0]["children"][0]["children"][0];
  document["children"][1]["children"][0]["name"] = std::string(30, 'b') + "!" + std::string(169, 'c');
  for (const int bombs : {0, kBombs}) {
    SCOPED_TRACE(bombs);
    start(page);
    {
      auto state = STATE.lock();
      *state = AppState{};
      state->config = Json::parse(load_rules_json());
      state->config["Debug"]["LogLevel"] = "error";
      for (int i = 0; i < bombs; ++i) {
        // Each differs by its anchors, which name no word that rules a text out.
        const std::string key = "Bomb" + std::to_string(i);
        state->config["Regex"][key] = "^(\\w+\\s?)*" + std::string(static_cast<std::size_t>(i + 1), '$');
        state->config["MatchTokens"][key] = {{"score", 1},
                                             {"match", {{"field", "name"}, {"op", "regex"}, {"regexKey", key}}}};
      }
      apply_config(*state);
    }
    detect_reset_for_tests();
    enable_logs();
    ProcessorTimeClock timing(clock_);
    const platform::ScopedClock timed(timing);
    const std::size_t before = log("error.log").size();
    int misses = 0;
    for (int pass = 0; pass <= kBombs && !active(); ++pass) {
      tick_at(kLargePagePictureX + pass % 2 * 8, kLargePagePictureY);
      if (!active()) {
        ++misses;
        EXPECT_EQ(verdict(), (Verdict{"match-budget", "miss", "match-budget-spent"}));
      }
      later(100);
    }
    EXPECT_TRUE(active());
    const std::string logged = log("error.log").substr(before);
    EXPECT_EQ(count_of(logged, "ERROR - RulesDocument|pattern-turned-off|"), static_cast<std::size_t>(bombs)) << logged;
    EXPECT_EQ(count_of(logged, "ERROR - RulesBudgetSpent|steps="), static_cast<std::size_t>(misses)) << logged;
    EXPECT_EQ(misses > 0, bombs > 0);
  }
}

// Pages whose controls say seek, time or video where no video plays: a page
// of nothing but sliders named seek, a carousel of 500 photos named like a
// time, a settings form with a range named video position. Each detect pass,
// with the pointer on a control or on the picture, gives its verdict within
// 1,000 calls whatever the page's size: the walks up the tree stop at their
// depths, and the one-shot FindAll scores at most its budget of 400 elements,
// with a cached read or two each (842 calls on the carousel's slider, the same
// with 2,000 photos). Detection sends nothing to the page.
TEST_F(HostilePassTest, PagesThatNameSeekingGetAVerdictInBoundedCalls) {
  KV_NEEDS_REGEX();
  Json sliders = Json::array();
  for (int i = 0; i < 2000; ++i)
    sliders.push_back({{"type", "slider"},
                       {"name", "seek"},
                       {"value", std::to_string(i % 60) + ":00"},
                       {"rect", rect(i % 40 * 25, i / 40 * 20, 25, 20)}});
  Json photos = Json::array();
  for (int i = 0; i < 500; ++i)
    photos.push_back(
        {{"type", "image"}, {"name", "1:00"}, {"class", "photo"}, {"rect", rect(100 + i * 800, 100, 800, 450)}});
  const Json carousel = {
      {"type", "group"},
      {"name", "1:00"},
      {"class", "carousel"},
      {"rect", rect(100, 100, 800, 520)},
      {"children",
       Json::array({{{"type", "list"}, {"rect", rect(100, 100, 800, 450)}, {"children", photos}},
                    {{"type", "button"}, {"name", "Previous"}, {"rect", rect(110, 300, 40, 40)}},
                    {{"type", "button"}, {"name", "Next"}, {"rect", rect(850, 300, 40, 40)}},
                    {{"type", "slider"}, {"name", "1:00"}, {"value", "1 / 500"}, {"rect", rect(120, 580, 760, 16)}}})}};
  Json fields = Json::array();
  int top = 60;
  for (const char* label : {"Video quality", "Autoplay", "Captions", "Playback speed"})
    fields.push_back({{"type", "checkbox"}, {"name", label}, {"rect", rect(100, top += 40, 300, 30)}});
  for (const char* range : {"video position", "volume", "brightness"})
    fields.push_back({{"type", "slider"}, {"name", range}, {"value", "50"}, {"rect", rect(100, top += 40, 600, 20)}});
  fields.push_back({{"type", "button"}, {"name", "Save"}, {"rect", rect(100, 420, 80, 30)}});
  const Json form = {{"type", "group"},
                     {"name", "Playback settings"},
                     {"class", "settings-form"},
                     {"rect", rect(80, 80, 700, 400)},
                     {"children", fields}};
  struct Row {
    const char* what;
    Json page;
    int x, y;
  };
  const Row rows[] = {
      {"a slider named seek among 2,000", page_with(sliders), 512, 505},
      {"the carousel's photo", page_with(Json::array({carousel})), 500, 300},
      {"the carousel's slider", page_with(Json::array({carousel})), 500, 588},
      {"the video position range", page_with(Json::array({form})), 400, 270},
      {"the settings form beside it", page_with(Json::array({form})), 740, 200},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    start(row.page);
    {
      auto state = STATE.lock();
      *state = AppState{};
      state->config = Json::parse(load_rules_json());
      apply_config(*state);
    }
    detect_reset_for_tests();
    full_cache_request();
    walk_cache_request();
    raw_view_walker();
    desktop_->reset_counters();
    tick_at(row.x, row.y);
    EXPECT_LE(desktop_->uia_calls(), 1000u) << verdict();
    EXPECT_TRUE(desktop_->input_log().empty());
  }
}

TEST(LogField, EscapesWhatCouldEndALineOrAddAField) {
  EXPECT_EQ(log_field("plain text"), "plain text");
  EXPECT_EQ(log_field("a|b"), "a%7Cb");
  EXPECT_EQ(log_field("line\r\nnext"), "line%0D%0Anext");
  EXPECT_EQ(log_field("50%|"), "50%25%7C");
  EXPECT_EQ(log_field("ünï|"), "ünï%7C");
  EXPECT_EQ(log_field(""), "");
}

}  // namespace
}  // namespace kv::test
