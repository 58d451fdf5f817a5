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
  // The Reddit player node (rid 11): left 100, width `width`, top 100, height
  // 300; a control row (rid 12) 370..389 below its middle; then `more`.
  void start_reddit(int width = 500, const Json& extra = Json::object(), const Json& more = Json::array()) {
    Json player =
        Json::array({node("group", "11", {{"name", "Reddit video player"}, {"rect", rect(100, 100, width, 300)}}),
                     node("button", "12", {{"name", "Settings"}, {"rect", rect(120, 370, 20, 20)}})});
    for (const Json& n : more) player.push_back(n);
    start(browser_page(player, extra));
    apply_rules();
    set_video();
    desktop_->set_cursor({300, 250});
  }
  StageOutcome act(const std::string& direction = "forward", std::int64_t step = 1) {
    SeekContext c;
    c.context.video_hit_node = find("11");
    desktop_->clear_input_log();
    return run_reddit_action(direction, kBrowser, step, "reddit-click-seek", c);
  }
  void set_support(RedditArrowSupport s) { STATE.lock()->seek.reddit_arrow_support = s; }
  // The posted click at screen x on the row (y 380), in the render widget's coordinates.
  static std::vector<std::string> row_click(std::int32_t x, std::int32_t y = 380) {
    const std::string l = " lparam=" + std::to_string(((y - 80) << 16) | x);
    return {"post hwnd=0x1002 msg=0x200 wparam=0" + l, "post hwnd=0x1002 msg=0x201 wparam=1" + l,
            "post hwnd=0x1002 msg=0x202 wparam=0" + l};
  }
  static std::vector<std::string> probe_click() {
    return {"cursor 350,250", "mouse left_down at=350,250 extra=0x0", "mouse left_up at=350,250 extra=0x0",
            "cursor 300,250"};
  }
  static std::vector<std::string> arrow(bool forward) {
    return forward ? std::vector<std::string>{"key down vk=0x27 scan=0x4d ext extra=0x0",
                                              "key up vk=0x27 scan=0x4d ext extra=0x0"}
                   : std::vector<std::string>{"key down vk=0x25 scan=0x4b ext extra=0x0",
                                              "key up vk=0x25 scan=0x4b ext extra=0x0"};
  }
};

TEST_F(RedditTest, FirstSeekProbesTheKeysThenClicksTheRow) {
  start_reddit();
  EXPECT_EQ(act(), StageOutcome::handled);
  std::vector<std::string> expected = probe_click();
  for (const auto& line : arrow(true)) expected.push_back(line);
  for (const auto& line : row_click(306)) expected.push_back(line);  // cursor 300 + 6 px
  EXPECT_EQ(actions(), expected);
  EXPECT_EQ(STATE.lock()->seek.reddit_arrow_support, RedditArrowSupport::unsupported);

  // Within 2 s the next click continues from the last one, not from the cursor.
  clock_.advance_ms(1000);
  EXPECT_EQ(act("backward"), StageOutcome::handled);
  EXPECT_EQ(actions(), row_click(300));
  clock_.advance_ms(2001);
  EXPECT_EQ(act("backward"), StageOutcome::handled);
  EXPECT_EQ(actions(), row_click(294));  // from the cursor again
}

// The last click is reused below 2001 ms, when the cursor has moved away
// meanwhile. The click's time is taken before its 60 ms of posts.
TEST_F(RedditTest, LastClickIsReusedForUnderTwoSeconds) {
  for (const auto& [elapsed, x] : {std::pair{2000u, 300}, std::pair{2001u, 394}}) {
    SCOPED_TRACE(elapsed);
    start_reddit();
    set_support(RedditArrowSupport::unsupported);
    EXPECT_EQ(act(), StageOutcome::handled);
    EXPECT_EQ(actions(), row_click(306));
    desktop_->set_cursor({400, 250});
    clock_.advance_ms(elapsed - 60);
    EXPECT_EQ(act("backward"), StageOutcome::handled);
    EXPECT_EQ(actions(), row_click(x));
  }
}

