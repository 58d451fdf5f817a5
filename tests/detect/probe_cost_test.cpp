// What detection costs on large pages under the built-in rules. The stages
// read each element's cached texts and rectangle once, in one call, so the
// backend calls of a cold probe stay a small multiple of the elements it looks
// at, not of the properties it reads; the one-shot FindAll fetches the
// controls around the pointer, not the page's; and a pass resting on the video
// found by the pass before, or beside a player where the probe missed, makes a
// few calls whatever the page.
#include <functional>

#include "detect/detect_fixture.h"
#include "detect/forget_detection.h"
#include "detect/live_page.h"
#include "detect/page_grid.h"
#include "detect/player_video.h"
#include "detect/webprobe_fixture.h"
#include "support/large_page.h"
#include "support/news_page.h"

namespace kv::test {
namespace {

class ProbeCostTest : public WebProbeTest {};

Json box_at(int l, int t, int w, int h) { return Json{{"l", l}, {"t", t}, {"w", w}, {"h", h}}; }

// A browser's window, 800 px tall, around the page's document.
Json browser_window_around(const Json& document, int width) {
  return Json{
      {"windows",
       {{{"hwnd", 256}, {"title", "Clip - Browser"}, {"process", "chrome.exe"}, {"rect", box_at(0, 0, width, 800)}}}},
      {"tree",
       {{"type", "pane"},
        {"rid", "1"},
        {"hwnd", 1},
        {"children",
         {{{"type", "window"},
           {"rid", "2"},
           {"hwnd", 256},
           {"rect", box_at(0, 0, width, 800)},
           {"children", {document}}}}}}}};
}

TEST_F(ProbeCostTest, ColdProbeOnALargePageStaysWithinItsCallBudget) {
  KV_NEEDS_REGEX();
  start(news_page());
  apply_built_in_rules();
  // Made once for the process, not per probe.
  full_cache_request();
  walk_cache_request();
  raw_view_walker();
  desktop_->reset_counters();
  DetectContext ctx = context_at(640, 400);  // the picture
  EXPECT_TRUE(probe(ctx).hit);
  EXPECT_LE(desktop_->uia_calls(), 100u) << desktop_->uia_calls("read_cached") << " cached reads";
}

// The region block looks at the levels up to the gate's fallback and fetches
// no parent beyond them.
TEST_F(ProbeCostTest, TheRegionBlockFetchesOnlyTheLevelsItExamines) {
  KV_NEEDS_REGEX();
  start(news_page());
  apply_built_in_rules();
  set_config("WebProbe", "EnableOneShotFindFirst", false);
  set_config("WebProbe", "EnableOneShotFindAll", false);
  set_config("WebProbe", "EnableAncestorDetect", false);
  set_config("VideoScore", "HitNeedsPicture", false);  // the search for the player's video climbs too
  for (const int levels : {1, 4}) {
    SCOPED_TRACE(levels);
    set_config("GateScore", "FallbackParentLevels", levels);
    DetectContext ctx = context_at(640, 400);  // the overlay over the picture, its own gate level
    desktop_->reset_counters();
    probe(ctx);
    EXPECT_EQ(desktop_->uia_calls("walk_parent"), static_cast<std::uint64_t>(levels));
  }
}

// The gate walk reads each level's texts and rectangle from what the parent
// walk fetched it with: a round trip per level, however many layout tokens
// measure it, also where no level has a rectangle.
TEST_F(ProbeCostTest, TheGateWalkMakesOneRoundTripPerLevel) {
  KV_NEEDS_REGEX();
  constexpr int kLevels = 30;
  // A custom widget under page layout that no gate token takes.
  Json node = {{"type", "custom"}, {"rid", "5,0"}, {"class", "icon-button"}, {"name", "share"}};
  for (int i = 1; i < kLevels; ++i)
    node = {{"type", "group"},
            {"rid", "5," + std::to_string(i)},
            {"class", "layout-row col-" + std::to_string(i)},
            {"children", Json::array({node})}};
  node["hwnd"] = 1;
  start({{"tree", node}});
  apply_built_in_rules();
  set_config("GateScore", "FallbackParentLevels", kLevels - 1);
  UiaElement p0 = element_from_handle(1);
  for (auto kids = child_elements(p0); !kids.empty(); kids = child_elements(p0)) p0 = kids.front();
  walk_cache_request();
  raw_view_walker();
  desktop_->reset_counters();
  DetectContext ctx;
  gate_check(ctx, p0, "Some page - Browser", "browser.exe");
  EXPECT_EQ(ctx.gate_levels.size(), static_cast<std::size_t>(kLevels));
  EXPECT_LE(desktop_->uia_calls() - desktop_->uia_calls("read_cached"), static_cast<std::uint64_t>(kLevels + 1))
      << desktop_->uia_calls("walk_parent") << " parents";
}

// A page column beside a player, and the player's box, each searched for the
// player's video: what one FindAll found below a box stands for a second
// while the box keeps its place, and answers as the search did.
TEST_F(ProbeCostTest, APlayersVideoIsSearchedForOncePerBoxASecond) {
  const auto page = [&](bool column_drifts) {
    Json column = {
        {"type", "group"},
        {"rid", "20"},
        {"rect", box_at(0, 0, 900, 3000)},
        {"children",
         {{{"type", "group"},
           {"rid", "21"},
           {"rect", box_at(100, 100, 640, 400)},
           {"children",
            {{{"type", "group"}, {"rid", "22"}, {"localized", "video"}, {"rect", box_at(100, 100, 640, 360)}},
             {{"type", "button"}, {"rid", "24"}, {"name", "Play"}, {"rect", box_at(110, 465, 30, 30)}}}}},
          {{"type", "text"}, {"rid", "25"}, {"name", "A comment"}, {"rect", box_at(100, 600, 640, 40)}}}}};
    if (column_drifts) column["drifts"] = {{"px_per_s", 10}};
    const Json document = {
        {"type", "document"}, {"rid", "3"}, {"rect", box_at(0, 0, 1000, 3000)}, {"children", {column}}};
    return browser_window_around(document, 1000);
  };
  constexpr platform::Point32 kComment{300, 620}, kPlay{125, 480};
  struct Row {
    const char* what;
    platform::Point32 first, then;
    std::uint32_t later_ms;
    bool column_drifts;
    std::uint64_t find_alls;  // of the second search
    bool found;
  };
  const Row rows[] = {
      // The column holds the video and more than its player: a miss.
      {"beside the player, 999 ms later", kComment, kComment, 999, false, 0, false},
      {"beside the player, a second later", kComment, kComment, 1000, false, 1, false},
      {"beside the player, the column moved 5 px", kComment, kComment, 500, true, 1, false},
      {"on the player's box, 999 ms later", kPlay, kPlay, 999, false, 0, true},
      {"on the player's box after beside it: another box", kComment, kPlay, 100, false, 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    start(page(row.column_drifts));
    apply_probe_rules();
    forget_player_videos();
    std::string first_why, then_why;
    const std::optional<PlayerVideo> first =
        find_player_video(element_from_point(row.first.x, row.first.y), &first_why);
    clock_.advance_ms(row.later_ms);
    desktop_->reset_counters();
    const std::optional<PlayerVideo> then = find_player_video(element_from_point(row.then.x, row.then.y), &then_why);
    EXPECT_EQ(desktop_->uia_calls("find_all"), row.find_alls);
    ASSERT_EQ(then.has_value(), row.found) << then_why;
    if (then) {
      EXPECT_EQ(then->key, "22");
      EXPECT_EQ(then->video, element_rect(find("22")));
      EXPECT_EQ(key_of(then->holder), "21");
    } else {
      EXPECT_EQ(then_why, first_why);
    }
  }
}

// The search judges only the first kPlayerVideoCandidates results worth a
// look: a player's small icons do not push its video out, pictures that are
// no video do. Videos without a runtime id are told apart by their boxes.
TEST_F(ProbeCostTest, APlayersVideoSearchLooksAtItsFirstCandidatesOnly) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* what;
    int icons, pictures;  // unnamed images before the video, 16 px and picture-sized
    bool second_video;    // a second, smaller video beside the first, both without a runtime id
    bool found;
    ElementRect video;
  };
  constexpr ElementRect first{true, 100, 100, 739, 459}, second{true, 760, 100, 1179, 359};
  const Row rows[] = {
      {"40 icons before the video", 40, 0, false, true, first},
      {"23 pictures before the video", 0, 23, false, true, first},
      {"24 pictures before the video", 0, 24, false, false, {}},
      {"40 icons and 23 pictures before the video", 40, 23, false, true, first},
      {"two videos without ids, the pointer on the second's controls", 0, 0, true, true, second},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Json box = {{"type", "group"}, {"rid", "21"}, {"rect", box_at(100, 100, row.second_video ? 1080 : 640, 400)}};
    Json kids = Json::array();
    for (int i = 0; i < row.icons; ++i)
      kids.push_back({{"type", "image"}, {"name", ""}, {"rect", box_at(110 + i, 470, 16, 16)}});
    for (int i = 0; i < row.pictures; ++i)
      kids.push_back({{"type", "image"}, {"name", ""}, {"rect", box_at(100, 100, 640, 360)}});
    const std::string video_rid = row.second_video ? "" : "22";
    kids.push_back(
        {{"type", "group"}, {"rid", video_rid}, {"localized", "video"}, {"rect", box_at(100, 100, 640, 360)}});
    if (row.second_video)
      kids.push_back({{"type", "group"}, {"rid", ""}, {"localized", "video"}, {"rect", box_at(760, 100, 420, 260)}});
    kids.push_back({{"type", "button"},
                    {"rid", "24"},
                    {"name", "Play"},
                    {"rect", box_at(row.second_video ? 770 : 110, 300, 30, 30)}});
    box["children"] = kids;
    const Json document = {{"type", "document"}, {"rid", "3"}, {"rect", box_at(0, 0, 1200, 3000)}, {"children", {box}}};
    start(browser_window_around(document, 1200));
    apply_built_in_rules();  // names an image's control type
    forget_player_videos();
    std::string why;
    const std::optional<PlayerVideo> video = find_player_video(find("24"), &why);
    ASSERT_EQ(video.has_value(), row.found) << why;
    if (video) {
      EXPECT_EQ(video->video, row.video);
    }
  }
}

// Firefox leaves the player's own box out: the video (100, 100)-(739, 459)
// and its strip of controls under it stand in a page column. The play button
// a few pixels under the picture finds no video; the seek bar in the strip
// right under it (its bottom at most a bar's share of the picture's height
// below) does, and only as a seek bar.
TEST_F(ProbeCostTest, ASeekBarInTheStripUnderAVideoFindsItInAColumn) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* what;
    const char* rid;
    int bar_top;
    bool seek_bar, found;
  };
  const Row rows[] = {
      {"the play button under the picture", "24", 470, false, false},
      {"the bar, not searched as a bar", "25", 470, false, false},
      {"the bar in the strip", "25", 470, true, true},
      {"the bar's bottom 75 px under the picture", "25", 527, true, true},
      {"76 px under it: the column's, not the strip's", "25", 528, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Json kids =
        Json::array({{{"type", "group"}, {"rid", "22"}, {"localized", "video"}, {"rect", box_at(100, 100, 640, 360)}},
                     {{"type", "button"}, {"rid", "24"}, {"name", "Play"}, {"rect", box_at(110, 470, 30, 30)}},
                     {{"type", "slider"}, {"rid", "25"}, {"name", "Seek"}, {"rect", box_at(150, row.bar_top, 500, 8)}},
                     {{"type", "text"}, {"rid", "26"}, {"name", "Headline"}, {"rect", box_at(100, 540, 900, 40)}}});
    const Json column = {{"type", "group"}, {"rid", "21"}, {"rect", box_at(0, 0, 1000, 1200)}, {"children", kids}};
    const Json document = {
        {"type", "document"}, {"rid", "3"}, {"rect", box_at(0, 0, 1200, 3000)}, {"children", {column}}};
    start(browser_window_around(document, 1200));
    apply_built_in_rules();
    forget_player_videos();
    std::string why;
    const std::optional<PlayerVideo> video = find_player_video(find(row.rid), &why, row.seek_bar);
    ASSERT_EQ(video.has_value(), row.found) << why;
    if (video) {
      EXPECT_EQ(video->video, (ElementRect{true, 100, 100, 739, 459}));
    }
  }
}

