#include "uia/test_fixture.h"

namespace kv::test {
namespace {

using Lines = std::vector<std::string>;

class WinutilTest : public UiaTest {};

const Json kWindows = {{"processes",
                        {{{"pid", 10}, {"name", "CHROME.EXE"}, {"path", "C:\\Apps\\Chrome\\CHROME.EXE"}},
                         {{"pid", 11}, {"name", "Guarded.exe"}, {"protected", true}},
                         {{"pid", 12}, {"name", "ApplicationFrameHost.exe"}},
                         {{"pid", 13}, {"name", "Calculator.exe"}}}},
                       {"windows",
                        {{{"hwnd", 100},
                          {"class", "Chrome_WidgetWin_1"},
                          {"pid", 10},
                          {"title", std::string(600, 'x')},
                          {"rect", {{"l", -8}, {"t", -8}, {"w", 1936}, {"h", 1096}}}},
                         {{"hwnd", 200}, {"class", "Admin"}, {"pid", 11}},
                         {{"hwnd", 300},
                          {"class", "ApplicationFrameWindow"},
                          {"pid", 12},
                          {"children", {{{"hwnd", 301}, {"pid", 12}}, {{"hwnd", 302}, {"pid", 13}}}}},
                         {{"hwnd", 400},
                          {"class", "ApplicationFrameWindow"},
                          {"pid", 12},
                          {"children", {{{"hwnd", 401}, {"pid", 12}}}}}}}};

TEST_F(WinutilTest, ProcessNames) {
  load(kWindows);
  const struct {
    WindowHandle hwnd;
    const char* name;
  } cases[] = {
      {100, "chrome.exe"},                // case folded, path stripped
      {200, "guarded.exe"},               // the limited query is refused: the process snapshot
      {300, "calculator.exe"},            // a packaged application behind its frame
      {400, "applicationframehost.exe"},  // a frame without another process
      {999, ""},                          // gone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hwnd);
    EXPECT_EQ(process_name_for_window(c.hwnd), c.name);
  }
  EXPECT_EQ(process_image_name(10), "CHROME.EXE");
  EXPECT_EQ(process_image_name(0), "");
}

TEST_F(WinutilTest, ProcessNameCacheKeepsAnswersFor1999Ms) {
  enable_perf();
  auto& d = load(kWindows);
  EXPECT_EQ(process_name_for_window(100), "chrome.exe");
  d.set_process_exited(10, true);  // its name can no longer be found
  clock_.advance_ms(1999);
  EXPECT_EQ(process_name_for_window(100), "chrome.exe");
  proc_name_cache_purge();
  EXPECT_EQ(log("perf.log"), "");  // nothing stale: no line
  clock_.advance_ms(1);
  EXPECT_EQ(process_name_for_window(100), "");
  process_name_for_window(200);
  clock_.advance_ms(2000);
  process_name_for_window(300);
  proc_name_cache_purge();
  EXPECT_NE(log("perf.log").find("[proc_name_cache.purge] 2ms |kept=1\n"), std::string::npos) << log("perf.log");
}

TEST_F(WinutilTest, WindowRectAndTitle) {
  load(kWindows);
  const WindowRect r = window_rect(100);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.x, -8);
  EXPECT_EQ(r.y, -8);
  EXPECT_EQ(r.w, 1936);
  EXPECT_EQ(r.h, 1096);
  EXPECT_FALSE(window_rect(999).ok);
  EXPECT_EQ(window_title(100), std::string(511, 'x'));
  EXPECT_EQ(window_title(999), "");
}

TEST_F(WinutilTest, KeysAndClicks) {
  auto& d = load({{"cursor", {{"x", 5}, {"y", 6}}}});
  EXPECT_EQ(cursor_x(), 5);
  send_arrow_key(true);
  send_arrow_key(false);
  EXPECT_TRUE(click_at(100, -20));
  EXPECT_EQ(d.input_log(), (Lines{"key down vk=0x27 scan=0x4d ext extra=0x0", "key up vk=0x27 scan=0x4d ext extra=0x0",
                                  "key down vk=0x25 scan=0x4b ext extra=0x0", "key up vk=0x25 scan=0x4b ext extra=0x0",
                                  "cursor 100,-20", "mouse left_down at=100,-20 extra=0x0",
                                  "mouse left_up at=100,-20 extra=0x0", "cursor 5,6"}));
}

// A pointer that cannot be read could not be put back: it is not taken.
TEST_F(WinutilTest, ClickWithUnknownCursorSendsNothing) {
  auto& d = load(Json::object());  // the cursor cannot be read
  EXPECT_EQ(cursor_x(), 0);
  EXPECT_FALSE(click_at(30, 40));
  EXPECT_TRUE(d.input_log().empty());
}

TEST_F(WinutilTest, ReloadSelfHandsTheMutexToTheNewCopy) {
  auto& d = load(Json::object());
  Lines steps;
  set_single_instance_hooks({[&] { steps.push_back("release"); }, [&] { steps.push_back("retake"); }});
  ReloadSelf();
  EXPECT_EQ(steps, Lines{"release"});
  EXPECT_EQ(d.input_log(), (Lines{"start path=\"" + system_.exe_path() + "\" params=\"\" verb=\"\"", "exit 0"}));
  EXPECT_EQ(d.exit_code(), 0);
}

TEST_F(WinutilTest, ReloadSelfFailureKeepsRunningAndLogsOncePerMinute) {
  enable_logs();
  auto& d = load(Json::object());
  d.set_start_fails(true);
  Lines steps;
  set_single_instance_hooks({[&] { steps.push_back("release"); }, [&] { steps.push_back("retake"); }});
  ReloadSelf();
  clock_.advance_ms(59999);
  ReloadSelf();
  EXPECT_EQ(steps, (Lines{"release", "retake", "release", "retake"}));
  EXPECT_EQ(d.exit_code(), -1);
  EXPECT_EQ(count_of(log("error.log"), "ERROR - ReloadSelf|spawn-failed|action=continue-running\n"), 1u);
  clock_.advance_ms(1);
  ReloadSelf();
  EXPECT_EQ(count_of(log("error.log"), "ReloadSelf|spawn-failed"), 2u);

  // Without its own path the program cannot restart and does not try.
  clock_.advance_ms(60000);
  STATE.lock()->log_enabled = false;  // without a program folder the log would land in the working folder
  system_.set_exe_path("");
  d.clear_input_log();
  ReloadSelf();
  EXPECT_TRUE(d.input_log().empty());
  EXPECT_EQ(d.exit_code(), -1);
}

}  // namespace
}  // namespace kv::test
