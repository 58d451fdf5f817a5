// The seek dispatcher end to end on in-memory pages: the local-player keys,
// the profile's slider seek, buttons, the WhatsApp click, arrow keys, and the
// batches it refuses (false, nothing sent, a warning).
#include <limits>

#include "detect/routing.h"
#include "seek/dispatch.h"
#include "seek/seek_fixture.h"

namespace kv::test {
namespace {

std::vector<std::string> arrow(bool forward, int times = 1) {
  std::vector<std::string> out;
  const std::string vk = forward ? "vk=0x27 scan=0x4d" : "vk=0x25 scan=0x4b";
  for (int i = 0; i < times; ++i) {
    out.push_back("key down " + vk + " ext extra=0x0");
    out.push_back("key up " + vk + " ext extra=0x0");
  }
  return out;
}

std::vector<std::string> click_lines(int x, int y, int back_x = 600, int back_y = 400) {
  const std::string at = std::to_string(x) + "," + std::to_string(y);
  return {"cursor " + at, "mouse left_down at=" + at + " extra=0x0", "mouse left_up at=" + at + " extra=0x0",
          "cursor " + std::to_string(back_x) + "," + std::to_string(back_y)};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class WebDispatchTest : public SeekTest {
 protected:
  // The video (rid 11) over most of the player, the seek slider (rid 20,
  // RangeValue 100 of 0..1000) below it, backward and forward buttons (rid
  // 21, 22) beside each other under the slider.
  void start_page(const Json& slider_more = Json::object(), const Json& buttons_more = Json::object()) {
    Json slider = {{"class", "progress"},
                   {"rect", rect(100, 650, 1000, 10)},
                   {"patterns", {{"RangeValue", {{"value", 100}, {"min", 0}, {"max", 1000}}}}}};
    for (const auto& [k, v] : slider_more.items()) slider[k] = v;
    Json backward = {{"name", "Back 10 s"}, {"rect", rect(1000, 670, 20, 20)}};
    Json forward = {{"name", "Ahead 10 s"}, {"rect", rect(1030, 670, 20, 20)}};
    for (const auto& [k, v] : buttons_more.items()) backward[k] = v;
    start(browser_page(
        Json::array({node("group", "11", {{"name", "video"}, {"rect", rect(100, 100, 1000, 540)}}),
                     node("slider", "20", slider), node("button", "21", backward), node("button", "22", forward)})));
    apply_rules({{"Defaults", {{"ClickMode", ""}}}});
  }
  // The current video as detection leaves it after a hit under the pointer.
  DetectContext publish_hit(const Json& profile = nullptr, const std::string& rule = "") {
    DetectContext c;
    c.hit = true;
    c.hit_tick = clock_.tick_ms();
    c.root = kBrowser;
    c.x = 600;
    c.y = 400;
    c.process_name = "chrome.exe";
    c.mouse_element = c.video_hit_node = c.video_node = find("11");
    c.control_profile = profile;
    c.control_rule = rule;
    STATE.lock()->current_video_context = c;
    set_video();
    window_title_changed(kBrowser);  // the pass has seen the title
    desktop_->clear_input_log();
    return c;
  }
  bool notch(const std::string& direction = "forward", std::int64_t step = 1) {
    return send_control(direction, false, kBrowser, step);
  }
  void with_buttons() {
    auto state = STATE.lock();
    state->current_video_context.backward_action = find("21");
    state->current_video_context.forward_action = find("22");
  }
};

TEST_F(WebDispatchTest, ProfileHandsTheNotchToTheSliderEngine) {
  start_page();
  publish_hit({{"specialSeekAction", "progress-click-relative"}}, "html5");
  EXPECT_TRUE(notch());
  // Position 0.1 of the slider (x 200) plus 3 % of its width.
  EXPECT_EQ(actions(), click_lines(230, 655));
  // The next notch finds the slider in the seek cache.
  desktop_->reset_counters();
  desktop_->clear_input_log();
  clock_.advance_ms(50);
  EXPECT_TRUE(notch("backward"));
  EXPECT_EQ(actions(), click_lines(170, 655));
  EXPECT_EQ(desktop_->uia_calls("walk_first_child"), 0u);
}

TEST_F(WebDispatchTest, ArrowKeysAfterTheFocus) {
  start_page();
  publish_hit();
  const std::uint32_t before = clock_.tick_ms();
  EXPECT_TRUE(notch("forward", 3));
  // The element under the pointer takes the focus; the slider is focused for the keys.
  EXPECT_EQ(actions(), (std::vector<std::string>{"uia set_focus rid=11"} + arrow(true, 3)));
  EXPECT_EQ(clock_.tick_ms() - before, 90u);  // 30 ms after each key

  // A negative delay from the document waits nothing rather than for ages.
  set_config("Timing", "WebKeyDelayMs", -5);
  publish_hit();
  const std::uint32_t again = clock_.tick_ms();
  EXPECT_TRUE(notch("forward", 2));
  EXPECT_EQ(clock_.tick_ms() - again, 0u);
}

TEST_F(WebDispatchTest, GroupSliderGetsThePointerBeforeTheKeys) {
  start_page({{"type", "group"}});
  DetectContext c = publish_hit();
  STATE.lock()->current_video_context.seek_slider = find("20");
  EXPECT_TRUE(notch("backward"));
  EXPECT_EQ(actions(), (std::vector<std::string>{"uia set_focus rid=11", "cursor 600,655"} + arrow(false)));
}

// The keys' focus goes to what takes arrow keys as seeks, read from the
// elements: the seek slider, else the video, else the player's container,
// each only when it can take the keyboard focus. A time button under the
// pointer takes the focus too but ignores arrows.
TEST_F(WebDispatchTest, KeysGoToAnElementThatSeeksWithThem) {
  struct Row {
    const char* name;
    bool player, video, slider;  // each can take the keyboard focus
    bool slider_known;           // the detection kept the seek slider
    std::vector<std::string> actions;
    Json player_more = Json::object();
    std::int64_t levels = 3;
  };
  const Row rows[] = {
      {"focusable seek slider", true, true, true, true, {"uia set_focus rid=20"}},
      {"slider that cannot take the focus", true, true, false, true, {"uia set_focus rid=12"}},
      {"video that cannot take the focus", true, false, true, false, {"uia set_focus rid=11"}},
      {"nothing but the time button", false, false, false, true, {}},
      // The climb from the button ends below the video; the player the
      // detection found is still asked.
      {"player above the climb", true, true, false, false, {"uia set_focus rid=11"}, Json::object(), 1},
      {"two levels reach the video", true, true, false, false, {"uia set_focus rid=12"}, Json::object(), 2},
      // Never a control that the keys would work instead of seeking.
      {"player named like a comment box", true, false, false, false, {}, {{"name", "comment"}}},
      {"player named like a volume control", true, false, false, false, {}, {{"name", "mute"}}},
      {"player named like a play button", true, false, false, false, {}, {{"name", "play"}}},
      // Nor the browser's own panes above the page.
      {"nothing in the page, a long climb", false, false, false, true, {}, Json::object(), 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json time = node("button", "13", {{"name", "0:42 / 3:00"}, {"rect", rect(500, 380, 200, 40)}});
    Json video = node("group", "12",
                      {{"name", "video"},
                       {"rect", rect(100, 100, 1000, 540)},
                       {"focusable", row.video},
                       {"children", Json::array({time})}});
    Json slider = node("slider", "20",
                       {{"class", "progress"},
                        {"rect", rect(100, 650, 1000, 10)},
                        {"focusable", row.slider},
                        {"patterns", {{"RangeValue", {{"value", 100}, {"min", 0}, {"max", 1000}}}}}});
    Json player = node("group", "11",
                       {{"class", "stage"},
                        {"rect", rect(100, 100, 1000, 600)},
                        {"focusable", row.player},
                        {"children", Json::array({video, slider})}});
    player.update(row.player_more);
    start(browser_page(Json::array({player})));
    apply_rules({}, {{"Depth", {{"FocusMaxParentLevels", row.levels}}}});
    publish_hit();
    enable_logs();
    {
      auto state = STATE.lock();
      state->current_video_context.mouse_element = find("13");
      state->current_video_context.video_hit_node = find("11");
      if (row.slider_known) state->current_video_context.seek_slider = find("20");
    }
    // With nothing that takes the keys the notch goes back to the wheel
    // rather than into the page.
    const bool seeks = !row.actions.empty();
    const std::size_t warnings = log("error.log").size();
    EXPECT_EQ(notch("backward"), seeks);
    EXPECT_EQ(actions(), seeks ? row.actions + arrow(false) : std::vector<std::string>{});
    EXPECT_EQ(log("error.log").find("SeekKeysNoTarget|dir=backward|step=1|", warnings) != std::string::npos, !seeks);
    const std::string diag = log(SEEK_DIAG_LOG);
    const std::string focus_line = diag.substr(std::min(diag.rfind("FOCUS|"), diag.size()));
    EXPECT_NE(focus_line.find(std::string("|focus_ok=") + bool_text(!row.actions.empty()) + "|"), std::string::npos)
        << diag;
  }
}

TEST_F(WebDispatchTest, ButtonsArePressedOncePerStep) {
  start_page();
  publish_hit();
  with_buttons();
  const std::uint32_t before = clock_.tick_ms();
  EXPECT_TRUE(notch("backward", 2));
  // The element click lands in the middle of the backward button.
  EXPECT_EQ(actions(),
            std::vector<std::string>{"uia set_focus rid=11"} + click_lines(1009, 679) + click_lines(1009, 679));
  EXPECT_EQ(clock_.tick_ms() - before, 60u);
  EXPECT_EQ(STATE.lock()->status_message, "triggered forward-back button | dir=backward");
}

TEST_F(WebDispatchTest, ButtonThatStopsHandsOnlyTheRemainingSteps) {
  // No point to click: the backward button selects once, then nothing works.
  start_page({}, {{"rect", nullptr},
                  {"patterns", {{"SelectionItem", {{"selected", false}}}}},
                  {"faults", {{"focus_fails", true}}}});
  publish_hit();
  with_buttons();
  EXPECT_TRUE(notch("backward", 3));
  EXPECT_EQ(actions(),
            (std::vector<std::string>{"uia set_focus rid=11", "uia select rid=21", "uia select rid=21",
                                      "uia legacy_default_action rid=21 failed", "uia set_focus rid=21 failed"} +
             arrow(false, 2)));
}

// A button without a point to click is pressed through its expand state:
// a collapsed one expands, any other collapses.
TEST_F(WebDispatchTest, ExpandCollapseButtonFlipsItsState) {
  for (const auto& [state, action] : {std::pair{0, "expand"}, std::pair{1, "collapse"}, std::pair{2, "collapse"}}) {
    SCOPED_TRACE(state);
    start_page({}, {{"rect", nullptr}, {"patterns", {{"ExpandCollapse", {{"state", state}}}}}});
    publish_hit();
    with_buttons();
    EXPECT_TRUE(notch("backward"));
    EXPECT_EQ(actions(), (std::vector<std::string>{"uia set_focus rid=11", std::string("uia ") + action + " rid=21"}));
  }
}

TEST_F(WebDispatchTest, WhatsAppClicksBesideThePosition) {
  // Slider 100..599 at position 0.5; two steps back: 0.44, x 320.
  start_page(
      {{"rect", rect(100, 650, 500, 10)}, {"patterns", {{"RangeValue", {{"value", 50}, {"min", 0}, {"max", 100}}}}}});
  publish_hit();
  {
    auto state = STATE.lock();
    state->current_video_context.process_name = "whatsapp.exe";
    state->current_video_context.seek_slider = find("20");
  }
  EXPECT_TRUE(notch("backward", 2));
  // The slider would take the keys' focus; the click needs none.
  EXPECT_EQ(actions(), click_lines(320, 655));
}

TEST_F(WebDispatchTest, RefusedNotchSendsNothingAndWarns) {
  struct Row {
    const char* name;
    std::function<void()> change;
    const char* reason;
  };
  const Row rows[] = {
      {"no video", [&] { STATE.lock()->video.active = false; }, "video-mode-off"},
      {"window closed", [&] { desktop_->close_window(kBrowser); }, "window-gone"},
      {"pointer over another program",
       [&] {
         desktop_->set_cursor({2100, 100});
       },
       "target-changed"},
      {"target window differs", [&] { STATE.lock()->video.target_window = kOtherApp; }, "target-changed"},
      // Below the slider but on the player: the player's bounds decide, so
      // only a pointer beyond them is refused.
      {"pointer below the player",
       [&] {
         auto state = STATE.lock();
         state->last_web_probe_context.seek_slider = find("20");
         state->current_video_context.y = 750;  // the hit was seen there
         desktop_->set_cursor({600, 750});
       },
       "reject:mouse-outside-video-container:bottom,"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_page();
    publish_hit();
    enable_logs();
    row.change();
    desktop_->set_foreground_window(kOtherApp);  // activation would show in the log
    desktop_->clear_input_log();
    EXPECT_FALSE(notch());
    EXPECT_TRUE(actions().empty());
    EXPECT_NE(log("error.log")
                  .find("WheelPassthrough|reason=CanSafelyDirectWebSend|safeReason=" + std::string(row.reason) +
                        "|dir=forward|hwnd=4096"),
              std::string::npos);
  }
}

// A refusal that needs neither the activation nor the focus comes before
// both, and keys are refused before anything on the page is focused.
TEST_F(WebDispatchTest, RefusedDeliveryLeavesThePageUntouched) {
  struct Row {
    const char* name;
    std::function<void()> setup;
    std::vector<std::string> actions;
  };
  const Row rows[] = {
      {"keys while the browser is kept behind",
       [&] {
         start_page();
         publish_hit();
         desktop_->set_foreground_window(kOtherApp);
         desktop_->set_foreground_locked(true);
       },
       {"foreground hwnd=0x1000 failed"}},
      {"WhatsApp click on another program",
       [&] {
         // Position 0.5 plus 3 %: x 2012, on the window beside the browser.
         start_page({{"rect", rect(1800, 300, 400, 10)},
                     {"patterns", {{"RangeValue", {{"value", 50}, {"min", 0}, {"max", 100}}}}}});
         publish_hit();
         auto state = STATE.lock();
         state->current_video_context.process_name = "whatsapp.exe";
         state->current_video_context.seek_slider = find("20");
         desktop_->set_foreground_window(kOtherApp);
       },
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.setup();
    desktop_->clear_input_log();
    EXPECT_FALSE(notch());
    EXPECT_EQ(actions(), row.actions);
  }
}

// Keys follow one another with pauses: each goes out only while the browser
// is still in front, and the batch counts as handled once anything went.
TEST_F(WebDispatchTest, KeysStopWhenAnotherProgramComesToTheFront) {
  struct Row {
    const char* name;
    Json buttons;  // the backward button's keys; null: no buttons
    std::vector<std::string> actions;
  };
  const Row rows[] = {
      {"arrow keys", nullptr,
       std::vector<std::string>{"uia set_focus rid=11"} + arrow(false) +
           std::vector<std::string>{"foreground hwnd=0x2000"}},
      // The button selects once, then works no more; the keys that would
      // take the other steps find the browser behind.
      {"button, then keys",
       {{"rect", nullptr},
        {"patterns", {{"SelectionItem", {{"selected", false}}}}},
        {"faults", {{"focus_fails", true}}}},
       {"uia set_focus rid=11", "uia select rid=21", "foreground hwnd=0x2000", "uia select rid=21",
        "uia legacy_default_action rid=21 failed", "uia set_focus rid=21 failed"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_page({}, row.buttons.is_null() ? Json::object() : row.buttons);
    publish_hit();
    if (!row.buttons.is_null()) with_buttons();
    ForegroundThief thief(clock_, *desktop_, 1);
    EXPECT_TRUE(notch("backward", 3));
    EXPECT_EQ(actions(), row.actions);
  }
}

TEST_F(WebDispatchTest, PageTextsCannotForgeSeekLogLines) {
  const std::string forged = "v|ok=true\r\n2020-01-01 00:00:00 forged";
  const std::string escaped = "v%7Cok=true%0D%0A2020-01-01 00:00:00 forged";
  start(browser_page(Json::array({node("group", "11",
                                       {{"name", "video"},
                                        {"class", forged},
                                        {"id", forged},
                                        {"rect", rect(100, 100, 1000, 540)},
                                        {"children", Json::array({node("text", "12", {{"name", forged}})})}})})));
  apply_rules();
  publish_hit();
  enable_logs();
  EXPECT_TRUE(notch());
  const std::string diag = log(SEEK_DIAG_LOG);
  EXPECT_NE(diag.find("|class=" + escaped + "|id=" + escaped + "\n"), std::string::npos) << diag;
  EXPECT_NE(diag.find("|texts=" + escaped + "\n"), std::string::npos) << diag;
  EXPECT_EQ(diag.find("\n2020-01-01"), std::string::npos);
}

TEST_F(WebDispatchTest, ExitLineOnEveryRoad) {
  enable_perf();
  start_page();
  publish_hit();
  STATE.lock()->video.active = false;
  EXPECT_FALSE(notch());
  EXPECT_EQ(count_of(log("perf.log"), "[seek.send_control.exit]"), 1u);
  EXPECT_EQ(count_of(log("perf.log"), "[seek.send_control.blocked] 0ms |reason=video-mode-off|dir=forward|hwnd=0x1000"),
            1u);
}

class LocalDispatchTest : public SeekTest {
 protected:
  void SetUp() override {
    Json doc = {
        {"foreground", 0x3000},
        {"windows", Json::array({{{"hwnd", 0x3000}, {"process", "Video.UI.exe"}, {"rect", rect(0, 0, 800, 600)}},
                                 {{"hwnd", 0x3100}, {"process", "vlc.exe"}, {"rect", rect(0, 0, 800, 600)}}})},
        {"tree", node("pane", "1")}};
    start(doc);
  }
  static constexpr std::int64_t kNoDelay = std::numeric_limits<std::int64_t>::min();
  void player_list(const Json& list, std::int64_t delay = 10) {
    Json timing = Json::object();
    if (delay != kNoDelay) timing["LocalKeyDelayMs"] = delay;
    apply_rules(Json::object(), {{"Process", {{"SystemPlayerList", list}}}, {"Timing", timing}});
  }
  static std::vector<std::string> ctrl_arrow(bool forward) {
    const std::string vk = forward ? "vk=0x27 scan=0x4d" : "vk=0x25 scan=0x4b";
    return {"key down vk=0x11 scan=0x11 extra=0x0", "key down " + vk + " ext extra=0x0",
            "key up " + vk + " ext extra=0x0", "key up vk=0x11 scan=0x11 extra=0x0"};
  }
};

TEST_F(LocalDispatchTest, ListedPlayersGetCtrlArrows) {
  player_list({"VIDEO.UI.EXE"});
  const std::uint32_t before = clock_.tick_ms();
  EXPECT_TRUE(send_control("forward", true, 0x3000, 3));
  EXPECT_EQ(actions(), ctrl_arrow(true) + ctrl_arrow(true) + ctrl_arrow(true));
  EXPECT_EQ(clock_.tick_ms() - before, 30u);
}

TEST_F(LocalDispatchTest, OtherPlayersGetPlainArrows) {
  struct Row {
    const char* name;
    Json list;
    const char* direction;
    std::int64_t step;
    std::int64_t delay;
    std::vector<std::string> keys;
    std::uint32_t waited;
  };
  const Row rows[] = {
      {"entry without extension", {"video.ui"}, "forward", 2, 10, arrow(true, 2), 20},
      {"capitalised direction is backward", {"video.ui.exe"}, "Forward", 1, 10, ctrl_arrow(false), 10},
      {"no list", nullptr, "backward", 1, 10, arrow(false), 10},
      {"step 0", {"video.ui.exe"}, "forward", 0, 10, {}, 0},
      {"negative delay", {"video.ui"}, "forward", 2, -5, arrow(true, 2), 0},
      {"no delay in the document: 10 ms", {"video.ui"}, "forward", 2, kNoDelay, arrow(true, 2), 20},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    player_list(row.list, row.delay);
    desktop_->clear_input_log();
    const std::uint32_t before = clock_.tick_ms();
    EXPECT_TRUE(send_control(row.direction, true, 0x3000, row.step));
    EXPECT_EQ(actions(), row.keys);
    EXPECT_EQ(clock_.tick_ms() - before, row.waited);
  }
}

TEST_F(LocalDispatchTest, KeysStopWhenAnotherProgramComesToTheFront) {
  player_list(Json::array());
  ForegroundThief thief(clock_, *desktop_, 2, 0x3100);
  EXPECT_TRUE(send_control("forward", true, 0x3000, 5));
  EXPECT_EQ(actions(), arrow(true, 2) + std::vector<std::string>{"foreground hwnd=0x3100"});
}

// No setting can make one batch hold the worker for long.
TEST_F(LocalDispatchTest, StepIsCappedAtAHundred) {
  player_list(Json::array());
  enable_logs();
  for (const std::int64_t step : {100, 101, 100000}) {
    SCOPED_TRACE(step);
    desktop_->clear_input_log();
    const std::uint32_t before = clock_.tick_ms();
    EXPECT_TRUE(send_control("forward", true, 0x3000, step));
    EXPECT_EQ(actions(), arrow(true, 100));
    EXPECT_EQ(clock_.tick_ms() - before, 1000u);
    EXPECT_EQ(count_of(log("error.log"), "SeekStepClamped|step=" + std::to_string(step) + "|max=100\n"),
              step > 100 ? 1u : 0u);
  }
}

TEST_F(LocalDispatchTest, KeysOnlyWhileThePlayerIsInFront) {
  player_list(Json::array());
  // Activated first when another window is in front.
  EXPECT_TRUE(send_control("forward", true, 0x3100, 1));
  EXPECT_EQ(actions(), (std::vector<std::string>{"foreground hwnd=0x3100"} + arrow(true)));
  // Refused while the system keeps another window in front, and for no window.
  desktop_->set_foreground_locked(true);
  desktop_->clear_input_log();
  EXPECT_FALSE(send_control("forward", true, 0x3000, 1));
  EXPECT_EQ(actions(), (std::vector<std::string>{"foreground hwnd=0x3000 failed"}));
  desktop_->clear_input_log();
  EXPECT_FALSE(send_control("forward", true, 0, 1));
  EXPECT_EQ(actions(), (std::vector<std::string>{"foreground hwnd=0x0 failed"}));
}

}  // namespace
}  // namespace kv::test
