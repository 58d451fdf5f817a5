// Detection over whole fixture desktops: the pointer moves, the clock runs,
// and the verdict, the route, the hook flags and the holds follow.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>

#include "detect/detect_fixture.h"

namespace kv::test {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

const Verdict kPlayerHit{"localplayer", "hit", "player video under the pointer"};

class PlayerScenario : public DetectTest {
 protected:
  PlayerScenario() { open("player.json"); }
};

TEST_F(PlayerScenario, VideoAndControlsAreTheVideoThePlaylistIsNot) {
  struct Row {
    const char* where;
    std::int32_t x, y;
    Verdict expected;
    bool by_pattern = false;  // decided by the blacklist pattern, which needs a regex engine
  };
  const Row rows[] = {
      {"video surface", 500, 400, kPlayerHit},
      {"seek bar of the controls", 600, 750, kPlayerHit},
      {"playlist item", 1100, 140, {"localplayer", "miss", "pointer off the player video:no-rule"}},
      {"title bar", 600, 110, {"localplayer", "miss", "pointer off the player video:no-rule"}},
      {"tooltip window over the video", 850, 260, {}, true},  // a reset records nothing
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.where);
    if (row.by_pattern && !Regex::engine_available()) continue;
    *STATE.lock() = AppState{};
    apply_rules();
    enable_logs();
    tick_at(row.x, row.y);
    EXPECT_EQ(verdict(), row.expected);
    const bool hit = row.expected.result == "hit";
    EXPECT_EQ(active(), hit);
    EXPECT_EQ(hook_flags().under.load(), hit);
    EXPECT_TRUE(hook_flags().gate.load());
    if (hit) {
      EXPECT_TRUE(video().is_local);
      EXPECT_EQ(video().target_window, kPlayer);
      EXPECT_EQ(STATE.lock()->status_message, "player video under the pointer");
    }
  }
  // Misses and resets without an active video lose nothing.
  EXPECT_EQ(log("error.log").find("VideoLost"), std::string::npos);
}

TEST_F(PlayerScenario, LeavingTheVideoForThePlaylistEndsItWithTheDrift) {
  enable_logs();
  tick_at(500, 400);
  ASSERT_TRUE(active());
  later(100);
  tick_at(1100, 140);
  const std::string left = "mouse-left-video-area|last=500,400|curr=1100,140|dx=600|dy=-260|drift=860";
  EXPECT_EQ(verdict(), (Verdict{"localplayer", "miss", left + ":no-rule"}));
  EXPECT_FALSE(active());
  EXPECT_FALSE(hook_flags().under.load());
  EXPECT_EQ(video().last_video_root, kPlayer);  // kept across misses
  EXPECT_NE(log("error.log")
                .find("VideoLost|reason=FinalizeDetectResult|source=localplayer|result=no-rule|"
                      "detectReason=" +
                      left + "|hwnd=131088"),
            std::string::npos);
}

TEST_F(PlayerScenario, DialogsTheDesktopBlacklistedWindowsAndOffScreenPointsDropTheVideo) {
  enable_logs();
  struct Row {
    const char* where;
    std::int32_t x, y;
    const char* lost;         // the error.log line of a reset; none for a quiet clear
    bool by_pattern = false;  // decided by the blacklist pattern, which needs a regex engine
  };
  const Row rows[] = {
      {"settings dialog", 1500, 200, nullptr},
      {"desktop beside the player", 1600, 950, nullptr},
      {"icons of the notification overflow window", 1600, 650, nullptr, true},  // a blacklisted class of the root
      {"tooltip window over the video", 850, 260,
       "VideoLost|reason=FinalizeDetectResult|source=blacklist|result=reset|detectReason=class-blacklist|hwnd=131088",
       true},
      {"corner of the left monitor", -1920, -200, nullptr},
      {"just outside the screens", -1921, -201, nullptr},
      {"far negative", kMin, kMin, nullptr},
      {"far positive", kMax, kMax, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.where);
    if (row.by_pattern && !Regex::engine_available()) continue;
    tick_at(500, 400);
    ASSERT_TRUE(active());
    const std::size_t logged = log("error.log").size();
    later(100);
    tick_at(row.x, row.y);
    EXPECT_FALSE(active());
    EXPECT_FALSE(hook_flags().under.load());
    EXPECT_EQ(verdict(), kPlayerHit);  // neither a quiet clear nor a reset records a result
    // A reset also drops the video's context; a quiet clear keeps it.
    EXPECT_EQ(STATE.lock()->current_video_context.process_name.empty(), row.lost != nullptr);
    const std::string lines = log("error.log").substr(logged);
    EXPECT_EQ(lines.find(row.lost ? row.lost : "VideoLost") != std::string::npos, row.lost != nullptr) << lines;
    later(100);
  }
}

