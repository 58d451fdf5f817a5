// Reading a sample into the recorded tree: ids, links and the tolerant reading rules.
#include <gtest/gtest.h>

#include <chrono>

#include "capture/replay_test_fixture.h"
#include "support/sandbox.h"

namespace kv::test {
namespace {

bool same_node(const ReplayNode& a, const ReplayNode& b) {
  return a.id == b.id && a.control_type_name == b.control_type_name && a.class_name == b.class_name &&
         a.automation_id == b.automation_id && a.name == b.name && a.value == b.value && a.children == b.children &&
         a.parent == b.parent && a.level_parent == b.level_parent && a.rect == b.rect &&
         a.control_type_id == b.control_type_id && a.localized_type == b.localized_type && a.focusable == b.focusable;
}

testing::AssertionResult same_tree(const ReplayTree& a, const ReplayTree& b) {
  if (a.chain != b.chain || a.title != b.title || a.process != b.process || a.url != b.url ||
      a.cursor_x != b.cursor_x || a.cursor_y != b.cursor_y || a.nodes.size() != b.nodes.size())
    return testing::AssertionFailure() << "the tree's own fields differ";
  for (const auto& [id, node] : a.nodes) {
    const auto other = b.nodes.find(id);
    if (other == b.nodes.end() || !same_node(node, other->second)) return testing::AssertionFailure() << "node " << id;
  }
  return testing::AssertionSuccess();
}

// The tree read from the sample's text as the replay reads it, which must be
// the tree read from the whole document.
ReplayTree tree_of(std::string_view json) {
  const Result<SampleDocument> pruned = parse_sample_text(json);
  EXPECT_TRUE(pruned) << pruned.error();
  ReplayTree t = read_ui_tree_sample(pruned ? pruned->document : Json());
  EXPECT_TRUE(same_tree(t, read_ui_tree_sample(parse_json(json).value())));
  return t;
}

std::vector<std::string> ids(const std::vector<std::string>& v) { return v; }

// Two levels with children, and descendants below level 0.
constexpr std::string_view kSample = R"({
  "cursor": {"x": -5, "y": 4294967295},
  "window": {"title": "T", "process": "Browser.EXE", "hwnd": 1, "url": "https://u.example/"},
  "levels": [
    {"depth": 0, "node": {"type": "group", "ctltype": 50026, "localized": "video", "class": "c0", "id": "i0", "name": "n0", "value": "v",
                          "rid": "1,0", "rect": {"l": 4294965376, "t": 2, "w": 3, "h": 4}},
     "children": [{"type": "button", "name": "a"}, {"type": "slider", "name": "b"}]},
    {"depth": 1, "node": {"type": "pane", "rid": "1,1"}, "children": [{"type": "group", "name": "level0 again"}]}
  ],
  "descendants": [
    {"rid": "2,1", "type": "button", "children": [{"rid": "2,2", "type": "text", "children": []}]},
    {"rid": "2,3", "type": "slider", "children": []}
  ]
})";

TEST(ReplayTree, LevelsChildrenAndDescendantsAreLinked) {
  const ReplayTree t = tree_of(kSample);
  EXPECT_EQ(t.chain, ids({"1,0", "1,1"}));
  EXPECT_EQ(t.title, "T");
  EXPECT_EQ(t.process, "Browser.EXE");
  EXPECT_EQ(t.url, "https://u.example/");
  EXPECT_EQ(t.cursor_x, -5);
  EXPECT_EQ(t.cursor_y, -1);

  const ReplayNode& p0 = lookup_node(t, "1,0");
  EXPECT_EQ(p0.control_type_name, "group");
  EXPECT_EQ(p0.control_type_id, 50026);
  EXPECT_EQ(p0.value, "v");
  EXPECT_EQ(p0.rect, (SampleRect{-1920, 2, 3, 4}));
  // Level children first (numbered by the nodes read so far), then descendants.
  EXPECT_EQ(p0.children, ids({"chain0ch1", "chain0ch2", "2,1", "2,3"}));
  EXPECT_EQ(p0.parent, "1,1");
  EXPECT_EQ(p0.level_parent, "1,1");

  const ReplayNode& p1 = lookup_node(t, "1,1");
  EXPECT_EQ(p1.children, ids({"1,0", "chain1ch4"}));
  EXPECT_FALSE(p1.parent);
  EXPECT_FALSE(p1.level_parent);

  const ReplayNode& level_child = lookup_node(t, "chain0ch2");
  EXPECT_EQ(level_child.name, "b");
  EXPECT_FALSE(level_child.parent);
  EXPECT_EQ(lookup_node(t, "2,2").parent, "2,1");
  EXPECT_EQ(lookup_node(t, "2,1").children, ids({"2,2"}));
  EXPECT_FALSE(lookup_node(t, "2,1").level_parent);
  EXPECT_EQ(t.nodes.size(), 8u);
}

