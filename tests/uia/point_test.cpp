#include <cmath>
#include <limits>

#include "uia/test_fixture.h"

namespace kv::test {
namespace {

class UiaPointTest : public UiaTest {};

TEST_F(UiaPointTest, CoordinatesRoundHalfAwayAndSaturate) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double in;
    std::int32_t out;
  } cases[] = {{812.5, 813},
               {-3.5, -4},
               {-3.4, -3},
               {nan, 0},
               {1e12, 2147483647},
               {-1e12, -2147483648},
               {std::numeric_limits<double>::infinity(), 2147483647},
               {2147483647.4, 2147483647},
               {0.49, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(round_screen_coordinate(c.in), c.out);
  }
}

TEST_F(UiaPointTest, SampleIsADesktop) {
  auto& d = start_fixture("sample_player.json");
  // The sample's own pointer gives its element; other points hit-test the tree.
  const auto at = element_from_point(640.4, 649.6);
  EXPECT_EQ(runtime_id_key(at), "42,17,3");
  EXPECT_EQ(node_properties(at).control_type_name, "unknown");  // no ControlTypeNames in this document
  EXPECT_EQ(node_properties(at).name, "seek");
  EXPECT_EQ(node_properties(element_from_point(20, 690)).automation_id, "play");
  EXPECT_EQ(node_properties(element_from_point(1400, 100)).class_name, "notepad");
  // The sample's window: process, title, and the element of its handle.
  EXPECT_EQ(process_name_for_window(65800), "player.exe");
  EXPECT_EQ(window_title(65800), "Lecture 4 - Video Player");
  EXPECT_EQ(runtime_id_key(element_from_handle(65800)), "42,17");
  // A huge or NaN point is a point like any other: nothing crashes.
  EXPECT_EQ(runtime_id_key(element_from_point(1e300, -1e300)), "42,65552");
  EXPECT_EQ(runtime_id_key(element_from_point(std::nan(""), std::nan(""))), "42,17");
  EXPECT_GE(d.uia_calls("element_from_point"), 5u);
}

TEST_F(UiaPointTest, HungWindowIsNotQueried) {
  enable_logs();
  auto& d = start_fixture("chromium.json");
  d.set_hung(8192, true);
  d.reset_counters();
  EXPECT_FALSE(element_from_point(2100, 100));
  EXPECT_FALSE(element_from_point(2100, 100));
  EXPECT_EQ(d.uia_calls("element_from_point"), 0u);
  EXPECT_EQ(count_of(log("forensics.log"), "efp-skip|reason=hung-window|root_hwnd=0x2000|x=2100|y=100\n"), 2u);
  d.set_hung(8192, false);
  EXPECT_TRUE(element_from_point(2100, 100));
}

TEST_F(UiaPointTest, ChromiumIsWokenOnceAtFirstSight) {
  auto& d = start_fixture("chromium.json");
  EXPECT_EQ(runtime_id_key(element_from_point(300, 200)), "5,1");
  EXPECT_EQ(d.input_log(), std::vector<std::string>{"getobject hwnd=0x1002 timeout=2000"});
  // Its render widget has children at once: one poll, no waiting.
  EXPECT_EQ(clock_.tick_ms(), 1000u);
  element_from_point(310, 210);
  element_from_point(2100, 100);  // another class: recorded, never woken
  element_from_point(2100, 100);
  EXPECT_EQ(d.input_log().size(), 1u);
}

TEST_F(UiaPointTest, WakeUpPollsUntilItsDeadline) {
  Json doc = parse_json(read_text(std::string(KV_FIXTURES_DIR) + "/desktops/chromium.json")).value();
  doc["tree"]["children"][0]["children"][0].erase("children");  // no accessibility tree yet
  set_config("WebProbe", "ActivateChromiumMs", 35);
  start(doc);
  element_from_point(300, 200);
  // Polls at 0, 10, 20, 30 and 40 ms: the last one finds the deadline passed.
  EXPECT_EQ(clock_.tick_ms(), 1040u);
}

TEST_F(UiaPointTest, WakeUpSwitchedOffRecordsNothing) {
  set_config("WebProbe", "ActivateChromiumMs", 0);
  auto& d = start_fixture("chromium.json");
  element_from_point(300, 200);
  EXPECT_TRUE(d.input_log().empty());
  load_uia_timing();
  set_config("WebProbe", "ActivateChromiumMs", 500);
  load_uia_timing();
  element_from_point(300, 200);  // still the first sight
  EXPECT_EQ(d.input_log().size(), 1u);
}

TEST_F(UiaPointTest, SeenWindowsAreForgottenAfter4096Others) {
  Json windows = Json::array();
  windows.push_back({{"hwnd", 1},
                     {"class", "Chrome_WidgetWin_1"},
                     {"rect", {{"l", 0}, {"t", 0}, {"w", 1}, {"h", 1}}},
                     {"children", {{{"hwnd", 2}, {"class", "Chrome_RenderWidgetHostHWND"}}}}});
  for (int i = 0; i < 4096; ++i) {
    windows.push_back({{"hwnd", 100 + i}, {"class", "Other"}, {"rect", {{"l", 10 + i}, {"t", 0}, {"w", 1}, {"h", 1}}}});
  }
  auto& d = start({{"windows", windows}, {"tree", {{"type", "pane"}, {"rid", "1"}}}});
  element_from_point(0, 0);
  for (int i = 0; i < 4095; ++i) element_from_point(10 + i, 0);
  element_from_point(0, 0);
  EXPECT_EQ(d.input_log().size(), 1u);  // 4096 windows seen: still remembered
  element_from_point(10 + 4095, 0);
  element_from_point(0, 0);
  EXPECT_EQ(d.input_log().size(), 2u);
}

TEST_F(UiaPointTest, RenderWidgetSearchLimits) {
  // A chain of nested windows with the render widget at a given depth.
  auto chain = [](int depth) {
    Json leaf = {{"hwnd", 9999}, {"class", "chrome_renderwidgethosthwnd"}};
    for (int i = depth - 1; i >= 1; --i) leaf = {{"hwnd", 1000 + i}, {"class", "Mid"}, {"children", {leaf}}};
    return Json{{"windows", {{{"hwnd", 1}, {"class", "Chrome_WidgetWin_1"}, {"children", {leaf}}}}}};
  };
  load(chain(16));
  EXPECT_EQ(find_render_widget_child(1), 9999u);
  load(chain(17));
  EXPECT_EQ(find_render_widget_child(1), 0u);

  Json wide = Json::array();
  for (int i = 0; i < 2049; ++i)
    wide.push_back({{"hwnd", 10 + i}, {"class", i == 2048 ? "Chrome_RenderWidgetHostHWND" : "x"}});
  load({{"windows", {{{"hwnd", 1}, {"class", "Chrome_WidgetWin_1"}, {"children", wide}}}}});
  EXPECT_EQ(find_render_widget_child(1), 0u);
}

}  // namespace
}  // namespace kv::test