TEST_F(PlayerScenario, ASecondPlayerOnAMonitorLeftOfAndAboveThePrimaryOne) {
  tick_at(-1500, -100);
  EXPECT_EQ(verdict(), kPlayerHit);
  EXPECT_EQ(video().target_window, kPlayer2);
  EXPECT_EQ(video().video_x, -1500);
  EXPECT_EQ(video().video_y, -100);
}

TEST_F(PlayerScenario, AHungPlayerMissesAndFiveFailuresBackOffForTwoSeconds) {
  desktop_->set_hung(kPlayer, true);
  for (int pass = 1; pass <= 5; ++pass) {
    SCOPED_TRACE(pass);
    tick_at(500 + pass * 10, 400);  // moving, so that no fast path applies
    EXPECT_EQ(verdict(), (Verdict{"localplayer", "miss", "pointer off the player video:no-rule"}));
    later(100);
  }
  EXPECT_NE(STATE.lock()->detect_scan.uia_backoff_until, 0u);
  // The window answers again, but the back-off holds for 2000 ms from the fifth pass.
  desktop_->set_hung(kPlayer, false);
  desktop_->reset_counters();
  later(1800);
  tick_at(500, 400);
  EXPECT_FALSE(active());
  EXPECT_EQ(desktop_->uia_calls(), 0u);
  later(100);
  tick_at(500, 400);
  EXPECT_TRUE(active());
}

TEST_F(PlayerScenario, BackOffClearsAnActiveVideoAndNothingElse) {
  tick_at(500, 400);
  ASSERT_TRUE(active());
  STATE.lock()->detect_scan.uia_backoff_until = clock_.tick_ms() + 500;
  later(100);
  tick_at(600, 420);
  EXPECT_FALSE(active());
  EXPECT_EQ(verdict(), kPlayerHit);
  EXPECT_EQ(STATE.lock()->detect_scan.last_scan_x, 500);  // no scan ran
}

TEST_F(PlayerScenario, AWheelBurstRetriesTheMissOnAFreshElementAndFindsTheVideoAgain) {
  tick_at(500, 400);
  ASSERT_TRUE(active());
  later(100);
  wheel_burst(kPlayer, 500, 400, 3);
  // The video element dies between the pointer lookup and the surface check;
  // the retry looks at the point again and finds the player's window.
  desktop_->vanish_element_after("42,131089", 2);
  tick_at(500, 400);
  EXPECT_EQ(verdict(), (Verdict{"retry:localplayer", "hit", "player video under the pointer"}));
  EXPECT_TRUE(active());
  EXPECT_EQ(video().burst_miss_count, 0);  // a hit starts the count again
}

TEST_F(PlayerScenario, WithoutAWheelBurstTheSameMissEndsTheVideo) {
  tick_at(500, 400);
  later(100);
  wheel_burst(kPlayer, 500, 400, 3, 201);
  desktop_->vanish_element_after("42,131089", 2);
  tick_at(500, 400);
  EXPECT_EQ(verdict(), (Verdict{"localplayer", "miss", "pointer off the player video:no-rule"}));
  EXPECT_FALSE(active());
}

TEST_F(PlayerScenario, ATitleThatChangesEveryPassKeepsTheVerdict) {
  tick_at(600, 750);  // the controls are drawn by the frame itself
  ASSERT_TRUE(active());
  for (int pass = 0; pass < 40; ++pass) {
    SCOPED_TRACE(pass);
    later(100);
    desktop_->set_window_title(kPlayer, "holiday.mp4 - " + std::to_string(pass) + "s - Clip Player");
    tick_at(600, 750);
    EXPECT_EQ(verdict(), kPlayerHit);
    EXPECT_TRUE(active());
  }
}