class LargePageTest : public DetectTest {
 protected:
  // A page as a new browser session: nothing known of the one before.
  void open_large_page(std::size_t elements) {
    start(large_page(elements));
    {
      auto state = STATE.lock();
      *state = AppState{};
      state->config = Json::parse(load_rules_json());
      apply_config(*state);
    }
    // Made once for the session, not per pass.
    full_cache_request();
    walk_cache_request();
    raw_view_walker();
  }
  void hit_on_picture() {
    tick_at(kLargePagePictureX, kLargePagePictureY);
    ASSERT_TRUE(active());
    later(100);
  }
};

TEST_F(LargePageTest, APassOverTheVideoFoundLastCostsAFewCallsWhateverThePageSize) {
  KV_NEEDS_REGEX();
  std::vector<std::uint64_t> cold;
  for (const std::size_t elements : {1000u, 10000u}) {
    SCOPED_TRACE(elements);
    open_large_page(elements);
    desktop_->reset_counters();
    hit_on_picture();
    // The player has no seek slider: its controls come from the FindAll,
    // which reads a few of them, not the page's thousands.
    cold.push_back(desktop_->uia_calls());
    EXPECT_LE(cold.back(), 100u);
    for (int pass = 0; pass < 3; ++pass) {
      desktop_->reset_counters();
      tick_at(kLargePagePictureX, kLargePagePictureY);
      EXPECT_TRUE(active());
      EXPECT_EQ(verdict(), (Verdict{"browser:webcheck", "hit", ""}));
      EXPECT_LE(desktop_->uia_calls(), 10u);
      later(100);
    }
  }
  // No more on a page ten times the size (the first also wakes the browser's accessibility).
  EXPECT_LE(cold[1], cold[0]);
}

