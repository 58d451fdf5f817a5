// The profile's site action, the Reddit player's arrow-key probe and row
// click, and the time texts the probe reads.
#include <limits>

#include "seek/dispatch.h"
#include "seek/seek_fixture.h"

namespace kv::test {
namespace {

TEST(ParseTimeTextTest, FirstClockTime) {
  struct Row {
    const char* text;
    std::optional<std::uint64_t> ms;
  };
  const Row rows[] = {
      {"0:05", 5000},
      {"1:02:03", 3723000},
      {"1:02:3", 62000},  // one-digit seconds are no third part
      {"75:30", 4530000},
      {"live 3:07 / 10:00", 187000},
      {"12", std::nullopt},
      {"5:5", std::nullopt},
      {"12:345", std::nullopt},
      {"12:345 9:15", 555000},  // the scan goes on after the colon
      {"", std::nullopt},
      {"1:60 2:00", 120000},
      // A long run of digits saturates instead of wrapping around.
      {"99999999999999999999999:00", std::numeric_limits<std::uint64_t>::max()},
      {"18446744073709551615:00:00", std::numeric_limits<std::uint64_t>::max()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_time_text(row.text), row.ms);
  }
}

class SiteActionsTest : public SeekTest {
 protected:
  // The video element rid 11 has no slider near it: the engine always fails.
  void SetUp() override {
    start(browser_page(Json::array({node("group", "11", {{"name", "video"}})})));
    apply_rules(Json::object(), {{"Debug", {{"LogLevel", "debug"}}}});
    enable_logs();
    set_video();
  }
  SeekContext context(const Json& meta, const std::string& rule = "", const std::string& stored_rule = "") {
    SeekContext c;
    c.context.control_profile = meta;
    c.context.control_rule = rule;
    c.context.hit_reference = "oneshot";
    c.stored.control_rule = stored_rule;
    c.reference = find("11");
    return c;
  }
  // The rules the engine was called with, in order.
  std::vector<std::string> engine_calls() {
    std::vector<std::string> rules;
    const std::string text = log("kelvorant_seek_target.log");
    for (auto pos = text.find("NSEEK|enter|rule="); pos != std::string::npos;
         pos = text.find("NSEEK|enter|rule=", pos + 1)) {
      const auto start = pos + 17;
      rules.push_back(text.substr(start, text.find('|', start) - start));
    }
    return rules;
  }
};

TEST_F(SiteActionsTest, ProfileActionHandsTheBatchToTheEngine) {
  const Json pcr = {{"specialSeekAction", "progress-click-relative"}};
  Json refusing = pcr;
  refusing["noKeyFallback"] = true;
  struct Row {
    const char* name;
    SeekContext seek;
    StageOutcome outcome;
    std::vector<std::string> calls;
    std::string key;
  };
  SeekContext from_meta = context({{"specialSeekAction", "progress-click-relative"}, {"controlProfileKey", "yt"}});
  SeekContext nameless = context(pcr);
  nameless.context.hit_reference.clear();
  SeekContext no_reference = context(refusing, "k");
  no_reference.reference.reset();
  const Row rows[] = {
      {"refused after one call", context(refusing, "k"), StageOutcome::refused, {"k"}, "k"},
      {"second call, then on", context(pcr, "k"), StageOutcome::next, {"k", "k"}, "k"},
      {"key from the profile", from_meta, StageOutcome::next, {"yt", "yt"}, "yt"},
      {"empty key: the hit's reason", context(pcr), StageOutcome::next, {"oneshot"}, ""},
      {"empty key and reason", nameless, StageOutcome::next, {"detect-pass-meta"}, ""},
      {"stored key", context(pcr, "", "st"), StageOutcome::next, {"st", "st"}, "st"},
      {"empty action", context({{"specialSeekAction", ""}, {"noKeyFallback", true}}, "k"), StageOutcome::next, {}, "k"},
      {"other action refuses",
       context({{"specialSeekAction", "x"}, {"noKeyFallback", true}}, "k"),
       StageOutcome::refused,
       {},
       "k"},
      {"no reference", no_reference, StageOutcome::refused, {}, "k"},
      {"no profile", context(nullptr, "", "st"), StageOutcome::next, {}, "st"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(path_in_exe_dir("logs/kelvorant_seek_target.log"));
    const ProfileAction action = run_profile_action("forward", row.seek);
    EXPECT_EQ(action.outcome, row.outcome);
    EXPECT_EQ(action.key, row.key);
    EXPECT_EQ(engine_calls(), row.calls);
  }
}

class RedditTest : public SeekTest {
 protected:
  // The Reddit player node (rid 11, 500 x 300 at 100, 100) with its seek bar
  // (rid 14, 100..599 x 380..389, at 30 s of 100 s) and its time text (rid 15).
  // The player seeks on arrow keys while it holds the focus when `keys`.
  void start_reddit(bool keys, const Json& player_more = Json::object()) {
    Json video = node("group", "11", {{"name", "Reddit video player"}, {"rect", rect(100, 100, 500, 300)}});
    video.update(player_more);
    Json player = Json::array({video,
                               node("slider", "14",
                                    {{"rect", rect(100, 380, 500, 10)},
                                     {"value", "0:30 of 1:40"},
                                     {"patterns", {{"RangeValue", {{"value", 0}, {"min", 0}, {"max", 100}}}}}}),
                               node("text", "15", {{"rect", rect(110, 360, 80, 10)}})});
    Json page = browser_page(player);
    page["media"] = {{"duration", 100},
                     {"time", 30},
                     {"shows", {{{"rid", "14"}}, {{"rid", "15"}, {"name", "{t} / {d}"}}}},
                     {"keys", keys ? Json::array({"11"}) : Json::array()},
                     {"bar", "14"}};
    start(page);
    apply_rules();
    set_video();
  }
  StageOutcome act(const std::string& direction = "forward", bool with_keys = true) {
    SeekContext c;
    c.context.video_hit_node = find("11");
    desktop_->clear_input_log();
    return run_reddit_action(direction, kBrowser, "reddit-click-seek", c, with_keys ? find("11") : UiaElement());
  }
  void set_support(RedditArrowSupport s) { STATE.lock()->seek.reddit_arrow_support = s; }
  RedditArrowSupport support() { return STATE.lock()->seek.reddit_arrow_support; }
  // The engine's click on the bar, posted to the browser (the profile's
  // "controlclick"), 3 % of its width beside 30 %: x 265 forward, 235 backward.
  // The posted move arrives, a pixel aside, one further and back, before the press.
  static std::vector<std::string> bar_click(std::int32_t x) {
    const std::string l = " lparam=" + std::to_string((385 << 16) | x);
    const std::string aside = " lparam=" + std::to_string((385 << 16) | (x - 1));
    const std::string further = " lparam=" + std::to_string((385 << 16) | (x - 2));
    return {"post hwnd=0x1000 msg=0x200 wparam=0" + l,       "post hwnd=0x1000 msg=0x200 wparam=0" + aside,
            "post hwnd=0x1000 msg=0x200 wparam=0" + further, "post hwnd=0x1000 msg=0x200 wparam=0" + l,
            "post hwnd=0x1000 msg=0x201 wparam=1" + l,       "post hwnd=0x1000 msg=0x202 wparam=0" + l};
  }
  static std::vector<std::string> arrow(bool forward) {
    return forward ? std::vector<std::string>{"key down vk=0x27 scan=0x4d ext extra=0x0",
                                              "key up vk=0x27 scan=0x4d ext extra=0x0"}
                   : std::vector<std::string>{"key down vk=0x25 scan=0x4b ext extra=0x0",
                                              "key up vk=0x25 scan=0x4b ext extra=0x0"};
  }
  static std::vector<std::string> with_focus(const std::vector<std::string>& keys) {
    std::vector<std::string> out{"uia set_focus rid=11"};
    out.insert(out.end(), keys.begin(), keys.end());
    return out;
  }
};

// The probe learns from the player's time text whether one arrow key, sent
// into the player, moved it; the player is never clicked to take the keys
// (its middle is the picture). Once known, a seek is one key.
TEST_F(RedditTest, ProbeSendsOneKeyIntoThePlayerAndLearnsFromTheTimeText) {
  start_reddit(true);
  EXPECT_EQ(act(), StageOutcome::handled);
  EXPECT_EQ(actions(), with_focus(arrow(true)));
  EXPECT_EQ(support(), RedditArrowSupport::supported);
  EXPECT_EQ(desktop_->media_time(), 35);
  EXPECT_EQ(act("backward"), StageOutcome::handled);
  EXPECT_EQ(actions(), with_focus(arrow(false)));
  EXPECT_EQ(desktop_->media_time(), 30);
}

// Without working keys the seek bar is clicked one step from where playback
// stands, only where the bar is.
TEST_F(RedditTest, PlayerThatIgnoresTheKeysHasItsBarClicked) {
  start_reddit(false);
  EXPECT_EQ(act(), StageOutcome::handled);
  std::vector<std::string> expected = with_focus(arrow(true));
  for (const auto& line : bar_click(265)) expected.push_back(line);
  EXPECT_EQ(actions(), expected);
  EXPECT_EQ(support(), RedditArrowSupport::unsupported);
  EXPECT_NEAR(desktop_->media_time(), 33, 0.01);
  // Later seeks go to the bar at once, from where playback now stands.
  EXPECT_EQ(act("backward"), StageOutcome::handled);
  EXPECT_EQ(actions(), bar_click(250));
  EXPECT_NEAR(desktop_->media_time(), 30, 0.01);
}

TEST_F(RedditTest, WithoutAnElementForTheKeysTheBarIsClickedAndNothingLearnt) {
  struct Row {
    const char* name;
    bool with_keys;
    Json player;
    std::vector<std::string> focus;
  };
  const Row rows[] = {
      {"no element for the keys", false, Json::object(), {}},
      {"the player refuses the focus", true, {{"faults", {{"focus_fails", true}}}}, {"uia set_focus rid=11 failed"}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_reddit(true, row.player);
    EXPECT_EQ(act("forward", row.with_keys), StageOutcome::handled);
    std::vector<std::string> expected = row.focus;
    for (const auto& line : bar_click(265)) expected.push_back(line);
    EXPECT_EQ(actions(), expected);
    EXPECT_EQ(support(), RedditArrowSupport::unknown);
  }
}

TEST_F(RedditTest, KeysOnlyWhileTheBrowserIsInFront) {
  start_reddit(true);
  desktop_->set_foreground_window(kOtherApp);
  EXPECT_EQ(act(), StageOutcome::refused);
  EXPECT_EQ(support(), RedditArrowSupport::unknown);
  EXPECT_EQ(actions(), std::vector<std::string>{});
}

TEST_F(RedditTest, OtherPlayersAreLeftToTheNextStages) {
  start_reddit(true);
  SeekContext c;
  c.context.video_hit_node = find("11");
  EXPECT_EQ(run_reddit_action("forward", kBrowser, "youtube", c, find("11")), StageOutcome::next);
  c.context.seek_slider = find("14");
  EXPECT_EQ(run_reddit_action("forward", kBrowser, "reddit-click-seek", c, find("11")), StageOutcome::next);
  EXPECT_TRUE(actions().empty());
}

}  // namespace
}  // namespace kv::test