class BrowserScenario : public DetectTest {
 protected:
  BrowserScenario() { open("browser.json"); }
};

TEST_F(BrowserScenario, APageIsProbedOnEveryPassAndAMissIsRecorded) {
  // The render widget is a child window: neither fast path can apply, so every
  // pass looks at the element under the pointer again.
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    desktop_->reset_counters();
    tick_at(600, 400);
    EXPECT_EQ(desktop_->uia_calls("element_from_point"), 1u);
    EXPECT_EQ(verdict(), (Verdict{"browser", "miss", "webcheck-miss:no-rule"}));
    EXPECT_FALSE(active());
    later(100);
  }
  EXPECT_TRUE(STATE.lock()->window_type_cache.empty());  // browsers are decided by the document's list
}

// Names and classes a page chooses cannot end a line of the pass's own logs or
// add a field to it.
TEST_F(DetectTest, PageTextsCannotForgeTheDetectLogLines) {
  const std::string forged = "x|hit=yes\r\n2020-01-01 00:00:00 LIVE-ROUTE|winType=forged";
  Json doc = Json::parse(read_text(std::string(KV_FIXTURES_DIR) + "/desktops/browser.json"));
  std::function<void(Json&)> forge = [&](Json& node) {
    node["name"] = node.value("name", "") + forged;
    node["class"] = node.value("class", "") + forged;
    if (node.contains("children"))
      for (Json& child : node["children"]) forge(child);
  };
  forge(doc["tree"]);
  apply_rules();
  start(doc);
  enable_logs();
  enable_perf();
  tick_at(600, 400);  // the picture
  tick_at(175, 815);  // the time display
  EXPECT_NE(log("kelvorant_live_route.log").find("%7Chit=yes%0D%0A2020-01-01"), std::string::npos);
  for (const char* name :
       {"kelvorant_live_route.log", "kelvorant_probe_return.log", "kelvorant_miss_diag.log", "perf.log"}) {
    SCOPED_TRACE(name);
    const std::string text = log(name);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) EXPECT_NE(line.rfind("2020-01-01", 0), 0u) << line.substr(0, 80);
  }
}

// An active video on the page; the user turns the wheel over the player's time display.
class BrowserHold : public BrowserScenario {
 protected:
  void SetUp() override {
    seed_video(kBrowserWindow, 175, 815, false);
    STATE.lock()->video.timestamp_anchor = "id__player-controls";
    wheel_burst(kBrowserWindow, 175, 815, 3);
    later(50);
  }
};

TEST_F(BrowserHold, TheSameTimeCodeAnchorDuringABurstHoldsTheVideo) {
  tick_at(175, 815);
  EXPECT_EQ(verdict(), (Verdict{"browser", "hold", "timestamp-anchor"}));
  EXPECT_TRUE(active());
  EXPECT_EQ(video().weak_miss_count, 0);
  EXPECT_EQ(video().target_window, kBrowserWindow);
  EXPECT_TRUE(hook_flags().under.load());
}

TEST_F(BrowserHold, AnotherAnchorOrNoBurstEndsTheVideo) {
  struct Row {
    const char* what;
    std::string anchor;
    std::uint32_t wheel_ago;
  };
  const Row rows[] = {{"other anchor", "id__other", 0}, {"burst too old", "id__player-controls", 201}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    seed_video(kBrowserWindow, 175, 815, false);
    STATE.lock()->video.timestamp_anchor = row.anchor;
    wheel_burst(kBrowserWindow, 175, 815, 3, row.wheel_ago);
    tick_at(175, 815);
    EXPECT_EQ(verdict(), (Verdict{"browser", "miss", "webcheck-miss:no-rule"}));
    EXPECT_FALSE(active());
  }
}