TEST_F(LargePageTest, TheLastHitStandsOnlyWhileThePointerRestsOnItsElement) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* what;
    std::int32_t x, y;
    const char* killed;  // an element gone from the page, or nullptr
    bool kept;
  };
  constexpr std::int32_t x = kLargePagePictureX;
  constexpr std::int32_t y = kLargePagePictureY;
  const Row rows[] = {
      {"resting", x, y, nullptr, true},
      {"moved less than the threshold", x + 4, y - 4, nullptr, true},
      {"moved by the threshold", x + 5, y, nullptr, false},
      {"moved by the threshold upwards", x, y - 5, nullptr, false},
      {"on another element of the player", kLargePagePlayX, kLargePagePlayY, nullptr, false},
      {"the element under it replaced", x, y, kLargePagePictureRid, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    open_large_page(1000);
    hit_on_picture();
    enable_perf();
    if (row.killed) desktop_->kill_element(row.killed);
    const std::size_t before = perf_lines().size();
    tick_at(row.x, row.y);
    const std::string lines = perf_lines().substr(before);
    EXPECT_EQ(lines.find("[detect.fast3]") != std::string::npos, row.kept) << lines;
    EXPECT_EQ(lines.find("[detect.webprobe]") == std::string::npos, row.kept) << lines;
    EXPECT_TRUE(active());  // every place is on the player
  }
}

