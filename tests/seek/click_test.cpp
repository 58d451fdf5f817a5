// Click delivery: real input, posted clicks to the foreground or to the host
// windows of the slider, and the refusal of every window outside the video.
#include "seek/seek_fixture.h"

namespace kv::test {
namespace {

constexpr WindowHandle kInner = 0x1004;  // a child of the browser with its client origin at (900, 450)
constexpr WindowHandle kMid = 0x1006;    // a child of the browser at (1200, 450) ...
constexpr WindowHandle kDeep = 0x1007;   // ... holding this one at (1250, 500)

class ClickTest : public SeekTest {
 protected:
  void SetUp() override {
    // The slider (rid 20) has no window of its own: its host is the document's
    // render widget. Below the player, ten windowless groups hold rid 40, so
    // that its host lies 12 levels up.
    Json chain = node("slider", "40");
    for (int i = 10; i >= 1; --i) chain = node("group", "5" + std::to_string(i), {{"children", Json::array({chain})}});
    // Elements whose host is read from the current value only (61), from the
    // cached value only (62), or that report a handle of 0 (63); and one whose
    // handle is no window (60).
    // The clicks land on rid 20 at (1000, 500), or on rid 60 below it.
    Json doc = browser_page(
        Json::array({node("slider", "20", {{"rect", rect(900, 480, 200, 40)}}), chain,
                     node("slider", "60", {{"hwnd", 0x7777}, {"rect", rect(900, 560, 200, 20)}}),
                     node("slider", "61", {{"hwnd", kInner}, {"faults", {{"cached_read_fails", {"hwnd"}}}}}),
                     node("slider", "62", {{"hwnd", kInner}, {"faults", {{"current_read_fails", {"hwnd"}}}}}),
                     node("slider", "63", {{"props", {{"30020", 0}}}})}));
    Json& children = doc["windows"][0]["children"];
    children.push_back({{"hwnd", kInner}, {"rect", rect(900, 450, 200, 100)}});
    const Json deep = {{"hwnd", kDeep}, {"rect", rect(1250, 500, 100, 100)}};
    const Json mid = {{"hwnd", kMid}, {"rect", rect(1200, 450, 300, 200)}, {"children", Json::array({deep})}};
    children.insert(children.begin(), mid);  // topmost
    start(doc);
    apply_rules();
    set_video();
  }
  ClickRequest request(const std::string& mode, const Json& options = Json::object()) {
    return {mode, find("20"), {1000, 500}, "self", "", {}, options, kBrowser, {}};
  }
  // A posted click; the first window's move arrives, a pixel aside, one further and back.
  static std::vector<std::string> posted(WindowHandle hwnd, std::int64_t lparam, bool arriving = false) {
    const std::string h = "post hwnd=" + hwnd_hex(hwnd);
    const std::string l = " lparam=" + std::to_string(lparam);
    std::vector<std::string> out = {h + " msg=0x200 wparam=0" + l};
    if (arriving)
      out.insert(out.end(), {h + " msg=0x200 wparam=0 lparam=" + std::to_string(lparam - 1),
                             h + " msg=0x200 wparam=0 lparam=" + std::to_string(lparam - 2), out[0]});
    out.insert(out.end(), {h + " msg=0x201 wparam=1" + l, h + " msg=0x202 wparam=0" + l});
    return out;
  }
  static std::vector<std::string> first_posted(WindowHandle hwnd, std::int64_t lparam) {
    return posted(hwnd, lparam, true);
  }
  static std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  // (1000, 500) in each window's client coordinates.
  static constexpr std::int64_t kInBrowser = (500 << 16) | 1000;
  static constexpr std::int64_t kInRender = (420 << 16) | 1000;
};

TEST_F(ClickTest, ControlClickPostsToTheForegroundOrTheGivenWindow) {
  struct Row {
    const char* name;
    Json options;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {"no options", Json::object(), first_posted(kBrowser, kInBrowser)},
      {"targetHwnd 0", {{"targetHwnd", 0}}, first_posted(kBrowser, kInBrowser)},
      {"targetHwnd 1.5", {{"targetHwnd", 1.5}}, first_posted(kBrowser, kInBrowser)},
      {"options not an object", Json::array({kInner}), first_posted(kBrowser, kInBrowser)},
      // Client origin (900, 450): x 100 in the low word, y 50 in the high word.
      {"targetHwnd", {{"targetHwnd", kInner}}, first_posted(kInner, (50 << 16) | 100)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    desktop_->clear_input_log();
    const std::uint32_t before = clock_.tick_ms();
    EXPECT_TRUE(post_click(request("ControlClick", row.options)));
    EXPECT_EQ(actions(), row.expected);
    EXPECT_EQ(clock_.tick_ms() - before, 300u);  // 270 ms after the move for the controls to wake, 30 after the press
  }
}

TEST_F(ClickTest, InputOutsideTheVideoWindowIsRefused) {
  struct Row {
    const char* name;
    ClickRequest click;
  };
  ClickRequest other_target = request("controlclick", {{"targetHwnd", kOtherApp}});
  ClickRequest outside_point = request("");
  outside_point.point = {2100, 100};  // over the other program
  ClickRequest no_video = request("");
  no_video.video_window = 0;
  for (const Row& row : {Row{"posted to another program", other_target},
                         Row{"clicked over another program", outside_point}, Row{"no video", no_video}}) {
    SCOPED_TRACE(row.name);
    desktop_->clear_input_log();
    EXPECT_FALSE(post_click(row.click));
    EXPECT_TRUE(actions().empty());
  }
  // The foreground belongs to another program.
  desktop_->set_foreground_window(kOtherApp);
  desktop_->clear_input_log();
  EXPECT_FALSE(post_click(request("controlclick")));
  EXPECT_TRUE(actions().empty());
}

TEST_F(ClickTest, RealInputMovesTheCursorThereAndBack) {
  for (const char* mode : {"", "click", "relative"}) {
    SCOPED_TRACE(mode);
    desktop_->clear_input_log();
    EXPECT_TRUE(post_click(request(mode)));
    EXPECT_EQ(actions(), pressed("1000,500"));
  }
}

TEST_F(ClickTest, MessageModeListsTheHostAndTheWindowsAroundTheCursor) {
  // "self": the slider's host (the render widget), then the cursor's window
  // (the render widget again), its parent and root, the foreground and its root.
  EXPECT_TRUE(post_click(request("message")));
  EXPECT_EQ(actions(), joined({first_posted(kRender, kInRender), posted(kBrowser, kInBrowser)}));

  // Forced to one window: only the slider's host.
  desktop_->clear_input_log();
  ClickRequest single = request("message", {{"forceSingleHwnd", true}});
  single.target_word = "self-only";
  single.elements = {find("3"), find("2")};
  EXPECT_TRUE(post_click(single));
  EXPECT_EQ(actions(), first_posted(kRender, kInRender));

  // "root-only": the host's root, the host itself for the empty fallback
  // word, the cursor's root; nothing else.
  desktop_->clear_input_log();
  ClickRequest root_only = request("message");
  root_only.target_word = "root-only";
  EXPECT_TRUE(post_click(root_only));
  EXPECT_EQ(actions(), joined({first_posted(kBrowser, kInBrowser), posted(kRender, kInRender)}));

  // The given window is added; windows of another program are skipped.
  desktop_->clear_input_log();
  EXPECT_TRUE(post_click(request("message", {{"targetHwnd", kInner}})));
  EXPECT_EQ(actions(),
            joined({first_posted(kRender, kInRender), posted(kInner, (50 << 16) | 100), posted(kBrowser, kInBrowser)}));
  desktop_->set_foreground_window(kOtherApp);
  desktop_->clear_input_log();
  EXPECT_TRUE(post_click(request("message", {{"targetHwnd", kOtherApp}})));
  EXPECT_EQ(actions(), joined({first_posted(kRender, kInRender), posted(kBrowser, kInBrowser)}));
}

TEST_F(ClickTest, TargetWordsPickTheWindowsAroundTheCursor) {
  // The cursor over kDeep: its parent is kMid, its root the browser.
  desktop_->set_cursor({1300, 550});
  struct Row {
    const char* word;
    std::vector<WindowHandle> windows;
  };
  const Row rows[] = {
      {"self-only", {kRender, kDeep}},
      {"root-only", {kBrowser, kRender}},
      {"parent-only", {kBrowser, kRender, kMid}},
      {"self", {kRender, kDeep, kMid, kBrowser}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    desktop_->clear_input_log();
    ClickRequest click = request("message");
    click.target_word = row.word;
    EXPECT_TRUE(post_click(click));
    std::vector<WindowHandle> windows;
    for (const std::string& line : actions())
      if (line.find(" msg=0x201 ") != std::string::npos) windows.push_back(std::stoull(line.substr(10), nullptr, 16));
    EXPECT_EQ(windows, row.windows);
  }
}

TEST_F(ClickTest, OneForcedWindowIsTheFirstRealOne) {
  // The dangling handle has no root and no parent: nothing is listed for it.
  ClickRequest click = request("message", {{"forceSingleHwnd", true}});
  click.target = find("60");
  click.point = {1000, 565};
  click.target_word = "root";
  click.fallback_word = "parent";
  click.elements = {find("20")};
  EXPECT_TRUE(post_click(click));
  EXPECT_EQ(actions(), first_posted(kBrowser, (565 << 16) | 1000));
}

TEST_F(ClickTest, MessageModeWithoutAnyWindowDeliversNothing) {
  ClickRequest lost = request("message", {{"forceSingleHwnd", true}});
  lost.target = find("40");
  EXPECT_FALSE(post_click(lost));
  EXPECT_TRUE(actions().empty());
}

TEST_F(ClickTest, HostWindowIsLookedForTwelveElementsUp) {
  EXPECT_EQ(message_target_window(find("40"), "self"), std::nullopt);  // the 13th element holds it
  EXPECT_EQ(message_target_window(parent(find("40")), "self"), kRender);
  EXPECT_EQ(message_target_window(find("20"), ""), kRender);
  EXPECT_EQ(message_target_window(find("20"), "ROOT"), kBrowser);
  EXPECT_EQ(message_target_window(find("20"), "parent-only"), kBrowser);
  EXPECT_EQ(message_target_window(find("2"), "parent"), std::nullopt);  // a top-level window has none
  EXPECT_EQ(message_target_window(find("20"), "sibling"), std::nullopt);
  // The cached handle, else the current one; a handle of 0 is none.
  EXPECT_EQ(message_target_window(find("61"), "self"), kInner);
  EXPECT_EQ(message_target_window(find("62"), "self"), kInner);
  EXPECT_EQ(message_target_window(find("63"), "self"), kRender);
}

}  // namespace
}  // namespace kv::test