// A level's children list holds the level below again, without its runtime
// id: that entry is the level below, as in the live pass's desktop. An
// element like it in another box is another element.
TEST(ReplayTree, ALevelsCopyOfTheLevelBelowIsThatLevel) {
  const ReplayTree t = tree_of(R"({
    "levels": [
      {"depth": 0, "node": {"rid": "1,0", "type": "group", "class": "v", "rect": {"l": 0, "t": 0, "w": 640, "h": 360}}},
      {"depth": 1, "node": {"rid": "1,1", "type": "group"},
       "children": [{"type": "group", "class": "v", "rect": {"l": 0, "t": 0, "w": 640, "h": 360}},
                    {"type": "group", "class": "v", "rect": {"l": 0, "t": 360, "w": 640, "h": 360}}]}
    ]
  })");
  EXPECT_EQ(lookup_node(t, "1,1").children, ids({"1,0", "chain1ch2"}));
  EXPECT_EQ(lookup_node(t, "chain1ch2").rect, (SampleRect{0, 360, 640, 360}));
  EXPECT_EQ(t.nodes.size(), 3u);
}

// Through the MSAA proxy a video element and the poster's wrapper of the same
// box are both unnamed groups without class or id: the level below is the one
// listed without a subtree, as the capture lists it; the other keeps its own.
TEST(ReplayTree, TheLevelBelowIsTheLookAlikeListedWithoutItsSubtree) {
  const ReplayTree t = tree_of(R"({
    "levels": [
      {"depth": 0, "node": {"rid": "1,0", "type": "group", "rect": {"l": 0, "t": 0, "w": 640, "h": 360}}},
      {"depth": 1, "node": {"rid": "1,1", "type": "group", "name": "video player"},
       "children": [{"type": "group", "rect": {"l": 0, "t": 0, "w": 640, "h": 360},
                     "children": [{"rid": "3,1", "type": "image", "rect": {"l": 0, "t": 0, "w": 640, "h": 360}}]},
                    {"type": "group", "rect": {"l": 0, "t": 0, "w": 640, "h": 360}},
                    {"type": "group", "rect": {"l": 0, "t": 0, "w": 640, "h": 360}, "children": []}]}
    ]
  })");
  EXPECT_EQ(lookup_node(t, "1,1").children, ids({"1,0", "chain1ch2", "chain1ch4"}));
  EXPECT_EQ(lookup_node(t, "chain1ch2").children, ids({"3,1"}));
  EXPECT_EQ(t.nodes.size(), 5u);
}

// Below a level child, its subtree as the capture writes it (runtime ids)
// and as a recording without them gives it (named as level children are);
// the level below listed again carries none.
TEST(ReplayTree, ALevelChildsSubtreeHangsBelowIt) {
  const ReplayTree t = tree_of(R"({
    "levels": [
      {"depth": 0, "node": {"rid": "1,0", "type": "slider"}},
      {"depth": 1, "node": {"rid": "1,1", "type": "group"},
       "children": [{"type": "slider", "children": [{"rid": "5,0", "type": "text"}]},
                    {"type": "group", "name": "bar",
                     "children": [{"rid": "4,1", "type": "button", "children": [{"rid": "4,2", "type": "image"}]},
                                  {"type": "text", "name": "0:05 / 3:00", "children": [{"type": "image"}]},
                                  7, {"rid": "4,1", "type": "button"}]}]}
    ]
  })");
  EXPECT_EQ(lookup_node(t, "1,1").children, ids({"1,0", "chain1ch2"}));
  EXPECT_FALSE(t.nodes.count("5,0")) << "the level below is read once";
  const ReplayNode& bar = lookup_node(t, "chain1ch2");
  EXPECT_EQ(bar.children, ids({"4,1", "chain1ch5", "4,1#dup1"}));
  EXPECT_EQ(lookup_node(t, "4,1").children, ids({"4,2"}));
  const ReplayNode& clock = lookup_node(t, "chain1ch5");
  EXPECT_EQ(clock.name, "0:05 / 3:00");
  EXPECT_EQ(clock.parent, "chain1ch2");
  EXPECT_EQ(clock.children, ids({"chain1ch6"}));
  EXPECT_EQ(recorded_parent(t, bar), &t.chain[1]);
  EXPECT_EQ(t.nodes.size(), 8u);
}