// The pointer resting on the caption below a player, where the probe misses.
class RestingMissTest : public DetectTest {
 protected:
  static constexpr std::int32_t kX = 300;
  static constexpr std::int32_t kY = 530;
  void open_player_page(const std::function<void(Json&)>& edit) {
    Json page = Json::parse(kPlayerPage);
    if (edit) edit(page);
    // The page is drawn in a child window, as browsers draw it.
    Json& frame = page["windows"][0];
    frame["children"] = Json::array(
        {{{"hwnd", 257}, {"class", "Chrome_RenderWidgetHostHWND"}, {"title", "Page"}, {"rect", frame["rect"]}}});
    open_page(page);
  }
  void open_page(const Json& page) {
    start(page);
    // Each page starts from the rules as applied, with nothing of the one before.
    if (!applied_) {
      auto state = STATE.lock();
      state->config = Json::parse(load_rules_json());
      apply_config(*state);
      applied_ = *state;
    } else {
      *STATE.lock() = *applied_;
    }
    detect_reset_for_tests();
    full_cache_request();
    walk_cache_request();
    raw_view_walker();
  }
  std::optional<AppState> applied_;
  std::uint64_t calls_of_tick_at(std::int32_t x, std::int32_t y) {
    desktop_->reset_counters();
    tick_at(x, y);
    return desktop_->uia_calls();
  }
  // An element with the caption's runtime id (spelt "019", so that the
  // caption alone can be killed): the caption as the page shows it later.
  static Json caption_as(const char* name, int top) {
    return {
        {"type", "text"}, {"rid", "019"}, {"name", name}, {"rect", {{"l", 100}, {"t", top}, {"w", 640}, {"h", 20}}}};
  }
  // Puts `node` after the caption.
  static std::function<void(Json&)> beside_caption(Json node) {
    return [node](Json& page) { region(page)["children"].push_back(node); };
  }
  static Json& document(Json& page) { return page["tree"]["children"][0]["children"][0]; }
  static Json& region(Json& page) { return document(page)["children"][0]; }
  static Json& player(Json& page) { return region(page)["children"][0]; }
  static void drift(Json& node, int px_per_s) { node["drifts"] = {{"px_per_s", px_per_s}}; }
  // The caption below `wrappers` nested groups of page layout as large as it.
  static std::function<void(Json&)> wrapped_caption(int wrappers, const std::function<void(Json&)>& then = {}) {
    return [wrappers, then](Json& page) {
      Json& kids = region(page)["children"];
      Json node = kids[1];
      for (int i = 0; i < wrappers; ++i)
        node = {{"type", "group"},
                {"rid", "40," + std::to_string(i)},
                {"class", "layout-" + std::to_string(i)},
                {"rect", node["rect"]},
                {"children", Json::array({node})}};
      kids[1] = node;
      if (then) then(page);
    };
  }
};