TEST_F(BrowserHold, TheBurstRetryRunsOnceThenWeakMissesBridge) {
  apply_rules([](Json& doc) { doc["Cache"]["WeakMissMaxCount"] = 2; });
  STATE.lock()->video.timestamp_anchor.clear();
  tick_at(180, 815);
  EXPECT_EQ(verdict(), (Verdict{"browser", "hold", "weak-miss-preserve"}));
  EXPECT_EQ(video().burst_miss_count, 1);  // the retry ran (and missed too)
  EXPECT_EQ(video().weak_miss_count, 1);
  later(50);
  wheel_burst(kBrowserWindow, 175, 815, 4);
  tick_at(185, 815);
  EXPECT_EQ(video().burst_miss_count, 1);  // at most one retry per hit
  EXPECT_EQ(verdict().result, "hold");
  later(50);
  tick_at(190, 815);
  EXPECT_EQ(verdict(), (Verdict{"browser", "miss", "webcheck-miss:no-rule"}));
  EXPECT_FALSE(active());
}

class UnknownScenario : public DetectTest {
 protected:
  UnknownScenario() { open("unknown.json"); }
};

TEST_F(UnknownScenario, AnUnlistedPlayerIsFoundByItsControlsAndThenRoutedAsAPlayer) {
  for (const char* rules : {"detect_rules.json", "plain_rules.json"}) {
    SCOPED_TRACE(rules);
    if (std::string(rules) == "detect_rules.json" && !Regex::engine_available()) continue;
    rules_file_ = rules;
    *STATE.lock() = AppState{};
    apply_rules();
    detect_reset_for_tests();
    tick_at(600, 300);
    EXPECT_EQ(verdict(), (Verdict{"unknown:quick-player", "hit", "video of an unlisted player"}));
    EXPECT_TRUE(video().is_local);
    EXPECT_EQ(STATE.lock()->window_type_cache.at(kFrameGrab).window_type, "localplayer");
    later(100);
    tick_at(20, 10);  // its menu
    EXPECT_EQ(verdict().source, "localplayer");
    EXPECT_FALSE(active());
    later(100);
  }
}

TEST_F(UnknownScenario, AWindowWithNothingOfInterestPutsItsProgramOnTheIgnoreList) {
  enable_logs();
  tick_at(1500, 400);
  EXPECT_EQ(verdict(), (Verdict{"unknown", "miss", "ignore-fallback:no-rule"}));
  EXPECT_EQ(STATE.lock()->window_type_cache.at(kEditor).window_type, "ignore");
  EXPECT_TRUE(STATE.lock()->dynamic_ignore.contains("quilleditor.exe"));
  EXPECT_NE(log("forensics.log").find("dynamic-ignore|add=quilleditor.exe|size=1"), std::string::npos);
  // From now on the program is left alone before any UI Automation call, also
  // after its window-type entry expired.
  later(31000);
  desktop_->reset_counters();
  tick_at(1400, 500);
  EXPECT_EQ(desktop_->uia_calls(), 0u);
}

// The built-in document lists no desktop player: the unknown route's fallback
// probe finds the video, and the passes after it must go on probing the window.
TEST_F(DetectTest, AVideoFoundByTheFallbackProbeIsProbedAgainOnTheNextPasses) {
  KV_NEEDS_REGEX();
  open("player.json", [](Json& doc) { doc = Json::parse(load_rules_json()); });
  enable_logs();
  tick_at(500, 400);
  ASSERT_EQ(verdict().source, "unknown:webcheck-fallback");
  ASSERT_TRUE(active());
  EXPECT_EQ(STATE.lock()->window_type_cache.at(kPlayer).window_type, "browser");
  std::int32_t x = 500;
  for (const std::uint32_t wait : {100u, 100u, 61000u}) {  // the last one outlives the cache entry
    SCOPED_TRACE(wait);
    later(wait);
    tick_at(x += 10, 400);
    EXPECT_EQ(verdict().result, "hit");
    EXPECT_TRUE(active());
  }
  EXPECT_EQ(log("error.log").find("VideoLost"), std::string::npos);
}

