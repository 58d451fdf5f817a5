// The detection context of a seek: when the last detection is reused, the
// fresh detection of a window whose route is known, the liveness checks and
// the element handed to the seek engine.
#include <functional>

#include "detect/routing.h"
#include "seek/dispatch.h"
#include "seek/seek_fixture.h"
#include "support/needs_regex.h"
#include "support/processor_clock.h"

namespace kv::test {
namespace {

class ReuseTest : public SeekTest {
 protected:
  void SetUp() override {
    start(browser_page(Json::array({node("group", "11", {{"name", "video"}, {"rect", rect(100, 100, 1000, 540)}}),
                                    node("slider", "20", {{"rect", rect(100, 650, 1000, 10)}})})));
    apply_rules(
        {{"Profiles",
          {{"strict",
            {{"DetectionCachePolicy",
              {{"AllowRootMismatchReuse", "true"}, {"Processes", {"chrome.exe"}}, {"ProbeClasses", {"player"}}}}}},
           {"joined",
            {{"DetectionCachePolicy",
              {{"AllowRootMismatchReuse", true}, {"Processes", {" Chrome.exe "}}, {"ProbeClasses", {"Player"}}}}}}}}});
    enable_perf();
  }
  // A hit on the browser at (600, 400), `age` ms ago.
  void publish_hit(std::uint32_t age) {
    DetectContext c;
    c.hit = true;
    c.root = kBrowser;
    c.x = 600;
    c.y = 400;
    c.mouse_element = c.video_hit_node = c.video_node = find("11");
    c.control_rule = "html5";
    c.hit_tick = clock_.tick_ms();
    STATE.lock()->current_video_context = c;
    set_video();
    window_title_changed(kBrowser);
    clock_.advance_ms(age);
  }
  // The last perf line of the reuse decision.
  std::string decision() {
    std::filesystem::remove(path_in_exe_dir("logs/perf.log"));
    resolve_seek_context(kBrowser);
    const std::string perf = log("perf.log");
    const auto at = perf.rfind("[seek.vdc] 0ms |");
    if (at == std::string::npos) return "none";
    const auto start = at + 16;
    return perf.substr(start, perf.find('\n', start) - start);
  }
};

TEST_F(ReuseTest, RecentHitUnderThePointerIsReused) {
  struct Row {
    const char* name;
    std::uint32_t age;
    platform::Point32 pointer;
    std::function<void()> change;
    const char* expected;
  };
  const Row rows[] = {
      {"fresh", 800, {600, 400}, [] {}, "pass|age=800|dx=0|dy=0"},
      {"stale", 801, {600, 400}, [] {}, "reject=ttl-stale|age=801|ttl=800"},
      {"no tick",
       0,
       {600, 400},
       [] { STATE.lock()->current_video_context.hit_tick = 0; },
       "reject=ttl-stale|age=-1|ttl=800"},
      {"moved 48 px", 0, {648, 352}, [] {}, "pass|age=0|dx=48|dy=48"},
      {"moved 49 px", 0, {649, 400}, [] {}, "reject=mouse-drift|dx=49|dy=0|max=48"},
      {"no hit", 0, {600, 400}, [] { STATE.lock()->current_video_context.hit = false; }, "reject=no-video"},
      {"disabled", 0, {600, 400}, [&] { set_config("Cache", "EnableDetectReuse", false); }, "reject=disabled"},
      {"title changed",
       0,
       {600, 400},
       [&] {
         clock_.advance_ms(1000);  // the title is read again only after the reuse time
         desktop_->set_window_title(kBrowser, "Another video - Browser");
       },
       "reject=title-changed"},
      {"hit node gone", 0, {600, 400}, [&] { desktop_->kill_element("11"); }, "reject=hit-node-dead"},
      // Near the hit but off the player (its bottom row is 699): the page's text below it.
      {"on the player's bottom row",
       0,
       {600, 699},
       [] { STATE.lock()->current_video_context.y = 680; },
       "pass|age=0|dx=0|dy=19"},
      {"a pixel below the player",
       0,
       {600, 700},
       [] { STATE.lock()->current_video_context.y = 680; },
       "reject=pointer-off-video"},
      // Nor is the last hit taken for a pass that missed there.
      {"stale, off the player", 801, {600, 700}, [] {}, "reject=pointer-off-video"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    publish_hit(row.age);
    desktop_->set_cursor(row.pointer);
    row.change();
    EXPECT_EQ(decision(), row.expected);
  }
}

TEST_F(ReuseTest, AnotherWindowNeedsThePolicyOfItsProfile) {
  struct Row {
    const char* rule;
    const char* expected;
  };
  for (const Row& row :
       {Row{"html5", "reject=root-mismatch|cached=0x2000|asked=0x1000"},
        Row{"strict", "reject=root-mismatch|cached=0x2000|asked=0x1000"}, Row{"joined", "pass|age=0|dx=0|dy=0"}}) {
    SCOPED_TRACE(row.rule);
    publish_hit(0);
    {
      auto state = STATE.lock();
      state->current_video_context.root = kOtherApp;
      state->current_video_context.control_rule = row.rule;
    }
    EXPECT_EQ(decision(), row.expected);
  }
}

TEST_F(ReuseTest, DeadElementsAreDroppedAndTheReferenceFallsBack) {
  publish_hit(0);
  {
    auto state = STATE.lock();
    state->current_video_context.seek_slider = find("20");
    state->current_video_context.forward_action = find("20");
  }
  desktop_->kill_element("20");
  SeekContext seek = resolve_seek_context(kBrowser);
  EXPECT_FALSE(seek.context.seek_slider || seek.context.forward_action);
  EXPECT_EQ(key(seek.reference), "11");
  EXPECT_TRUE(seek.stored.seek_slider);  // the stored copy is as it was

  // Without a hit node the element under the pointer is the reference.
  STATE.lock()->current_video_context.video_hit_node.reset();
  seek = resolve_seek_context(kBrowser);
  EXPECT_EQ(key(seek.reference), "11");
}

class FreshDetectionTest : public SeekTest {
 protected:
  // A desktop player whose video surface (rid 30) sits under `depth` nameless
  // groups below the player's window.
  void start_player(int nameless_levels) {
    Json inner = node("group", "40", {{"rect", rect(0, 0, 800, 600)}});
    for (int i = 1; i < nameless_levels; ++i)
      inner =
          node("group", "5" + std::to_string(i), {{"rect", rect(0, 0, 800, 600)}, {"children", Json::array({inner})}});
    Json surface = node(
        "pane", "30", {{"class", "VideoSurface"}, {"rect", rect(0, 0, 800, 600)}, {"children", Json::array({inner})}});
    Json window =
        node("window", "2", {{"hwnd", 0x3100}, {"rect", rect(0, 0, 800, 600)}, {"children", Json::array({surface})}});
    start({{"cursor", {{"x", 400}, {"y", 300}}},
           {"foreground", 0x3100},
           {"windows", Json::array({{{"hwnd", 0x3100}, {"process", "vlc.exe"}, {"rect", rect(0, 0, 800, 600)}}})},
           {"tree", node("pane", "1", {{"children", Json::array({window})}})}});
    apply_rules(Json::object(), {{"Process", {{"LocalPlayerList", {"vlc.exe"}}}},
                                 {"Messages", {{"LocalCachedHit", "player video"}}},
                                 {"Keywords", {{"LocalAcceptTypes", {"group"}}}}});
  }
};

TEST_F(FreshDetectionTest, HitIsAnchoredAndPublished) {
  start_player(3);
  const SeekContext seek = resolve_seek_context(0x3100);
  const DetectContext& c = seek.context;
  EXPECT_TRUE(c.hit);
  EXPECT_EQ(c.stage, "detect-hit");
  EXPECT_EQ(key(c.video_hit_node), "30");  // the first level with a class
  EXPECT_EQ(key(c.video_node), "30");
  EXPECT_FALSE(c.spatial_verdict);  // no container check for a player
  EXPECT_EQ(key(seek.reference), "30");
  auto state = STATE.lock();
  EXPECT_TRUE(state->video.active && state->video.is_local);
  EXPECT_EQ(state->video.target_window, 0x3100u);
  EXPECT_EQ(state->status_message, "player video");
  EXPECT_EQ(state->detect_result.source, "retry:localplayer");
  EXPECT_EQ(state->detect_result.result, "hit");
  EXPECT_EQ(key(state->current_video_context.video_hit_node), "30");
}

TEST_F(FreshDetectionTest, AnchorIsLookedForTwelveLevelsUp) {
  start_player(11);  // pointer element and ten ancestors nameless: the 12th has the class
  EXPECT_EQ(key(resolve_seek_context(0x3100).context.video_hit_node), "30");
  start_player(12);
  EXPECT_FALSE(resolve_seek_context(0x3100).context.video_hit_node);
}

// A fresh detection's rules have a pass's budget of their own: patterns that
// backtrack without end on the element under the pointer spend it, and the
// detection is no hit, said once, the video dropped.
TEST_F(FreshDetectionTest, RulesPastTheirBudgetMakeNoHit) {
  KV_NEEDS_REGEX();
  start(browser_page(
      Json::array({node("group", "11", {{"name", std::string(30, 'b') + "!"}, {"rect", rect(100, 100, 1000, 540)}})})));
  Json regex = Json::object();
  Json tokens = Json::object();
  // Enough of them to spend the budget on any machine: a search at the
  // engine's limit takes a fixed count of steps, a few milliseconds on a fast
  // processor with the optimizer, tens under the sanitizers.
  for (int i = 0; i < 40; ++i) {
    // Each differs by its anchors; each search takes the engine's time limit.
    const std::string key = "Bomb" + std::to_string(i);
    regex[key] = "^(\\w+\\s?)*" + std::string(static_cast<std::size_t>(i + 1), '$');
    tokens[key] = {{"score", 1}, {"match", {{"field", "name"}, {"op", "regex"}, {"regexKey", key}}}};
  }
  apply_rules(Json::object(), {{"Debug", {{"LogLevel", "error"}}},
                               {"Process", {{"BrowserList", {"chrome.exe"}}}},
                               {"Regex", regex},
                               {"MatchTokens", tokens}});
  set_video();
  enable_logs();
  ProcessorTimeClock timing(clock_);
  const platform::ScopedClock timed(timing);
  EXPECT_FALSE(resolve_seek_context(kBrowser).context.hit);
  EXPECT_FALSE(STATE.lock()->video.active);
  EXPECT_EQ(count_of(log("error.log"), "ERROR - RulesBudgetSpent|steps="), 1u) << log("error.log");
}

}  // namespace
}  // namespace kv::test