// The row is the lowest control that ends at most 20 px below the node
// (whose bottom is y 399).
TEST_F(RedditTest, RowReachesTwentyPixelsBelowTheNode) {
  struct Row {
    const char* name;
    int top;
    std::int32_t y;
  };
  for (const Row& row : {Row{"20 px below", 410, 415}, Row{"21 px below", 411, 380}}) {
    SCOPED_TRACE(row.name);
    start_reddit(500, Json::object(),
                 Json::array({node("button", "13", {{"name", "Mute"}, {"rect", rect(150, row.top, 20, 10)}})}));
    set_support(RedditArrowSupport::unsupported);
    EXPECT_EQ(act(), StageOutcome::handled);
    EXPECT_EQ(actions(), row_click(306, row.y));
  }
}

TEST_F(RedditTest, StepGrowsWithTheNodeAndTheBatch) {
  struct Row {
    int width;
    std::int64_t step;
    std::int32_t x;
  };
  for (const Row& row : {Row{500, 1, 206}, Row{500, 5, 212}, Row{200, 1, 204}, Row{200, 2, 208}}) {
    SCOPED_TRACE(std::to_string(row.width) + " px, step " + std::to_string(row.step));
    start_reddit(row.width);
    set_support(RedditArrowSupport::unsupported);
    clock_.advance_ms(3000);  // the last row's click is no longer reused
    desktop_->set_cursor({200, 250});
    EXPECT_EQ(act("forward", row.step), StageOutcome::handled);
    EXPECT_EQ(actions(), row_click(row.x));
  }
}

TEST_F(RedditTest, NarrowNodeIsClickedInItsMiddle) {
  start_reddit(10);
  set_support(RedditArrowSupport::unsupported);
  EXPECT_EQ(act(), StageOutcome::handled);
  EXPECT_EQ(actions(), row_click(105));
}

TEST_F(RedditTest, KnownSupportSendsOneKey) {
  start_reddit();
  set_support(RedditArrowSupport::supported);
  EXPECT_EQ(act("backward", 4), StageOutcome::handled);
  EXPECT_EQ(actions(), arrow(false));
}

TEST_F(RedditTest, InputOutsideTheVideoWindowIsNotSent) {
  // Keys only while the browser is in the foreground.
  start_reddit();
  desktop_->set_foreground_window(kOtherApp);
  EXPECT_EQ(act(), StageOutcome::refused);
  EXPECT_EQ(STATE.lock()->seek.reddit_arrow_support, RedditArrowSupport::unknown);
  EXPECT_EQ(actions(), std::vector<std::string>{});
  // A row click beyond the window's right edge is not posted, yet the batch
  // is handled: the probe's key may already have reached the page.
  const Json narrow = {{"windows", Json::array({{{"hwnd", kBrowser}, {"rect", rect(0, 0, 200, 1080)}}})}};
  start_reddit(500, narrow);
  EXPECT_EQ(act(), StageOutcome::handled);
  EXPECT_EQ(actions(), arrow(true));  // the probe's centre click lies outside too
  EXPECT_EQ(STATE.lock()->seek.reddit_arrow_support, RedditArrowSupport::unsupported);
  EXPECT_EQ(act(), StageOutcome::handled);
  EXPECT_TRUE(actions().empty());
}

// The probe's key follows its click after a pause: it goes out only while
// the browser is still in front, and the probe is tried again next time.
TEST_F(RedditTest, ProbeStopsWhenAnotherProgramComesToTheFront) {
  start_reddit();
  ForegroundThief thief(clock_, *desktop_, 1);
  EXPECT_EQ(act(), StageOutcome::handled);
  std::vector<std::string> expected = probe_click();
  expected.push_back("foreground hwnd=0x2000");
  EXPECT_EQ(actions(), expected);
  EXPECT_EQ(STATE.lock()->seek.reddit_arrow_support, RedditArrowSupport::unknown);
}

TEST_F(RedditTest, OtherPlayersAreLeftToTheNextStages) {
  start_reddit();
  SeekContext c;
  c.context.video_hit_node = find("11");
  EXPECT_EQ(run_reddit_action("forward", kBrowser, 1, "youtube", c), StageOutcome::next);
  c.context.seek_slider = find("12");
  EXPECT_EQ(run_reddit_action("forward", kBrowser, 1, "reddit-click-seek", c), StageOutcome::next);
  EXPECT_TRUE(actions().empty());
}

}  // namespace
}  // namespace kv::test