// A pass over the same element with nothing changed answers the miss in two
// calls (the element under the pointer, then its runtime id, texts and
// rectangle in one read); once a second it also measures the ancestors up to
// the page's document, a call each (the region and the document here). A pass
// that may see a change probes the page again.
TEST_F(RestingMissTest, APassOverTheSameUnchangedElementAnswersTheMissInTwoCalls) {
  KV_NEEDS_REGEX();
  // A second browser window under the first, whose page shows the caption's
  // element at the same place.
  const auto window_beneath = [](Json& page) {
    Json window = page["windows"][0];
    window["hwnd"] = 512;
    page["windows"].push_back(window);
    page["tree"]["children"].push_back({{"type", "window"},
                                        {"rid", "40"},
                                        {"hwnd", 512},
                                        {"rect", window["rect"]},
                                        {"children", Json::array({caption_as("A caption", 520)})}});
  };
  constexpr int kProbed = -1;
  struct Row {
    const char* what;
    std::function<void(Json&)> page;
    std::function<void()> change;
    std::int32_t dx = 0, dy = 0;
    int calls;  // of a pass that holds the miss, or kProbed
  };
  const auto kill_caption = [this] { desktop_->kill_element("19"); };
  const auto region_drifts = [](Json& page) { drift(region(page), 10); };
  const Row rows[] = {
      {"resting", nullptr, nullptr, 0, 0, 2},
      {"moved less than the threshold", nullptr, nullptr, 4, -4, 2},
      {"moved by the threshold", nullptr, nullptr, 5, 0, kProbed},
      {"moved by the threshold upwards", nullptr, nullptr, 0, -5, kProbed},
      {"the same element, as it was", beside_caption(caption_as("A caption", 520)), kill_caption, 0, 0, 2},
      {"the same element, renamed", beside_caption(caption_as("Now playing", 520)), kill_caption, 0, 0, kProbed},
      {"the same element, moved", beside_caption(caption_as("A caption", 521)), kill_caption, 0, 0, kProbed},
      {"another element", nullptr, kill_caption, 0, 0, kProbed},
      {"another window", window_beneath, [this] { desktop_->hide_window(256); }, 0, 0, kProbed},
      {"a new title, once read again", nullptr,
       [this] {
         desktop_->set_window_title(256, "Live now - Browser");
         later(400);
       },
       0, 0, kProbed},
      {"just before the measure", nullptr, [this] { later(899); }, 0, 0, 2},
      {"at the measure", nullptr, [this] { later(900); }, 0, 0, 4},
      // The measure holds for a second from when it was made.
      {"a pass after the measure", nullptr,
       [this] {
         later(900);
         tick_at(kX, kY);
         later(999);
       },
       0, 0, 2},
      {"a second after the measure", nullptr,
       [this] {
         later(900);
         tick_at(kX, kY);
         later(1000);
       },
       0, 0, 4},
      {"an ancestor moved, before the measure", region_drifts, [this] { later(899); }, 0, 0, 2},
      {"an ancestor moved, at the measure", region_drifts, [this] { later(900); }, 0, 0, kProbed},
      // Ten ancestors are measured: nine wrappers and the region, not the document.
      {"the tenth ancestor moved", wrapped_caption(9, region_drifts), [this] { later(900); }, 0, 0, kProbed},
      {"the eleventh ancestor moved", wrapped_caption(9, [](Json& page) { drift(document(page), 10); }),
       [this] { later(900); }, 0, 0, 12},
      {"a wheel turn before the probe", nullptr, [this] { wheel_burst(256, kX, kY, 2, 101); }, 0, 0, 2},
      {"a wheel turn since", nullptr, [this] { wheel_burst(256, kX, kY, 2, 100); }, 0, 0, kProbed},
      {"the rules applied again", nullptr, [] { apply_config(*STATE.lock()); }, 0, 0, kProbed},
      {"a verdict written since", nullptr,
       [] { set_detect_result(*STATE.lock(), "browser", "miss", "webcheck-miss:no-rule", {}, 256); }, 0, 0, kProbed},
      {"a video found since", nullptr, [this] { seed_video(256, kX, kY, false); }, 0, 0, kProbed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    open_player_page(row.page);
    const std::uint64_t first = calls_of_tick_at(kX, kY);
    ASSERT_EQ(verdict().result, "miss");
    later(100);
    if (row.change) row.change();
    const std::uint64_t calls = calls_of_tick_at(kX + row.dx, kY + row.dy);
    // A probe climbs from the element; a held miss reads no parent.
    const bool probed = desktop_->uia_calls("walk_parent") > 0;
    EXPECT_EQ(probed, row.calls == kProbed) << calls << " calls, " << first << " for the first pass";
    if (!probed) {
      EXPECT_EQ(calls, static_cast<std::uint64_t>(row.calls));
    }
    EXPECT_EQ(verdict().result, "miss");
    EXPECT_FALSE(active());
  }
}

// A page that turns a resting miss into a hit is found on the pass that can
// see it: the next one when the element under the pointer changes, the
// measure of the ancestors when only a box around it moves; as when the
// page was probed again every second.
TEST_F(RestingMissTest, AMissTurnsIntoAHitOnThePassThatSeesTheChange) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* what;
    std::function<void(Json&)> page;
    std::int32_t y;
    int pass;  // the first pass that finds the video
  };
  const Row rows[] = {
      // The player moves down 100 px a second: 0.9 s after the page was
      // read its box holds the pointer, 81 px below where it began.
      {"a player laid out under the pointer", [](Json& page) { drift(player(page), 100); }, 580, 8},
      // The caption inside the player's group, below its box, which moves
      // down over it: the caption stays where it is.
      {"the player's box moved over the element",
       [](Json& page) {
         Json& kids = region(page)["children"];
         player(page)["children"].push_back(kids[1]);
         kids.erase(1);
         drift(player(page), 100);
       },
       kY, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    open_player_page(row.page);
    int found = -1;
    for (int pass = 0; pass < 20 && found < 0; ++pass) {
      later(100);
      tick_at(kX, row.y);
      if (active()) found = pass;
    }
    EXPECT_EQ(found, row.pass);
    EXPECT_EQ(verdict(), (Verdict{"browser:webcheck", "hit", ""}));
  }
}

