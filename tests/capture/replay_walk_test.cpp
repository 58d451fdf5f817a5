// The ancestor walk over recorded levels and the candidate helpers.
#include "capture/heap_meter.h"
#include "capture/replay_test_fixture.h"
#include "rules/score_test_fixture.h"

namespace kv::test {
namespace {

class ReplayWalk : public ReplayTest {
 protected:
  // A record whose gate passed (as the decision leaves it before the walk).
  static ReplayRecord passed_gate() {
    ReplayRecord record;
    record.gate_score = 4;
    record.gate_matched_token = "PlayerShell";
    return record;
  }
  ReplayResult walk(const std::vector<Json>& levels, ReplayRecord record = passed_gate(),
                    const Json& descendants = Json::array()) {
    const ReplayTree t = read_ui_tree_sample(sample_doc(levels, descendants));
    record_ = std::move(record);
    return replay_ancestor_walk(t, record_, t.chain[0], "Clip", "browser.exe");
  }
  ReplayRecord record_;
};

TEST_F(ReplayWalk, GateMustBePositiveOrPassOnly) {
  ReplayRecord failed;
  const ReplayResult skipped = walk({node("group", "", "big-player")}, failed);
  EXPECT_EQ(skipped.reason, "ancestor-walk-skipped (gate not positive)");
  EXPECT_EQ(skipped.record.aw_iter, 0u);
  failed.gate_matched_token = "PassOnly";
  EXPECT_EQ(walk({node("group", "", "big-player")}, failed).reason, "ancestor-walk: depth=0 score=12.00 >= 10.00");
}

TEST_F(ReplayWalk, StopsAndSkips) {
  KV_NEEDS_REGEX();  // keyword lists match through their compiled patterns
  const Json blank = node("group");
  const Json doc_level = node("document", "", "", "", {{"ctltype", 50030}});
  const Json chat = node("group", "chat-panel");
  struct Row {
    const char* what;
    std::vector<Json> levels;
    Json patch;
    const char* reason;
    std::uint64_t iter, skip, noscore;
    bool noscore_exit;
  };
  const Row rows[] = {
      {"no-score exit after three flat levels",
       {blank, blank, blank, blank},
       Json::object(),
       "ancestor-walk: no threshold reached after 2 levels",
       3,
       0,
       3,
       true},
      {"exit depth 0 ends at the first scored level",
       {blank, blank},
       {{"Depth", {{"CheckWebVideoAncestorNoScoreExitDepth", 0}}}},
       "ancestor-walk: no threshold reached after 0 levels",
       1,
       0,
       1,
       true},
      {"negative depth limit examines nothing",
       {blank},
       {{"Depth", {{"CheckWebVideoAncestorMaxDepth", -1}}}},
       "ancestor-walk: no threshold reached after 0 levels",
       0,
       0,
       0,
       false},
      {"skipped levels leave the no-score count alone",
       {blank, doc_level, doc_level, blank, blank},
       Json::object(),
       "ancestor-walk: no threshold reached after 4 levels",
       5,
       2,
       3,
       true},
      {"document at level 0 that is the web area root is scored",
       {node("document", "", " RootWebArea ", "", {{"ctltype", 50030}})},
       Json::object(),
       "ancestor-walk: no threshold reached after 1 levels",
       1,
       0,
       1,
       false},
      {"document region named like video is scored",
       {blank, node("video region", "", "video-area", "", {{"ctltype", 50030}})},
       Json::object(),
       "ancestor-walk: no threshold reached after 2 levels",
       2,
       0,
       2,
       false},
      {"text-like type is skipped",
       {node("static text"), blank},
       Json::object(),
       "ancestor-walk: no threshold reached after 2 levels",
       2,
       1,
       1,
       false},
      {"break type",
       {blank, node("window", "", "", "", {{"ctltype", 50032}})},
       Json::object(),
       "ancestor-walk: no threshold reached after 1 levels",
       2,
       1,
       1,
       false},
      {"web host",
       {blank, node("pane", "Render-Host")},
       Json::object(),
       "ancestor-walk: no threshold reached after 1 levels",
       2,
       1,
       1,
       false},
      {"second chat level ends the walk",
       {chat, blank, chat, blank},
       Json::object(),
       "ancestor-walk: no threshold reached after 2 levels",
       3,
       1,
       2,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    apply_rules(row.patch);
    const ReplayResult r = walk(row.levels);
    EXPECT_EQ(r.reason, row.reason);
    EXPECT_FALSE(r.hit);
    EXPECT_EQ(r.record.aw_iter, row.iter);
    EXPECT_EQ(r.record.aw_skip, row.skip);
    EXPECT_EQ(r.record.aw_noscore, row.noscore);
    EXPECT_EQ(r.record.noscore_exit, row.noscore_exit);
  }
}

TEST_F(ReplayWalk, DefaultDepthLimitExaminesLevels0To35) {
  apply_rules(
      {{"Depth", {{"CheckWebVideoAncestorMaxDepth", nullptr}, {"CheckWebVideoAncestorNoScoreExitDepth", 100}}}});
  const ReplayResult r = walk(std::vector<Json>(50, node("group")));
  EXPECT_EQ(r.reason, "ancestor-walk: no threshold reached after 36 levels");
  EXPECT_EQ(r.record.aw_iter, 36u);
}

TEST_F(ReplayWalk, HitNamesDepthAndThreshold) {
  ReplayRecord record = passed_gate();
  record.min_hit_score = 15;
  const ReplayResult r =
      walk({node("group"), node("group", "", "big-player"), kv::test::node("button", "", "", "play")}, record);
  EXPECT_EQ(r.reason, "ancestor-walk: depth=2 score=15.00 >= 15.00");
  EXPECT_TRUE(r.hit);
  EXPECT_EQ(record_.video_score, 15);
}

TEST_F(ReplayWalk, SubtreeProbeScoresCandidatesAtDepthMinusOne) {
  // Buttons below level 0: their scores lift the record before the climb.
  const Json buttons =
      Json::array({desc("B1", node("button", "", "", "play")), desc("B2", node("button", "", "", "skip forward")),
                   desc("B3", node("button", "", "", "play again"))});
  const std::vector<Json> levels = {node("group"), node("group", "", "", "", {{"rid", "X"}}),
                                    node("group", "", "big-player")};
  EXPECT_EQ(walk(levels, passed_gate(), buttons).reason, "ancestor-walk: depth=2 score=12.00 >= 10.00");

  system_.set_env("KV_REPLAY_WALK_SUBTREE_PROBE", "");
  const ReplayResult probed = walk(levels, passed_gate(), buttons);
  EXPECT_EQ(probed.reason, "ancestor-walk: depth=2 score=21.00 >= 10.00");
  EXPECT_EQ(probed.record.fa_visit, 4u);
  EXPECT_EQ(probed.record.fa_scored, 4u);

  // A depth profile that starts at 0 keeps every candidate out.
  apply_rules(Json::parse(R"({"VideoScore": {"DepthProfiles": {"Zero": {"DepthMin": 0}}},
                              "MatchTokens": {"PlayButton": {"DepthProfile": "Zero"},
                                              "SeekForwardTokens": {"DepthProfile": "Zero"}}})"));
  EXPECT_EQ(walk(levels, passed_gate(), buttons).reason, "ancestor-walk: depth=2 score=12.00 >= 10.00");
}

TEST_F(ReplayWalk, SubtreeListsAndTypes) {
  Json many = Json::array();
  for (int i = 0; i < 150; ++i)
    many.push_back(desc(numbered("D", i), node("group"), Json::array({desc(numbered("E", i), node("button"))})));
  const ReplayTree t = read_ui_tree_sample(sample_doc({node("group")}, many));
  const std::vector<std::string> ids = collect_subtree_ids(t, "L0", 100);
  ASSERT_EQ(ids.size(), 100u);
  EXPECT_EQ(ids[0], "L0");
  EXPECT_EQ(ids[1], "D0");
  EXPECT_EQ(ids[2], "E0");
  EXPECT_EQ(ids[3], "D1");
  EXPECT_EQ(collect_subtree_ids(t, "unknown", 100), std::vector<std::string>{"unknown"});

  // A node linked under itself is taken again at every step; only what can
  // still be taken is held, not its many children once per visit.
  const ReplayTree looped = read_ui_tree_sample(sample_doc({node("group")}, self_linked_descendants(20000)));
  ASSERT_EQ(lookup_node(looped, "S#dup1").children.front(), "S#dup1");
  const HeapMeter meter;
  const std::vector<std::string> repeated = collect_subtree_ids(looped, "S#dup1", 200);
  EXPECT_EQ(repeated, std::vector<std::string>(200, "S#dup1"));
  if (HeapMeter::available()) {
    // About 15 KiB with the bound; what it keeps out grows past 160 KiB.
    EXPECT_LT(meter.peak_bytes(), 64 << 10);
  }

  EXPECT_EQ(findall_descendant_types(), (std::vector<std::string>{"slider", "button", "group"}));
  apply_rules({{"WebProbe", {{"FindAllDescendantTypes", {"", ""}}}}});
  EXPECT_EQ(findall_descendant_types(), (std::vector<std::string>{"slider", "button", "group"}));
  apply_rules({{"WebProbe", {{"FindAllDescendantTypes", {"", "Button", 3}}}}});
  EXPECT_EQ(findall_descendant_types(), std::vector<std::string>{"Button"});
  EXPECT_EQ(node_type_in_list(t, {"L0", "E1", "D1"}, {"BUTTON"}), std::vector<std::string>{"E1"});
}

}  // namespace
}  // namespace kv::test