TEST(ReplayTree, RepeatedRuntimeIdsGetNumberedSuffixes) {
  const ReplayTree t =
      tree_of(R"({"levels": [{"depth": 0, "node": {"rid": "5,0"}}, {"depth": 1, "node": {"rid": "9,1"}}],
    "descendants": [{"rid": "42,7", "children": [{"rid": "42,7"}]}, {"rid": "9,1"},
                    {"rid": "5,0", "name": "skipped", "children": [{"rid": "77"}]},
                    {"rid": "", "children": [{"rid": "78"}]}, {"name": "no rid", "children": [{"rid": "79"}]}]})");
  EXPECT_EQ(lookup_node(t, "5,0").children, ids({"42,7", "9,1#dup2"}));
  EXPECT_EQ(lookup_node(t, "42,7").children, ids({"42,7#dup1"}));
  for (const char* gone : {"77", "78", "79"}) EXPECT_FALSE(t.nodes.count(gone)) << gone;
  EXPECT_EQ(lookup_node(t, "5,0").name, "");
}

TEST(ReplayTree, ReaderTakesWhateverTheDocumentHolds) {
  struct Row {
    const char* what;
    const char* json;
    std::vector<std::string> chain;
    std::size_t nodes;
  };
  const Row rows[] = {
      {"not an object", "[1, 2]", {}, 0},
      {"no levels: descendants unread", R"({"descendants": [{"rid": "1"}]})", {}, 0},
      {"levels not an array", R"({"levels": {"depth": 0}})", {}, 0},
      {"level without node: chain id, no node",
       R"({"levels": [{"depth": 0}, {"depth": 1, "node": {"rid": "b"}}]})",
       {"chain0", "b"},
       1},
      {"level not an object", R"({"levels": [7, {"depth": 3, "node": {}}]})", {"chain0", "chain3"}, 1},
      {"depth as text", R"({"levels": [{"depth": "2", "node": {"rid": ""}}]})", {"chain0"}, 1},
      {"negative depth", R"({"levels": [{"depth": -4, "node": {}}]})", {"chain-4"}, 1},
      {"wrong types everywhere",
       R"({"cursor": [1], "window": "w", "levels": [{"depth": 1.5, "node": {"type": 3, "class": null, "rid": 5,
           "ctltype": "x", "rect": [1]}, "children": {"a": 1}}], "descendants": {"rid": "x"}})",
       {"chain0"},
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const ReplayTree t = tree_of(row.json);
    EXPECT_EQ(t.chain, row.chain);
    EXPECT_EQ(t.nodes.size(), row.nodes);
  }
  const ReplayTree t = tree_of(rows[4].json);
  EXPECT_EQ(lookup_node(t, "chain3").children, ids({"chain0"}));
  const ReplayNode& missing = lookup_node(t, "chain0");
  EXPECT_TRUE(missing.id.empty() && missing.children.empty() && !missing.rect && !missing.level_parent);
  EXPECT_EQ(&lookup_node(t, ""), &missing);
}

// What the replay keeps of a sample's text reads as the whole document reads:
// every bundled case, every replay fixture, and values of every wrong kind
// where the reader looks.
TEST(ReplayTree, ReadingOnlyWhatTheReaderReadsChangesNoTree) {
  std::vector<std::string> files;
  collect_json_files(KV_SAMPLES_DIR, files);
  collect_json_files(replay_fixture("cases"), files);
  ASSERT_GT(files.size(), 100u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    tree_of(read_text(file));
  }
  tree_of(R"({"cursor": {"x": [1, 2], "y": {"a": 1}, "z": [[[1]]]}, "window": {"title": ["t"], "url": 5},
    "levels": [{"depth": [], "node": {"rid": "a", "name": {"x": 1}, "rect": {"l": [1], "t": {}, "w": null, "h": "4"},
                "children": [{"rid": "not read"}], "other": [1, 2]},
                "children": [[1], {"rid": "b", "rect": [1, 2, 3, 4]}, "c", {"type": "x", "ctltype": 2.5}]},
               {"depth": 1, "node": [1], "children": {"rid": "d"}}, {"depth": 2, "node": {"rid": "e"}, "node": 3}],
    "descendants": [{"rid": "f", "children": [{"rid": "g", "children": {"rid": "h"}}, 7, {"rid": "a"}]},
                    {"rid": "a"}, [1], {"rid": "i", "rect": {"l": 1, "t": 2, "w": 3, "h": 4, "l": 9}}],
    "levels": [{"depth": 5, "node": {"rid": "again"}}], "pid": [1, 2, 3], "count_levels": {"a": [1]}})");
  tree_of("[1, 2]");
  tree_of("7");
}