// On a stream's page of 400 comments beside its player the document names a
// stream, so the gate passes on the whole page: a pass beside the player
// costs a few dozen calls, however many comments the page holds, and a
// resting one two.
TEST_F(RestingMissTest, BesideAPlayerOnALargePageAPassCostsAFewDozenCalls) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* what;
    std::int32_t x, y;
    bool hit;
    std::uint64_t cold, moving;  // at most, per pass
    double resting;              // on average over ten seconds
  };
  const Row rows[] = {
      {"in the player's column, right of the player", kLivePageBesideX, kLivePageBesideY, false, 100, 60, 3},
      {"on the page between its columns", kLivePageMarginX, kLivePageMarginY, false, 100, 60, 3},
      {"on the picture", kLivePagePictureX, kLivePagePictureY, true, 100, 100, 3},
  };
  const std::optional<Json> page = live_page(400);
  ASSERT_TRUE(page);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    open_page(*page);
    later(100);
    const std::uint64_t cold = calls_of_tick_at(row.x, row.y);
    EXPECT_LE(cold, row.cold);
    EXPECT_EQ(active(), row.hit);
    desktop_->reset_counters();
    for (int pass = 0; pass < 100; ++pass) {
      later(100);
      tick_at(row.x, row.y);
    }
    EXPECT_LE(static_cast<double>(desktop_->uia_calls()) / 100, row.resting);
    for (int pass = 1; pass <= 10; ++pass) {
      later(100);
      EXPECT_LE(calls_of_tick_at(row.x + pass % 2 * 8, row.y), row.moving) << pass;
    }
    EXPECT_EQ(active(), row.hit);
  }
}

