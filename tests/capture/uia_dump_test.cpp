// The capture under the pointer on in-memory desktops: the own notice, the
// repeat of one window, abandonment by the watchdog, the bounded walks, the
// progress count and the file names.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "base/fsutil.h"
#include "capture/sample_writer.h"
#include "capture_test.h"
#include "platform/memory/manual_clock.h"

namespace kv {
namespace {

// Desktop (rid 1) > window W (hwnd 60, rid 2) > [address bar (rid 7), pane P
// (rid 3) > button B (rid 4, under the pointer) > [T1 (rid 5), T2 (rid 6)]].
Json scenario(const std::string& title = "Player", const std::string& process = "player.exe") {
  Json doc = Json::parse(R"({
    "cursor": {"x": 50, "y": 50},
    "windows": [{"hwnd": 60, "class": "PlayerFrame", "rect": {"l": 0, "t": 0, "w": 400, "h": 300}}],
    "tree": {"type": "pane", "rid": "1", "children": [
      {"type": "window", "rid": "2", "hwnd": 60, "rect": {"l": 0, "t": 0, "w": 400, "h": 300}, "children": [
        {"type": "edit", "rid": "7", "rect": {"l": 0, "t": 0, "w": 400, "h": 20},
         "patterns": {"Value": {"value": "https://video.example/watch"}}},
        {"type": "pane", "rid": "3", "rect": {"l": 0, "t": 20, "w": 400, "h": 280}, "children": [
          {"type": "button", "rid": "4", "name": "Play", "rect": {"l": 40, "t": 40, "w": 20, "h": 20}, "children": [
            {"type": "text", "rid": "5"}, {"type": "text", "rid": "6"}]}]}]}]}
  })");
  doc["windows"][0]["title"] = title;
  doc["windows"][0]["process"] = process;
  return doc;
}

Json* node_with_rid(Json& node, const std::string& rid) {
  if (node.value("rid", "") == rid) return &node;
  for (Json& child : node["children"]) {
    if (Json* found = node_with_rid(child, rid)) return found;
  }
  return nullptr;
}

class CaptureUiTree : public test::CaptureTest {
 protected:
  CaptureUiTree() { enable_logs(); }
  std::string sites(const std::string& name) const { return fs::join(path_in_exe_dir("sites"), name); }
};

TEST_F(CaptureUiTree, WritesTheTreeAroundThePointerWithItsAddress) {
  load(scenario());
  const auto path = capture();
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, sites("Player.json"));
  const Json sample = read_sample(*path);
  EXPECT_EQ(sample["cursor"], Json({{"x", 50}, {"y", 50}}));
  EXPECT_EQ(
      sample["window"],
      Json({{"title", "Player"}, {"process", "player.exe"}, {"hwnd", 60u}, {"url", "https://video.example/watch"}}));
  EXPECT_EQ(sample["count_levels"], 4u);
  EXPECT_EQ(sample["levels"][0]["node"]["rid"], "4");
  EXPECT_EQ(sample["levels"][3]["node"]["rid"], "1");
  EXPECT_EQ(sample["descendants"].size(), 2u);
  EXPECT_EQ(capture_cells().last_capture_window.load(), 60u);
  const std::string errors = log("error.log");
  EXPECT_NE(errors.find("UiaDump page-url=https://video.example/watch len=27"), std::string::npos) << errors;
  EXPECT_NE(errors.find("UiaDump saved " + *path), std::string::npos) << errors;
}

TEST_F(CaptureUiTree, EveryVisitedElementIsProgressAndAHeartbeat) {
  load(scenario());
  ASSERT_TRUE(capture().has_value());
  // Ancestors: 4 steps (the last finds no parent). Level children: 2 + 1 + 2 + 1.
  // Descendants: 2. The address search entered the window and the address bar.
  EXPECT_EQ(capture_cells().dump_progress.load(), 12u);
  EXPECT_EQ(capture_cells().worker_heartbeat.load(), 14u);
}

TEST_F(CaptureUiTree, PointerOnTheOwnNoticeCapturesWhatLiesBeneath) {
  Json doc = scenario();
  doc["windows"].insert(doc["windows"].begin(), Json::parse(R"({"hwnd": 90, "class": "KelvorantTooltip",
                                                              "rect": {"l": 0, "t": 0, "w": 480, "h": 320}})"));
  doc["tree"]["children"].insert(doc["tree"]["children"].begin(),
                                 Json::parse(R"({"type": "window", "rid": "9", "hwnd": 90,
                                                 "rect": {"l": 0, "t": 0, "w": 480, "h": 320}})"));
  auto& desktop = load(doc);
  capture_cells().popup_window = 90;
  const auto path = capture();
  ASSERT_TRUE(path.has_value());
  const Json sample = read_sample(*path);
  EXPECT_EQ(sample["window"]["hwnd"], 60u);
  EXPECT_EQ(sample["levels"][0]["node"]["rid"], "4");
  EXPECT_EQ(desktop.input_log(), std::vector<std::string>{"hide hwnd=0x5a"});
  EXPECT_EQ(clock_.tick_ms(), 1040u);  // the notice had 40 ms to go
}