TEST(ReplayTree, RectangleNeedsAllFourKeysAndKeepsLow32Bits) {
  struct Row {
    const char* json;
    std::optional<SampleRect> rect;
  };
  const Row rows[] = {
      {R"({"l": 1, "t": 2, "w": 3})", std::nullopt},
      {R"([1, 2, 3, 4])", std::nullopt},
      {R"({"l": 1.5, "t": 2, "w": 3, "h": "x"})", SampleRect{0, 2, 3, 0}},
      {R"({"l": 4294967288, "t": 4294967296, "w": 2147483648, "h": 1})", SampleRect{-8, 0, -2147483647 - 1, 1}},
      {R"({"l": 9223372036854775807, "t": -9223372036854775808, "w": 18446744073709551615, "h": 1})",
       SampleRect{-1, 0, 0, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    EXPECT_EQ(read_rect_ltwh(parse_json(row.json).value()), row.rect);
  }
}

// The replay measures a box as the live desktop reports it: its right and
// bottom are its last pixels, one short of left + width and top + height.
TEST(ReplayTree, ABoxEndsOnItsLastPixel) {
  ReplayNode node;
  for (const SampleRect& r : {SampleRect{10, 20, 1, 1}, SampleRect{-1920, 5, 640, 360}}) {
    node.rect = r;
    EXPECT_EQ(live_rect_of(node), (ElementRect{true, r.l, r.t, r.l + r.w - 1, r.t + r.h - 1}));
  }
}

// A flat list of many children is read in linear time: the repeat test on a
// children list must not scan the list.
TEST(ReplayTree, HugeFlatChildListReadsQuickly) {
  Json doc = {{"levels", Json::array({{{"depth", 0}, {"node", {{"rid", "p"}}}}})}, {"descendants", Json::array()}};
  for (int i = 0; i < 50000; ++i) doc["descendants"].push_back({{"rid", numbered("d", i % 1000)}});
  // Processor time: a quadratic reading takes minutes, a loaded machine only stretches wall time.
  const auto start = test::thread_cpu_time();
  const ReplayTree t = read_ui_tree_sample(doc);
  EXPECT_LT(test::thread_cpu_time() - start, std::chrono::seconds(10));
  EXPECT_EQ(lookup_node(t, "p").children.size(), 50000u);
  EXPECT_EQ(lookup_node(t, "p").children.back(), "d999#dup49000");
}

// Every text is cut to SAMPLE_MAX_TEXT_BYTES, on a character boundary.
TEST(ReplayTree, LongTextsAreCut) {
  const std::size_t max = SAMPLE_MAX_TEXT_BYTES;
  struct Row {
    const char* what;
    std::string text;
    std::string read;
  };
  const Row rows[] = {
      {"at the bound", std::string(max, 'a'), std::string(max, 'a')},
      {"one byte more", std::string(max + 1, 'a'), std::string(max, 'a')},
      {"a character across the bound", std::string(max - 1, 'a') + "\u00e9z", std::string(max - 1, 'a')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Json n = node(row.text, row.text, row.text, row.text, {{"value", row.text}, {"rid", row.text}});
    Json doc = sample_doc({n}, Json::array(), row.text);
    doc["window"]["process"] = row.text;
    doc["window"]["url"] = row.text;
    const ReplayTree t = read_ui_tree_sample(doc);
    ASSERT_EQ(t.chain, ids({row.read}));
    const ReplayNode& p0 = lookup_node(t, row.read);
    for (const std::string* text :
         {&t.title, &t.process, &t.url, &p0.control_type_name, &p0.class_name, &p0.automation_id, &p0.name, &p0.value})
      EXPECT_EQ(*text, row.read);
  }
}

}  // namespace
}  // namespace kv::test