TEST_F(DetectTest, ShellWindowsIgnoredProgramsAndUnreadableProcesses) {
  open("shell.json");
  struct Row {
    const char* where;
    std::int32_t x, y;
    bool examined;  // the pass went on to the element under the pointer
    Verdict expected;
  };
  const Verdict kept{"before", "before", "before"};
  const Row rows[] = {
      {"task bar", 900, 1060, false, kept},
      {"standard dialog", 800, 400, false, kept},
      {"desktop", 1500, 800, false, kept},
      {"ignored program", 100, 100, false, kept},
      {"frame host's title bar window", 1400, 100, false, kept},
      {"packaged application frame", 700, 100, true, {"unknown", "miss", "ignore-fallback:no-rule"}},
      {"elevated program", 100, 700, true, {"unknown", "miss", "ignore-fallback:no-rule"}},
      {"process name unreadable", 1400, 400, true, kept},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.where);
    {
      auto state = STATE.lock();
      state->detect_result = DetectResult{"before", "before", "before", {}, 0, 0};
    }
    desktop_->reset_counters();
    tick_at(row.x, row.y);
    EXPECT_EQ(verdict(), row.expected);
    EXPECT_EQ(desktop_->uia_calls("element_from_point") > 0, row.examined);
    EXPECT_FALSE(active());
    EXPECT_FALSE(hook_flags().under.load());
    later(100);
  }
  EXPECT_TRUE(STATE.lock()->dynamic_ignore.contains("regtool.exe"));
}

// A desktop file is user input: a window listed inside itself would make every
// walk up or down the windows endless.
TEST(DesktopFileTest, AWindowListedInsideItselfOrTwiceIsRefused) {
  struct Row {
    const char* what;
    const char* windows;
    const char* error;
  };
  const Row rows[] = {
      {"its own child", R"([{"hwnd": 5, "children": [{"hwnd": 5}]}])", "window 0x5 is listed inside itself"},
      {"its grandchild", R"([{"hwnd": 5, "children": [{"hwnd": 6, "children": [{"hwnd": 5}]}]}])",
       "window 0x5 is listed inside itself"},
      {"beside itself", R"([{"hwnd": 5}, {"hwnd": 6, "children": [{"hwnd": 5}]}])", "window 0x5 is listed twice"},
      {"the desktop's handle", R"([{"hwnd": 65552}])", "window 0x10010 has the desktop window's handle"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto desktop = platform::MemoryDesktop::from_json(Json{{"windows", Json::parse(row.windows)}});
    ASSERT_FALSE(desktop.ok());
    EXPECT_EQ(desktop.error(), std::string("desktop refused: ") + row.error);
  }
}

TEST_F(DetectTest, AWindowThatVanishesDuringThePassNeverLeavesAStaleVideo) {
  apply_rules();
  // The verdict of the pass during which the window closes, by the number of
  // window calls it still answers: gone early, the pass ends without a verdict;
  // gone later, the elements it already holds still make a hit, which the next
  // pass clears.
  const Verdict kVerdicts[] = {{}, {}, {}, {}, kPlayerHit, kPlayerHit, kPlayerHit, kPlayerHit};
  for (int lives = 0; lives < 8; ++lives) {
    SCOPED_TRACE(lives);
    start(Json::parse(R"({
      "windows": [
        {"hwnd": 500, "class": "ClipPlayerFrame", "title": "clip", "process": "clipplayer.exe",
         "rect": {"l": 0, "t": 0, "w": 800, "h": 600}, "faults": {"vanish_after_calls": )" +
                      std::to_string(lives) + R"(}}],
      "tree": {"type": "pane", "rid": "1", "rect": {"l": 0, "t": 0, "w": 1920, "h": 1080}, "children": [
        {"type": "window", "class": "ClipPlayerFrame", "hwnd": 500, "rid": "2",
         "rect": {"l": 0, "t": 0, "w": 800, "h": 600}, "children": [
           {"type": "pane", "class": "ClipPlayerVideo", "rid": "3", "rect": {"l": 0, "t": 30, "w": 800, "h": 500}}]}]}
    })"));
    *STATE.lock() = AppState{};
    apply_rules();
    detect_reset_for_tests();
    winutil_reset_for_tests();
    tick_at(400, 300);
    EXPECT_EQ(verdict(), kVerdicts[lives]);
    later(100);
    tick_at(410, 300);  // the window is gone now
    EXPECT_FALSE(active());
    later(3000);
  }
}

}  // namespace
}  // namespace kv::test