// Every 8 px across a comment beside the stream's player, from its text over
// its paragraph and the margin into the next column, the page's 400 comments
// drawn as plain markup draws them (the stretch of the benchmark's first line
// that meets each kind of element there): every pass misses, a cold one in at
// most 100 calls and one of a pointer moving 8 px a pass in at most 60, also
// the pass that reads the page's columns again once a second. A search that
// went on from the list of comments to the sections above it scored 400 of
// their controls at each, over 1,200 calls a pass.
TEST_F(RestingMissTest, AlongAGridBesideAPlayerAPassStaysWithinItsCallBound) {
  KV_NEEDS_REGEX();
  const std::optional<Json> page = live_page(400, Comments::plain);
  ASSERT_TRUE(page);
  open_page(*page);
  GridFigures figures;
  measure_grid_line(*desktop_, clock_, grid_points({{400, 925}, {1096, 925}}), forget_detection, figures);
  EXPECT_EQ(figures.video_passes, 0u);
  EXPECT_LE(figures.cold.worst, 100u) << "at " << figures.cold.worst_at.x << "," << figures.cold.worst_at.y;
  EXPECT_LE(figures.moving.worst, 60u) << "at " << figures.moving.worst_at.x << "," << figures.moving.worst_at.y;
}

}  // namespace
}  // namespace kv::test
