// The console probes' lines on in-memory desktops.
#include <gtest/gtest.h>

#include "base/fsutil.h"
#include "capture/page_url.h"
#include "capture/probes.h"
#include "capture_test.h"

namespace kv {
namespace {

class ConsoleProbe : public test::CaptureTest {
 protected:
  ConsoleProbe() { DEBUG_LOGGING = true; }
  ~ConsoleProbe() override { DEBUG_LOGGING = false; }

  template <class Run>
  static std::string printed(Run run) {
    ::testing::internal::CaptureStdout();
    run();
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST(ProbeText, QuotedAndCut) {
  struct Row {
    std::string text;
    std::size_t max;
    std::string quoted;
  };
  const Row rows[] = {
      {"plain", 40, "\"plain\""},
      {"say \"hi\" \\ now", 40, R"("say \"hi\" \\ now")"},
      {"a\tb\rc\nd", 40, R"("a\tb\rc\nd")"},
      {std::string("nul") + '\0' + "\x1b\x7f", 40, R"("nul\u{0}\u{1b}\u{7f}")"},
      {"\u0085next\u009f\u00a0", 40, "\"\\u{85}next\\u{9f}\u00a0\""},
      {"abcdef", 3, "\"abc\""},
      {"ab\u00e9", 3, "\"ab\""},  // the cut falls inside é
      {"ab\u00e9", 4, "\"ab\u00e9\""},
      {"", 80, "\"\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.quoted);
    EXPECT_EQ(probe_quoted(row.text, row.max), row.quoted);
  }
}

// A window (hwnd 300) with a search field holding an edit inside it, a password
// field and a text whose value reads as an address.
Json form_window() {
  return Json::parse(R"({
    "windows": [{"hwnd": 300, "class": "Form", "title": "Sign in \u00e9", "process": "app.exe",
                 "rect": {"l": 0, "t": 0, "w": 400, "h": 300}}],
    "tree": {"type": "window", "class": "FormFrame", "rid": "1", "hwnd": 300, "children": [
      {"type": "pane", "rid": "2", "children": [
        {"type": "edit", "class": "Search", "name": "Search \"all\" of the web, every page and every word", "rid": "3",
         "value": "example.com", "props": {"30019": false},
         "patterns": {"LegacyIAccessible": {"value": "  example.com  "}},
         "children": [
           {"type": "edit", "name": "Inner", "rid": "4", "props": {"30019": false},
            "patterns": {"LegacyIAccessible": {"value": "two words"}}}]}]},
      {"type": "edit", "name": "Password", "rid": "5", "props": {"30019": true},
       "patterns": {"LegacyIAccessible": {"value": "hunter2.example"}, "Value": {"value": "hunter2.example"}}},
      {"type": "edit", "name": "Unknown kind", "rid": "6", "faults": {"current_read_fails": [30019]},
       "patterns": {"LegacyIAccessible": {"value": "secret"}}},
      {"type": "edit", "name": "Long", "rid": "8", "props": {"30019": false},
       "patterns": {"LegacyIAccessible": {"value": "https://long.example/0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789tail"}}},
      {"type": "text", "name": "Link", "rid": "7", "value": "https://decoy.example"}]}
  })");
}

TEST_F(ConsoleProbe, DumpTreeListsEveryEditInPreOrderAndNeverAPassword) {
  load(form_window());
  const std::string out = printed([] { dump_tree(300); });
  EXPECT_EQ(
      out,
      "[dump-tree] root class=formframe title.len=10\n"
      "[dump-tree]   EDIT depth=2 class=search name=\"search \\\"all\\\" of the web, every page and \" value.len=0 "
      "looks_like_url=false legacy.len=11 legacy_looks_url=true value=\"\" legacy=\"example.com\"\n"
      "[dump-tree]   EDIT depth=3 class= name=\"inner\" value.len=0 looks_like_url=false legacy.len=9 "
      "legacy_looks_url=false value=\"\" legacy=\"two words\"\n"
      "[dump-tree]   EDIT depth=1 class= name=\"password\" value.len=0 looks_like_url=false legacy.len=0 "
      "legacy_looks_url=false value=\"\" legacy=\"\"\n"
      "[dump-tree]   EDIT depth=1 class= name=\"unknown kind\" value.len=0 looks_like_url=false legacy.len=0 "
      "legacy_looks_url=false value=\"\" legacy=\"\"\n"
      "[dump-tree]   EDIT depth=1 class= name=\"long\" value.len=0 looks_like_url=false legacy.len=125 "
      "legacy_looks_url=true value=\"\" legacy=\"https://long.example/"
      "012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678\"\n"
      "[dump-tree] total Edit controls=5 url-ish decoy(non-Edit) nodes=0\n");
  EXPECT_EQ(out.find("hunter2"), std::string::npos);
  EXPECT_EQ(out.find("secret"), std::string::npos);
}

TEST_F(ConsoleProbe, DumpTreeFailures) {
  load(form_window());
  EXPECT_EQ(printed([] { dump_tree(-5); }), "[dump-tree] cannot resolve HWND -5\n");
  Json broken = form_window();
  broken["faults"]["create_client"] = "no automation";
  load(broken);
  EXPECT_EQ(printed([] { dump_tree(300); }), "[dump-tree] UIA session init failed\n");
  EXPECT_EQ(printed([] { dump_browsers(); }), "[dump-browsers] UIA session init failed\n");
  EXPECT_EQ(dump_once(), std::nullopt);
}

TEST_F(ConsoleProbe, DumpTreeEntersDepthsUpTo40) {
  // Edits at depths 40 and 41, below a chain of panes.
  Json node = {{"type", "edit"}, {"name", "too deep"}};
  node = {{"type", "edit"}, {"name", "deepest"}, {"children", Json::array({node})}};
  for (int i = 0; i < 40; ++i) node = {{"type", "pane"}, {"children", Json::array({node})}};
  node["hwnd"] = 300;
  load({{"tree", node}});
  const std::string out = printed([] { dump_tree(300); });
  EXPECT_NE(out.find("EDIT depth=40 class= name=\"deepest\""), std::string::npos) << out;
  EXPECT_NE(out.find("total Edit controls=1 "), std::string::npos) << out;
}

TEST_F(ConsoleProbe, DumpTreeEntersAtMost12001Elements) {
  // The window, 11,999 texts, then two edits: the 12,001st element and the 12,002nd.
  Json children = Json::array();
  for (int i = 0; i < 11999; ++i) children.push_back({{"type", "text"}});
  children.push_back({{"type", "edit"}, {"name", "last entered"}});
  children.push_back({{"type", "edit"}, {"name", "not entered"}});
  load({{"tree", {{"type", "window"}, {"hwnd", 300}, {"children", children}}}});
  const std::string out = printed([] { dump_tree(300); });
  EXPECT_NE(out.find("name=\"last entered\""), std::string::npos);
  EXPECT_EQ(out.find("name=\"not entered\""), std::string::npos);
}

// Chromium windows: 10 (address bar found), 11 (hidden), 12 (address bar past
// the budget), 13 (other letter case), 14 (no element), 15 (a long address at
// the deepest level searched, a long title); a notepad window between them.
Json browsers() {
  Json doc = Json::parse(R"({
    "windows": [
      {"hwnd": 10, "class": "Chrome_WidgetWin_1", "title": "Lecture \u2013 Browser", "process": "chrome.exe"},
      {"hwnd": 11, "class": "Chrome_WidgetWin_1", "title": "Hidden", "process": "chrome.exe", "visible": false},
      {"hwnd": 20, "class": "Notepad", "title": "notes", "process": "notepad.exe"},
      {"hwnd": 12, "class": "Chrome_WidgetWin_1", "title": "Busy", "process": "msedge.exe"},
      {"hwnd": 13, "class": "chrome_widgetwin_1", "title": "Other case", "process": "chrome.exe"},
      {"hwnd": 14, "class": "Chrome_WidgetWin_1", "title": "No element", "process": "chrome.exe"}],
    "tree": {"type": "pane", "children": [
      {"type": "window", "hwnd": 10, "children": [
        {"type": "edit", "patterns": {"Value": {"value": "example.com"}}}]},
      {"type": "window", "hwnd": 11, "children": [
        {"type": "edit", "patterns": {"Value": {"value": "hidden.example"}}}]},
      {"type": "window", "hwnd": 12, "children": []}]}
  })");
  Json& busy = doc["tree"]["children"][2]["children"];
  for (int i = 0; i < 150; ++i) busy.push_back({{"type", "text"}});
  busy.push_back({{"type", "edit"}, {"patterns", {{"Value", {{"value", "late.example"}}}}}});
  doc["windows"].push_back({{"hwnd", 15}, {"class", "Chrome_WidgetWin_1"}, {"title", "Deep " + std::string(80, 't')}});
  Json deep = {{"type", "edit"},
               {"patterns", {{"Value", {{"value", "https://deep.example/" + std::string(190, 'p')}}}}}};
  for (int depth = 13; depth > 0; --depth) deep = {{"type", "pane"}, {"children", Json::array({deep})}};
  doc["tree"]["children"].push_back({{"type", "window"}, {"hwnd", 15}, {"children", Json::array({deep})}});
  return doc;
}

TEST_F(ConsoleProbe, DumpBrowsersListsVisibleChromiumWindowsWithTheirAddress) {
  load(browsers());
  EXPECT_EQ(printed([] { dump_browsers(); }),
            "[dump-browsers] found 4 Chrome_WidgetWin_1 top-level window(s)\n"
            "[dump-browsers] proc=chrome.exe hwnd=10 url.len=19 budget_left=138 title=Lecture \u2013 Browser\n"
            "[dump-browsers]   URL = https://example.com\n"
            "[dump-browsers] proc=msedge.exe hwnd=12 url.len=0 budget_left=0 title=Busy\n"
            "[dump-browsers]   URL EMPTY \u2014 DFS exhausted budget(140) or pruned before reaching omnibox Edit\n"
            "[dump-browsers] proc=chrome.exe hwnd=14 url.len=0 budget_left=140 title=No element\n"
            "[dump-browsers]   URL EMPTY \u2014 DFS exhausted budget(140) or pruned before reaching omnibox Edit\n"
            "[dump-browsers] proc= hwnd=15 url.len=211 budget_left=125 title=Deep " +
                std::string(75, 't') + "\n[dump-browsers]   URL = https://deep.example/" + std::string(179, 'p') +
                "\n");
}

TEST_F(ConsoleProbe, DumpBrowsersLooksAtNoMoreThan4096TopLevelWindows) {
  Json windows = Json::array();
  for (int i = 1; i <= 4097; ++i) {
    windows.push_back({{"hwnd", 1000 + i}, {"class", i >= 4096 ? "Chrome_WidgetWin_1" : "Other"}});
  }
  load({{"windows", windows}});
  const std::string out = printed([] { dump_browsers(); });
  EXPECT_NE(out.find("found 1 Chrome_WidgetWin_1"), std::string::npos) << out;
  EXPECT_NE(out.find("hwnd=5096 "), std::string::npos) << out;
}

TEST_F(ConsoleProbe, DumpBrowsersWithoutChromiumWindows) {
  load(Json::parse(R"({"windows": [{"hwnd": 20, "class": "Notepad", "title": "notes"}]})"));
  EXPECT_EQ(printed([] { dump_browsers(); }), "[dump-browsers] found 0 Chrome_WidgetWin_1 top-level window(s)\n");
}

TEST_F(ConsoleProbe, ProbesPrintNothingOutsideDebugMode) {
  load(browsers());
  DEBUG_LOGGING = false;
  EXPECT_EQ(printed([] {
              dump_browsers();
              dump_tree(10);
              dump_tree(-5);
            }),
            "");
}

TEST_F(ConsoleProbe, DumpOnceCapturesWithASessionOfItsOwn) {
  load_capture_fixture("browser_page.json");
  const auto path = dump_once();
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, fs::join(path_in_exe_dir("sites"), "Lecture _1_ _ notes \u2013 Browser.json"));
  EXPECT_EQ(uia_owner_thread(), 0u);  // no process-wide client was needed
}

}  // namespace
}  // namespace kv
