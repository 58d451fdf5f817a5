#include "uia/internal.h"
#include "uia/test_fixture.h"

namespace kv::test {
namespace {

class UiaNodesTest : public UiaTest {
 protected:
  // One element below the root, described by `node`.
  UiaElement only_child(const Json& node) {
    start({{"tree", {{"type", "pane"}, {"rid", "1"}, {"hwnd", 1}, {"children", {node}}}}});
    auto kids = child_elements(root());
    return kids.empty() ? UiaElement() : kids.front();
  }
  UiaElement root() { return element_from_handle(1); }
};

TEST_F(UiaNodesTest, TextsAreLowerCasedAndValueFallsBack) {
  STATE.lock()->control_type_names = {{50000, "Button"}};
  const struct {
    Json node;
    std::string value;
  } cases[] = {
      {{{"value", "  12:30  "}}, "12:30"},
      // The Value pattern's text wins over the LegacyIAccessible one.
      {{{"value", "0:18 of 1:00"}, {"legacy_value", "30"}}, "0:18 of 1:00"},
      {{{"value", 42}, {"legacy_value", " 45 % "}}, "45 %"},
      {{{"value", " \t "}, {"legacy_value", "7"}}, "7"},
      {{{"legacy_value", 7}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node.dump());
    Json node = c.node;
    node.update(
        Json{{"name", "Play ÄB"}, {"class", "Btn"}, {"id", "PLAY"}, {"ctltype", 50000}, {"localized", "Knopf"}});
    const NodeProperties p = node_properties(only_child(node));
    EXPECT_EQ(p.name, "play äb");
    EXPECT_EQ(p.class_name, "btn");
    EXPECT_EQ(p.automation_id, "play");
    EXPECT_EQ(p.control_type_name, "button");
    EXPECT_EQ(p.localized_type, "knopf");
    EXPECT_EQ(p.control_type_id, 50000);
    EXPECT_EQ(p.value, c.value);
    EXPECT_TRUE(p.ok);
  }
}

TEST_F(UiaNodesTest, ControlTypeNamesAndOddIds) {
  STATE.lock()->control_type_names = {{50015, "slider"}};
  NodeProperties p = node_properties(only_child({{"ctltype", 50033}, {"localized", "Pane"}}));
  EXPECT_EQ(p.control_type_name, "unknown");
  EXPECT_EQ(p.control_type_id, 50033);
  p = node_properties(only_child({{"ctltype", 60001}, {"localized", "Widget"}}));
  EXPECT_EQ(p.control_type_id, 0);
  EXPECT_EQ(p.control_type_name, "widget");
  p = node_properties(only_child({{"ctltype", 0}}));
  EXPECT_FALSE(p.ok);

  const struct {
    const char* name;
    std::int32_t id;
  } names[] = {{"Slider", 50015},    {"SLIDER", 50015}, {"datagrid", 50025}, {"", 50025},
               {"datatable", 50028}, {"appbar", 50040}, {"button", 50000}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(control_type_id_from_name(n.name), n.id);
  }
}

TEST_F(UiaNodesTest, UncachedElementIsRefreshedOnceAndEmptyCachedNameStays) {
  auto& d = start({{"tree",
                    {{"type", "pane"},
                     {"rid", "1"},
                     {"hwnd", 1},
                     {"children", {{{"name", ""}, {"class", "C"}, {"ctltype", 50000}, {"rid", "2"}}}}}}});
  const auto walker = raw_view_walker();
  const auto bare = uia_detail::raw_children(*walker, root());  // no cache request
  ASSERT_EQ(bare.size(), 1u);
  d.reset_counters();
  const NodeProperties p = node_properties(bare.front());
  EXPECT_EQ(p.class_name, "c");
  EXPECT_EQ(p.name, "");
  EXPECT_EQ(d.uia_calls("build_updated_cache"), 1u);
  EXPECT_EQ(d.uia_calls("read_current"), 0u);
  EXPECT_TRUE(cached_node_properties(bare.front()).class_name.empty());
  // An element that came with its cache is read as it is, not refreshed.
  const auto cached = child_elements(root());
  ASSERT_EQ(cached.size(), 1u);
  d.reset_counters();
  EXPECT_EQ(node_properties(cached.front()).class_name, "c");
  EXPECT_EQ(d.uia_calls("build_updated_cache"), 0u);
}

TEST_F(UiaNodesTest, FailedCachedReadFallsBackToCurrentRead) {
  const auto e = only_child({{"name", "Volume"}, {"faults", {{"cached_read_fails", {"name"}}}}});
  EXPECT_EQ(node_properties(e).name, "volume");
  const auto broken = only_child(
      {{"name", "Volume"},
       {"faults", {{"cached_read_fails", true}, {"current_read_fails", true}, {"cache_refresh_fails", true}}}});
  const NodeProperties p = node_properties(broken);
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.name, "");
}

// The cached texts come in one call; a live read is made only for a field
// whose cached read failed, and within a read scope nothing is read twice.
TEST_F(UiaNodesTest, CachedTextsInOneCallAndLiveReadsOnlyWhereTheCacheFailed) {
  STATE.lock()->control_type_names = {{50000, "Button"}};
  const struct {
    Json cached_fails;
    std::uint64_t live_reads;
    const char* expected;  // name | class | id | type | localized
  } cases[] = {
      {Json::array(), 0, "play | btn |  | button | knopf"},
      {{"name"}, 1, "play | btn |  | button | knopf"},
      {{"id"}, 1, "play | btn |  | button | knopf"},  // the live id is empty too
      {{"type", "localized"}, 2, "play | btn |  | button | knopf"},
      {{"class", "value", "legacy_value"}, 1, "play | btn |  | button | knopf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cached_fails.dump());
    const auto e = only_child({{"name", "Play"},
                               {"class", "Btn"},
                               {"ctltype", 50000},
                               {"localized", "Knopf"},
                               {"faults", {{"cached_read_fails", c.cached_fails}}}});
    auto& d = *desktop_;
    d.reset_counters();
    const ElementReadScope scope;
    cached_node_properties(e);
    node_properties(e);
    const NodeProperties p = node_properties(e);
    EXPECT_EQ(p.name + " | " + p.class_name + " | " + p.automation_id + " | " + p.control_type_name + " | " +
                  p.localized_type,
              c.expected);
    EXPECT_EQ(d.uia_calls("read_cached"), 1u);
    EXPECT_EQ(d.uia_calls("read_current"), c.live_reads);
  }
}

// The rectangle comes in the texts' cached read: scoring measures an element
// whose texts it read at no further cost, also one that has no rectangle.
TEST_F(UiaNodesTest, RectangleComesWithTheTexts) {
  const Json box = {{"l", 10}, {"t", 20}, {"w", 30}, {"h", 40}};
  const struct {
    const char* what;
    Json node;
    bool bare;  // fetched through a walker without a cache request
    bool ok;
    std::uint64_t round_trips;
  } cases[] = {
      {"fetched with it", {{"rect", box}}, false, true, 0},
      {"fetched with none", Json::object(), false, false, 0},
      {"fetched bare: the texts' refresh brings it", {{"rect", box}}, true, true, 1},
      {"its cached read fails",
       {{"rect", box}, {"faults", {{"cached_read_fails", Json::array({"rect"})}}}},
       false,
       true,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Json node = c.node;
    node["name"] = "Clip";
    node["ctltype"] = 50020;
    UiaElement e = only_child(node);
    if (c.bare) e = uia_detail::raw_children(*raw_view_walker(), root()).front();
    walk_cache_request();  // made once for the session
    auto& d = *desktop_;
    d.reset_counters();
    const ElementReadScope scope;
    EXPECT_EQ(node_properties(e).name, "clip");
    const ElementRect r = cached_element_rect(e);
    EXPECT_EQ(cached_element_rect(e), r);
    EXPECT_EQ(r, (c.ok ? ElementRect{true, 10, 20, 39, 59} : ElementRect{}));
    EXPECT_EQ(d.uia_calls() - d.uia_calls("read_cached"), c.round_trips);
  }
}

TEST_F(UiaNodesTest, SnapshotCutsLongNamesAndBuildsItsTexts) {
  const std::string long_name = std::string(249, 'a') + "é";
  const auto e = only_child({{"name", long_name}, {"class", "K"}, {"id", "I"}, {"value", "V"}, {"localized", "T"}});
  EXPECT_EQ(node_properties(e).name.size(), 251u);  // all 250 characters kept
  const NodeSnapshot s = node_snapshot(e);
  EXPECT_EQ(s.name, std::string(200, 'a') + "...");
  EXPECT_EQ(s.match_text, "k | i | " + s.name + " | V | t");
  EXPECT_EQ(s.brief, "name=" + s.name + " | value=V | type=t | class=k | id=i");
  EXPECT_EQ(node_match_text(e), s.match_text);
  EXPECT_EQ(node_brief(e), s.brief);
}

TEST_F(UiaNodesTest, RuntimeIdKeys) {
  EXPECT_EQ(runtime_id_key(only_child({{"rid", "42,-5,7"}})), "42,-5,7");
  EXPECT_EQ(runtime_id_key(only_child({{"rid", ""}})), "");
  EXPECT_EQ(runtime_id_key(UiaElement()), "");
  // Without a runtime id the snapshot is cached under the element's pointer.
  const auto e = only_child({{"rid", ""}, {"name", "x"}});
  node_snapshot(e);
  auto state = STATE.lock();
  ASSERT_EQ(state->node_snapshot_cache.size(), 1u);
  EXPECT_EQ(state->node_snapshot_cache.begin()->first.rfind("0x", 0), 0u);
}

TEST_F(UiaNodesTest, SnapshotCacheLifetime) {
  auto& d = start({{"processes", {{{"pid", 77}, {"name", "app.exe"}}}},
                   {"tree",
                    {{"type", "pane"},
                     {"rid", "1"},
                     {"hwnd", 1},
                     {"children", {{{"name", "A"}, {"rid", "2"}, {"pid", 77}}, {{"name", "B"}, {"rid", "3"}}}}}}});
  const auto kids = child_elements(root());
  ASSERT_EQ(kids.size(), 2u);
  d.reset_counters();
  const std::uint32_t first = node_snapshot(kids[0]).built_tick;
  const auto reads = d.uia_calls("read_cached");
  clock_.advance_ms(1999);
  EXPECT_EQ(node_snapshot(kids[0]).built_tick, first);  // a hit is not renewed
  EXPECT_LT(d.uia_calls("read_cached"), reads + 3);
  clock_.advance_ms(1);
  EXPECT_EQ(node_snapshot(kids[0]).built_tick, first + 2000);

  // A hit whose element died is rebuilt.
  d.set_process_exited(77, true);
  clock_.advance_ms(5);
  EXPECT_EQ(node_snapshot(kids[0]).built_tick, first + 2005);

  // A full cache gives up its oldest entry.
  STATE.lock()->node_snapshot_max_entries = 2;
  clock_.advance_ms(1);
  node_snapshot(kids[1]);
  clock_.advance_ms(1);
  node_snapshot(root());
  {
    auto state = STATE.lock();
    EXPECT_EQ(state->node_snapshot_cache.size(), 2u);
    EXPECT_EQ(state->node_snapshot_cache.count("2"), 0u);
    EXPECT_EQ(state->node_snapshot_cache.count("3"), 1u);
    state->node_snapshot_cache.clear();
  }

  // Capacity 1 keeps one entry; time to live 0 rebuilds every time; off skips the cache.
  STATE.lock()->node_snapshot_max_entries = 1;
  node_snapshot(kids[1]);
  EXPECT_EQ(STATE.lock()->node_snapshot_cache.count("3"), 1u);
  EXPECT_EQ(STATE.lock()->node_snapshot_cache.size(), 1u);
  STATE.lock()->node_snapshot_ttl_ms = 0;
  clock_.advance_ms(1);
  EXPECT_EQ(node_snapshot(kids[1]).built_tick, clock_.tick_ms());
  STATE.lock()->node_snapshot_enabled = false;
  STATE.lock()->node_snapshot_cache.clear();
  node_snapshot(kids[1]);
  EXPECT_TRUE(STATE.lock()->node_snapshot_cache.empty());

  // The watchdog's reset empties the cache under the lock.
  STATE.lock()->node_snapshot_enabled = true;
  node_snapshot(kids[1]);
  reset_node_snapshot_cache(*STATE.lock());
  EXPECT_TRUE(STATE.lock()->node_snapshot_cache.empty());
}

TEST_F(UiaNodesTest, Liveness) {
  auto& d = start(
      {{"windows", {{{"hwnd", 50}, {"class", "W"}}}},
       {"processes", {{{"pid", 10}, {"name", "a.exe"}}, {{"pid", 11}, {"name", "guarded.exe"}, {"protected", true}}}},
       {"tree",
        {{"type", "pane"},
         {"rid", "1"},
         {"hwnd", 1},
         {"children",
          {{{"rid", "2"}, {"pid", 10}}, {{"rid", "3"}}, {{"rid", "4"}, {"pid", -3}}, {{"rid", "5"}, {"pid", 11}}}}}}});
  const auto kids = child_elements(root());
  ASSERT_EQ(kids.size(), 4u);
  EXPECT_FALSE(is_element_alive(UiaElement(), 0));
  EXPECT_TRUE(is_element_alive(kids[0], 50));
  EXPECT_FALSE(is_element_alive(kids[0], 51));  // the window is gone
  EXPECT_TRUE(is_element_alive(kids[1], 0));    // no process id: the runtime id decides
  EXPECT_FALSE(is_element_alive(kids[2], 0));   // negative process id
  EXPECT_FALSE(is_element_alive(kids[3], 0));   // not even the limited query opens it
  d.set_process_exited(10, true);
  EXPECT_FALSE(is_element_alive(kids[0], 50));  // the process ended, the window is still there
  d.kill_element("3");
  EXPECT_FALSE(is_element_alive(kids[1], 0));
}

TEST_F(UiaNodesTest, Rectangles) {
  const struct {
    Json node;
    bool ok;
    ElementRect rect;
  } cases[] = {
      {{{"rect", {{"l", 10}, {"t", 20}, {"w", 30}, {"h", 40}}}}, true, {true, 10, 20, 39, 59}},
      {{{"rect_ltrb", {0, 0, 0, 0}}}, true, {true, 0, 0, 0, 0}},
      {{{"rect", {{"l", 4294965376u}, {"t", 0}, {"w", 1920}, {"h", 1080}}}}, true, {true, -1920, 0, -1, 1079}},
      {{{"rect_ltrb", {10, 10, 5, 20}}}, false, {}},                       // reversed
      {{{"rect_ltrb", {-2147483647 - 1, 0, 2147483647, 10}}}, false, {}},  // too wide
      {{{"rect_ltrb", {-1073741824, -1073741824, 1073741822, 1073741822}}},
       true,
       {true, -1073741824, -1073741824, 1073741822, 1073741822}},
      {Json::object(), false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node.dump());
    const ElementRect r = element_rect(only_child(c.node));
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.left, c.rect.left);
    EXPECT_EQ(r.top, c.rect.top);
    EXPECT_EQ(r.right, c.rect.right);
    EXPECT_EQ(r.bottom, c.rect.bottom);
  }
  // A failed refresh falls back to the current rectangle.
  const auto e = only_child({{"rect_ltrb", {1, 2, 3, 4}}, {"faults", {{"cache_refresh_fails", true}}}});
  EXPECT_TRUE(element_rect(e).ok);
  EXPECT_EQ(element_rect(e).right, 3);
}

}  // namespace
}  // namespace kv::test
