#include <algorithm>
#include <numeric>

#include "uia/test_fixture.h"

namespace kv::test {
namespace {

// root(1) -> a(2) [-> a1(4) slider, a2(5) button -> a21(7) slider], b(3) button [-> b1(6) slider]
const Json kTree = {{"tree",
                     {{"type", "pane"},
                      {"rid", "1"},
                      {"hwnd", 1},
                      {"children",
                       {{{"type", "group"},
                         {"rid", "2"},
                         {"children",
                          {{{"type", "slider"}, {"rid", "4"}},
                           {{"type", "button"}, {"rid", "5"}, {"children", {{{"type", "slider"}, {"rid", "7"}}}}}}}},
                        {{"type", "button"},
                         {"rid", "3"},
                         {"name", "Playback speed"},
                         {"children", {{{"type", "slider"}, {"rid", "6"}}}}}}}}}};

std::vector<std::string> keys(const std::vector<UiaElement>& v) {
  std::vector<std::string> out;
  for (const auto& e : v) out.push_back(runtime_id_key(e));
  return out;
}

class UiaWalkTest : public UiaTest {
 protected:
  UiaElement root() { return element_from_handle(1); }
  UiaElement find(const std::string& rid) {
    const auto all = find_all(root(), UiaCondition::truth(), TreeScope::subtree);
    for (const auto& e : all.value_or(std::vector<UiaElement>{})) {
      if (runtime_id_key(e) == rid) return e;
    }
    return {};
  }
  Json with_faults(const std::string& rid, Json faults) {
    Json doc = kTree;
    std::function<void(Json&)> visit = [&](Json& n) {
      if (n["rid"] == rid) n["faults"] = faults;
      if (n.contains("children")) {
        for (auto& c : n["children"]) visit(c);
      }
    };
    visit(doc["tree"]);
    return doc;
  }
};

TEST_F(UiaWalkTest, ParentChildrenAndSearches) {
  start(kTree);
  EXPECT_EQ(runtime_id_key(parent(find("7"))), "5");
  EXPECT_FALSE(parent(root()));  // the top of the tree
  EXPECT_EQ(keys(child_elements(root())), (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(keys(*find_all_by_control_type(root(), "Slider")), (std::vector<std::string>{"4", "7", "6"}));
  EXPECT_EQ(keys(walk_find_by_control_type(root(), "slider", 3)), (std::vector<std::string>{"4", "7", "6"}));
  EXPECT_EQ(keys(walk_find_by_control_type(root(), "slider", 2)), (std::vector<std::string>{"4", "6"}));
  EXPECT_TRUE(walk_find_by_control_type(root(), "slider", 0).empty());
  EXPECT_EQ(keys(walk_find_by_control_type(root(), "group", 1)), (std::vector<std::string>{"2"}));
  EXPECT_TRUE(walk_find_by_control_type(find("3"), "button", 5).empty());  // the start is never tested
  // Several types in one walk: a list per type, each in walk order, with the properties read.
  constexpr std::string_view kTypes[] = {"Slider", "button"};
  const auto by_type = walk_find_by_control_types(root(), kTypes, 2);
  ASSERT_EQ(by_type.size(), 2u);
  EXPECT_EQ(by_type[0].size(), 2u);
  EXPECT_EQ(key_of(by_type[0][1].element), "6");
  EXPECT_EQ(by_type[1].size(), 2u);
  EXPECT_EQ(by_type[1][1].properties.name, "playback speed");

  // An element of two listed types goes to the first list only; the root is tested too.
  const auto lists = walk_collect_by_control_types(root(), {"Button", "pane", "button", "slider"}, 400, 300);
  ASSERT_EQ(lists.size(), 4u);
  EXPECT_EQ(keys(lists[0]), (std::vector<std::string>{"5", "3"}));
  EXPECT_EQ(keys(lists[1]), (std::vector<std::string>{"1"}));
  EXPECT_TRUE(lists[2].empty());
  EXPECT_EQ(keys(lists[3]), (std::vector<std::string>{"4", "7", "6"}));
}

// A sample's level lists the level below again, without its subtree; through
// the MSAA proxy a video element of the same box reads alike, and keeps its own.
TEST_F(UiaWalkTest, ALevelsLookAlikeChildKeepsItsSubtree) {
  const Json box = {{"l", 0}, {"t", 0}, {"w", 640}, {"h", 360}};
  start({{"levels",
          {{{"node", {{"rid", "1,0"}, {"type", "group"}, {"rect", box}}}},
           {{"node", {{"rid", "1,1"}, {"type", "group"}, {"hwnd", 1}}},
            {"children",
             {{{"type", "group"}, {"rect", box}, {"children", {{{"rid", "3,1"}, {"type", "image"}, {"rect", box}}}}},
              {{"type", "group"}, {"rect", box}}}}}}}});
  const std::vector<std::string> found = keys(*find_all(root(), UiaCondition::truth(), TreeScope::descendants));
  EXPECT_EQ(found.size(), 3u) << "the level below, the video element and its frame";
  EXPECT_EQ(std::count(found.begin(), found.end(), "1,0"), 1);
  EXPECT_EQ(std::count(found.begin(), found.end(), "3,1"), 1);
}

TEST_F(UiaWalkTest, TextConditionsIgnoreCaseAndMayMatchSubstrings) {
  start(kTree);
  const auto client = uia_automation();
  const auto whole = string_property_condition(client, platform::prop::kName, "PLAY", false);
  const auto part = string_property_condition(client, platform::prop::kName, "PLAY", true);
  ASSERT_TRUE(whole && part);
  EXPECT_FALSE(find_first(root(), *whole));
  EXPECT_EQ(runtime_id_key(find_first(root(), *part)), "3");
  const auto exact = string_property_condition(client, platform::prop::kName, "playback SPEED", false);
  EXPECT_EQ(runtime_id_key(find_first(root(), *exact)), "3");
  const auto not_slider =
      UiaCondition::combine(UiaCondition::Kind::negate, {UiaCondition::property(platform::prop::kControlType, 50015)});
  EXPECT_EQ(keys(*find_all(root(), not_slider, TreeScope::children)), (std::vector<std::string>{"2", "3"}));
}

// The client builds a condition value once: the last 64 it built are
// answered from memory, a failed one is tried again, and a new client
// builds its own.
TEST_F(UiaWalkTest, TheClientBuildsEachOfItsLastSixtyFourConditionsOnce) {
  const auto named = [](int i) { return UiaCondition::property(platform::prop::kName, "name " + std::to_string(i)); };
  struct Row {
    const char* what;
    std::vector<int> built_before;  // conditions built earlier, in order
    int asked;
    bool new_client;
    std::uint64_t built;  // calls to build the condition asked for
  };
  std::vector<int> sixty_four(64), sixty_five(65);
  std::iota(sixty_four.begin(), sixty_four.end(), 0);
  std::iota(sixty_five.begin(), sixty_five.end(), 0);
  const Row rows[] = {
      {"never built", {}, 0, false, 1},
      {"built before", {0}, 0, false, 0},
      {"the first of the last 64 built", sixty_four, 0, false, 0},
      {"the first of the last 65 built", sixty_five, 0, false, 1},
      {"built before by the session's last client", {0}, 0, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    start(kTree);
    for (const int i : row.built_before) ASSERT_TRUE(can_make_condition(uia_automation(), named(i)));
    if (row.new_client) {
      uia_session_reset();
      ASSERT_EQ(uia_init(), std::nullopt);
    }
    desktop_->reset_counters();
    EXPECT_TRUE(can_make_condition(uia_automation(), named(row.asked)));
    EXPECT_EQ(desktop_->uia_calls("create_condition"), row.built);
    uia_reset_for_tests();
  }
  // A condition the client failed to build is tried again.
  start({{"faults", {{"conditions_fail", true}}}, {"tree", kTree["tree"]}});
  EXPECT_FALSE(can_make_condition(uia_automation(), named(0)));
  EXPECT_FALSE(can_make_condition(uia_automation(), named(0)));
  EXPECT_EQ(desktop_->uia_calls("create_condition"), 2u);
}

TEST_F(UiaWalkTest, SlowFindAllBacksOffAcrossTheTickWrap) {
  enable_logs();
  auto& d = start(with_faults("1", {{"find_all_ms", 3000}}));
  const auto r = root();
  const auto a = walk_find_by_control_type(r, "group", 1).at(0);
  const auto slow = find_all(r, UiaCondition::truth(), TreeScope::children);
  ASSERT_TRUE(slow);  // the slow call's own answer counts
  EXPECT_EQ(slow->size(), 2u);
  EXPECT_EQ(count_of(log("forensics.log"), "find-all-slow|elapsed=3000ms|backoff=2000ms|scope=Children\n"), 1u);
  EXPECT_EQ(find_all_backoff_until(), 1000u + 3000u + 2000u);

  d.reset_counters();
  clock_.advance_ms(1999);
  EXPECT_FALSE(find_all(a, UiaCondition::truth(), TreeScope::children));
  EXPECT_FALSE(find_all_by_control_type(r, "slider"));
  EXPECT_EQ(d.uia_calls("find_all"), 0u);
  // FindFirst and the capture's children are not held back; child_elements
  // falls back to the raw view.
  EXPECT_TRUE(find_first(r, UiaCondition::truth()));
  EXPECT_EQ(children_with_cache(*full_cache_request(), UiaCondition::truth(), a).size(), 2u);
  EXPECT_EQ(keys(child_elements(a)), (std::vector<std::string>{"4", "5"}));
  EXPECT_EQ(find_all_backoff_until(), 6000u);  // a refused call never extends it
  clock_.advance_ms(1);
  EXPECT_TRUE(find_all(a, UiaCondition::truth(), TreeScope::children));

  // A deadline computed past the 32-bit tick range ends at once.
  clock_.set_tick(0xFFFFF000u);
  find_all(r, UiaCondition::truth(), TreeScope::children);
  EXPECT_EQ(find_all_backoff_until(), 0xFFFFF000u + 3000u + 2000u);
  EXPECT_TRUE(find_all(a, UiaCondition::truth(), TreeScope::children));
}

TEST_F(UiaWalkTest, BackOffSettings) {
  enable_logs();
  set_config("Cache", "FindAllTimeoutMs", 0);
  start(with_faults("1", {{"find_all_ms", 60000}}));
  find_all(root(), UiaCondition::truth(), TreeScope::children);
  EXPECT_TRUE(find_all(root(), UiaCondition::truth(), TreeScope::children));
  EXPECT_EQ(find_all_backoff_until(), 0u);

  set_config("Cache", "FindAllTimeoutMs", 3000);
  set_config("Cache", "UiaBackoffMs", 0);
  load_uia_timing();
  find_all(root(), UiaCondition::truth(), TreeScope::children);
  EXPECT_EQ(count_of(log("forensics.log"), "|backoff=0ms|"), 1u);
  EXPECT_TRUE(find_all(find("2"), UiaCondition::truth(), TreeScope::children));

  // A time-out of 0 ignores a deadline that is still running.
  set_config("Cache", "UiaBackoffMs", 2000);
  load_uia_timing();
  find_all(root(), UiaCondition::truth(), TreeScope::children);
  ASSERT_FALSE(find_all(root(), UiaCondition::truth(), TreeScope::children));
  set_config("Cache", "FindAllTimeoutMs", 0);
  load_uia_timing();
  EXPECT_TRUE(find_all(root(), UiaCondition::truth(), TreeScope::children));
}

TEST_F(UiaWalkTest, SlowCallsAreWrittenToThePerfLogFromThreeMilliseconds) {
  enable_perf();
  for (const std::uint32_t ms : {2u, 3u}) {
    SCOPED_TRACE(ms);
    start(with_faults("1", {{"find_all_ms", ms}}));
    find_all(root(), UiaCondition::truth(), TreeScope::children);
    EXPECT_EQ(count_of(log("perf.log"), "[uia.find_all] " + std::to_string(ms) + "ms |scope=Children\n"),
              ms >= 3 ? 1u : 0u);
  }
}

TEST_F(UiaWalkTest, ChildrenComeFromTheRawViewWhenFindAllAnswersNone) {
  start(with_faults("2", {{"find_all_empty", true}}));
  const auto a = find("2");
  EXPECT_TRUE(find_all(a, UiaCondition::truth(), TreeScope::children)->empty());
  EXPECT_EQ(keys(child_elements(a)), (std::vector<std::string>{"4", "5"}));
}

TEST_F(UiaWalkTest, FailuresGiveNoneOrEmpty) {
  start(with_faults("2", {{"find_all_fails", true}, {"walk_fails", true}, {"find_first_fails", true}}));
  const auto a = find("2");
  EXPECT_FALSE(find_all(a, UiaCondition::truth(), TreeScope::children));
  EXPECT_TRUE(child_elements(a).empty());
  EXPECT_FALSE(find_first(a, UiaCondition::truth()));
  EXPECT_TRUE(children_with_cache(*full_cache_request(), UiaCondition::truth(), a).empty());
  EXPECT_FALSE(parent(a));
  EXPECT_TRUE(walk_find_by_control_type(a, "slider", 5).empty());
  // The failed step from 2 also ends the listing of its siblings.
  EXPECT_TRUE(walk_find_by_control_type(root(), "slider", 5).empty());
}

TEST_F(UiaWalkTest, ElementsVanishingMidWalk) {
  auto& d = start(kTree);
  const auto r = root();
  // Element 5 dies while the walk is under way: its subtree is lost, the rest is found.
  d.kill_element("5");
  EXPECT_EQ(keys(walk_find_by_control_type(r, "slider", 5)), (std::vector<std::string>{"4", "6"}));
  const auto lists = walk_collect_by_control_types(r, {"button", "slider"}, 400, 0);
  EXPECT_EQ(keys(lists[0]), (std::vector<std::string>{"3"}));
  // An element that vanishes right after it was found reads as nothing.
  start(with_faults("4", {{"vanish_after_calls", 0}}));
  const auto gone = find_first(root(), UiaCondition::property(platform::prop::kControlType, 50015));
  ASSERT_TRUE(gone);
  EXPECT_EQ(runtime_id_key(gone), "");
  EXPECT_FALSE(node_properties(gone).ok);
  EXPECT_FALSE(element_rect(gone).ok);
  EXPECT_FALSE(is_element_alive(gone, 0));
  EXPECT_FALSE(parent(gone));
}

TEST_F(UiaWalkTest, BudgetedWalkAbortsAndDropsWhatItFound) {
  enable_logs();
  Json kids = Json::array();
  for (int i = 0; i < 500; ++i) kids.push_back({{"type", "button"}, {"rid", "9," + std::to_string(i)}});
  auto& d = start({{"tree", {{"type", "pane"}, {"rid", "1"}, {"hwnd", 1}, {"children", kids}}}});
  const auto r = root();
  d.reset_counters();
  const auto lists = walk_collect_by_control_types(r, {"Button", "Slider"}, 400, 300);
  EXPECT_TRUE(lists[0].empty() && lists[1].empty());
  EXPECT_EQ(count_of(log("forensics.log"), "walk-abort|ct=Button+Slider|visited=401|elapsed=0ms\n"), 1u);
  // No child is read that the walk could not visit: the 400th, the walk's
  // 401st element, aborts it.
  EXPECT_EQ(d.uia_calls("walk_next_sibling"), 399u);
  EXPECT_EQ(walk_collect_by_control_types(root(), {"Button"}, 501, 0)[0].size(), 500u);
}

// Below the root of kTree, a walk three levels deep reads six elements, two
// levels deep five.
TEST_F(UiaWalkTest, TypeWalkFindsNothingPastItsNodeBudget) {
  start(kTree);
  const struct {
    std::uint64_t depth, budget;
    std::vector<std::string> found;
  } rows[] = {
      {3, 6, {"4", "7", "6"}}, {3, 5, {}}, {2, 5, {"4", "6"}}, {2, 4, {}}, {1, 0, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.depth) + " levels, budget " + std::to_string(row.budget));
    EXPECT_EQ(keys(walk_find_by_control_type(root(), "slider", row.depth, row.budget)), row.found);
  }
}

// A player holding 10,000 time texts: one walk costs calls in proportion to
// its budget (4,642 calls; 50,502 without one), not to the page.
TEST_F(UiaWalkTest, TypeWalkOverAHugePageStaysWithinItsBudget) {
  enable_logs();
  Json rows = Json::array();
  for (int r = 0; r < 100; ++r) {
    Json texts = Json::array();
    for (int i = 0; i < 100; ++i) texts.push_back({{"type", "text"}, {"name", "0:" + std::to_string(10 + i % 50)}});
    rows.push_back({{"type", "group"}, {"children", std::move(texts)}});
  }
  auto& d = start({{"tree", {{"type", "pane"}, {"rid", "1"}, {"hwnd", 1}, {"children", std::move(rows)}}}});
  const auto r = root();
  d.reset_counters();
  EXPECT_TRUE(walk_find_by_control_type(r, "text", 8).empty());
  // A step of the walk and a few property reads per element read.
  EXPECT_LE(d.uia_calls(), 5 * kWalkNodeBudget);
  EXPECT_EQ(count_of(log("forensics.log"), "walk-abort|ct=text|read=" + std::to_string(kWalkNodeBudget + 1) +
                                               "|budget=" + std::to_string(kWalkNodeBudget) + "\n"),
            1u);
}

TEST_F(UiaWalkTest, BudgetedWalkStopsAtItsTimeBudget) {
  enable_logs();
  Json kids = Json::array();
  for (int i = 0; i < 10; ++i) {
    kids.push_back({{"type", "button"}, {"rid", "9," + std::to_string(i)}, {"faults", {{"read_ms", 60}}}});
  }
  start({{"tree", {{"type", "pane"}, {"rid", "1"}, {"hwnd", 1}, {"children", kids}}}});
  const auto r = root();
  // The walk is timed exactly, not by the tick, which moves in coarse steps on Windows.
  clock_.set_tick_step_ms(16);
  // The first child's reads take the walk past 100 ms: it stops at the next element.
  EXPECT_TRUE(walk_collect_by_control_types(r, {"button"}, 400, 100)[0].empty());
  const std::string line = log("forensics.log");
  EXPECT_NE(line.find("walk-abort|ct=button|visited=3|elapsed=120ms\n"), std::string::npos) << line;
  EXPECT_EQ(walk_collect_by_control_types(r, {"button"}, 400, 0)[0].size(), 10u);  // 0: no time limit
}

// Keyboard focus as the system models it: an element says whether it can take
// the focus, and one that cannot refuses SetFocus. Desktop files without the
// key keep focusing anything.
TEST_F(UiaWalkTest, KeyboardFocusFollowsIsKeyboardFocusable) {
  struct Row {
    const char* name;
    Json node;
    bool focusable;
    const char* log;
    bool gone = false;
  };
  const Row rows[] = {
      {"no key", Json::object(), true, "uia set_focus rid=9"},
      {"focusable", {{"focusable", true}}, true, "uia set_focus rid=9"},
      {"not focusable", {{"focusable", false}}, false, "uia set_focus rid=9 failed"},
      {"property by id", {{"props", {{"30009", false}}}}, false, "uia set_focus rid=9 failed"},
      {"property over key", {{"focusable", false}, {"props", {{"30009", true}}}}, true, "uia set_focus rid=9"},
      {"focusable but refusing",
       {{"focusable", true}, {"faults", {{"focus_fails", true}}}},
       true,
       "uia set_focus rid=9 failed"},
      {"unreadable", {{"faults", {{"current_read_fails", {30009}}}}}, false, "uia set_focus rid=9"},
      {"gone", {{"focusable", true}}, false, "uia set_focus rid=9 failed", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json child = {{"type", "group"}, {"rid", "9"}};
    child.update(row.node);
    auto& d = start({{"tree", {{"type", "pane"}, {"rid", "1"}, {"hwnd", 1}, {"children", {child}}}}});
    const UiaElement e = find("9");
    if (row.gone) d.kill_element("9");
    EXPECT_EQ(is_keyboard_focusable(e), row.focusable);
    d.clear_input_log();
    EXPECT_EQ(pattern_action(e, platform::PatternAction::set_focus),
              std::string(row.log).find("failed") == std::string::npos);
    EXPECT_EQ(d.input_log(), std::vector<std::string>{row.log});
  }
}
}  // namespace
}  // namespace kv::test