TEST_F(CaptureUiTree, SameWindowIsRefusedUpTo2999MsAfterThePreviousEnd) {
  struct Row {
    std::uint64_t last_window;
    std::int64_t ended_ms_ago;
    bool refused;
    std::string elapsed;
  };
  const Row rows[] = {
      {60, 2999, true, "2999"}, {60, 3000, false, ""},
      {60, 0, true, "0"},       {60, -500, true, "0"},  // an end stamped after now counts as just now
      {61, 0, false, ""},       {0, 0, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.last_window << " " << row.ended_ms_ago);
    load(scenario("Player " + std::to_string(row.ended_ms_ago)));
    reset_capture_cells();
    capture_cells().last_capture_window = row.last_window;
    capture_cells().last_capture_end_ms = platform::unix_time_ms() - row.ended_ms_ago;
    const auto path = capture();
    EXPECT_EQ(path.has_value(), !row.refused);
    EXPECT_EQ(capture_cells().dump_suppressed.load(), row.refused);
    EXPECT_EQ(capture_cells().last_capture_window.load(), 60u);
    const std::string line = "UiaDump|suppressed|reason=same-window-within-" + row.elapsed + "ms-after-previous-end";
    EXPECT_EQ(log("error.log").find(line) != std::string::npos, row.refused);
    std::filesystem::remove(fs::path_from_utf8(path_in_exe_dir("logs/error.log")));
  }
}

// Moves the capture epoch, as the watchdog does, when a FindAll of the marked
// element takes its time.
class RetiringClock final : public platform::Clock {
 public:
  explicit RetiringClock(platform::ManualClock& base) : base_(base) {}
  std::uint32_t tick_ms() override { return base_.tick_ms(); }
  std::int64_t system_time_us() override { return base_.system_time_us(); }
  void sleep_ms(std::uint32_t ms) override {
    base_.advance_ms(ms);
    if (ms == kRetireMs) capture_cells().capture_epoch.fetch_add(1);
  }
  static constexpr std::uint32_t kRetireMs = 777;

 private:
  platform::ManualClock& base_;
};

TEST_F(CaptureUiTree, WatchdogRetirementAbandonsTheCapture) {
  struct Row {
    std::string slow_rid;  // whose children listing is slow
    bool aborted_line;
  };
  const Row rows[] = {
      {"2", false},  // in the address search
      {"1", false},  // while the levels are listed
      {"5", true},   // while the descendants are walked
  };
  RetiringClock retiring(clock_);
  platform::ScopedClock scope(retiring);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.slow_rid);
    Json doc = scenario();
    (*node_with_rid(doc["tree"], row.slow_rid))["faults"]["find_all_ms"] = RetiringClock::kRetireMs;
    load(doc);
    reset_capture_cells();
    EXPECT_EQ(capture(), std::nullopt);
    EXPECT_EQ(log("error.log").find("UiaDump aborted|reason=worker-retired-mid-capture") != std::string::npos,
              row.aborted_line);
    EXPECT_EQ(log("error.log").find("UiaDump saved"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(fs::path_from_utf8(sites("Player.json"))));
    std::filesystem::remove(fs::path_from_utf8(path_in_exe_dir("logs/error.log")));
  }
}

TEST_F(CaptureUiTree, NothingUnderThePointerIsNoCaptureAndNoLine) {
  Json doc = scenario();
  doc["faults"]["element_from_point_fails"] = true;
  load(doc);
  EXPECT_EQ(capture(), std::nullopt);
  EXPECT_EQ(log("error.log"), "");
  EXPECT_EQ(capture_cells().last_capture_window.load(), 0u);
}

TEST_F(CaptureUiTree, FileNamesFromTitlesAndProcesses) {
  struct Row {
    std::string title, process, file;
  };
  const Row rows[] = {
      {"a/b:c?", "player.exe", "a_b_c_.json"},
      {"Report. . ", "player.exe", "Report.json"},
      {"   ", "Chrome.exe", "chrome.exe_1765500000.json"},
      {"", "", "untitled.json"},
      {"CON", "player.exe", "_CON.json"},
      {"Report", "player.exe", "Report_2.json"},  // the earlier Report.json stays
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title + " | " + row.process);
    Json doc = scenario(row.title, row.process);
    if (row.process.empty()) doc["windows"][0].erase("process");
    load(doc);
    winutil_reset_for_tests();  // the process name is cached per window
    reset_capture_cells();
    EXPECT_EQ(capture(), sites(row.file));
  }
  EXPECT_TRUE(std::filesystem::exists(fs::path_from_utf8(sites("Report.json"))));
}

TEST_F(CaptureUiTree, LongAddressIsLoggedCutAtACharacterBoundary) {
  Json doc = scenario();
  const std::string url = "https://video.example/" + std::string(57, 'a') + "\u00e9\u00e9";  // byte 80 inside é
  (*node_with_rid(doc["tree"], "7"))["patterns"]["Value"]["value"] = url;
  load(doc);
  ASSERT_TRUE(capture().has_value());
  EXPECT_NE(log("error.log").find("UiaDump page-url=" + url.substr(0, 79) + " len=83"), std::string::npos)
      << log("error.log");
}

// A chain of `depth` panes below the window with the pointer on the deepest,
// which has `children` leaf children, each with one child of its own.
Json deep_desktop(int depth, int children, int below) {
  Json leaf = {{"type", "button"}, {"rid", "100"}, {"rect", {{"l", 10}, {"t", 10}, {"w", 5}, {"h", 5}}}};
  Json kids = Json::array();
  for (int i = 0; i < children; ++i) {
    Json chain = {{"type", "text"}, {"rid", "200," + std::to_string(i)}};
    Json top = chain;
    for (int d = 1; d < below; ++d)
      top = {{"type", "group"},
             {"rid", "300," + std::to_string(i) + "," + std::to_string(d)},
             {"children", Json::array({top})}};
    kids.push_back(top);
  }
  leaf["children"] = kids;
  Json node = leaf;
  for (int d = 0; d < depth; ++d) {
    node = {{"type", "pane"},
            {"rid", "400," + std::to_string(d)},
            {"rect", {{"l", 0}, {"t", 0}, {"w", 100}, {"h", 100}}},
            {"children", Json::array({node})}};
  }
  return {{"cursor", {{"x", 12}, {"y", 12}}},
          {"windows",
           Json::array({{{"hwnd", 5}, {"title", "Deep"}, {"rect", {{"l", 0}, {"t", 0}, {"w", 100}, {"h", 100}}}}})},
          {"tree", node}};
}

std::size_t count_nodes(const Json& nodes, std::size_t& deepest, std::size_t depth = 1) {
  std::size_t n = 0;
  for (const Json& node : nodes) {
    deepest = std::max(deepest, depth);
    n += 1 + count_nodes(node["children"], deepest, depth + 1);
  }
  return n;
}

TEST_F(CaptureUiTree, WalksKeepTheirLimits) {
  struct Row {
    int depth, children, below;
    std::size_t levels, descendants, generations, progress;
  };
  const Row rows[] = {
      // 70 ancestors: the element and 60 of them; 60 climbing steps.
      {70, 1, 1, 61, 1, 1, 60 + 60 * 1 + 1 + 1},
      // No parent at all: one level.
      {0, 0, 1, 1, 0, 0, 1},
      // 30 generations are listed, the 31st is not.
      {1, 1, 31, 2, 30, 30, 2 + 1 + 1 + 30},
      {1, 1, 30, 2, 30, 30, 2 + 1 + 1 + 30},
      // 1,500 children: the first 1,400 in pre-order, and the one where the walk stopped counts too.
      {1, 1500, 1, 2, 1400, 1, 2 + 60 + 1 + 1401},
      // Nested: the budget runs out inside the 467th subtree; the top level stops at its next child.
      {1, 700, 3, 2, 1400, 3, 2 + 60 + 1 + 1401},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.depth << " " << row.children << " " << row.below);
    load(deep_desktop(row.depth, row.children, row.below));
    reset_capture_cells();
    const auto path = capture();
    ASSERT_TRUE(path.has_value());
    const Json sample = read_sample(*path);
    std::filesystem::remove(fs::path_from_utf8(*path));
    EXPECT_EQ(sample["count_levels"], row.levels);
    EXPECT_EQ(sample["levels"].size(), row.levels);
    std::size_t deepest = 0;
    EXPECT_EQ(count_nodes(sample["descendants"], deepest), row.descendants);
    EXPECT_EQ(deepest, row.generations);
    EXPECT_EQ(capture_cells().dump_progress.load(), row.progress);
  }
}

}  // namespace
}  // namespace kv
