// The offline web decision: self-probe, gate chain, site rules, the video-score
// gate, the one-shot root, FindFirst with its spatial check, and FindAll.
#include "capture/replay_test_fixture.h"
#include "rules/score_test_fixture.h"

namespace kv::test {
namespace {

class ReplayDecision : public ReplayTest {};

const Json kShell = node("group", "player-shell", "player");

// A player-sized box, and a slider across its bottom.
const Json kPlayerBox = node("group", "", "", "", {{"rect", rect(100, 100, 600, 420)}});
Json across_the_player(Json slider) {
  slider["rect"] = rect(100, 500, 600, 10);
  return slider;
}

// A slider under the pointer whose own texts say seek, across the bottom of a
// player, decides at once when it and what the FindAll finds in that player
// reach the threshold; below it, the probe goes on as if it had not been looked at.
TEST_F(ReplayDecision, SelfProbeOfASliderUnderThePointer) {
  KV_NEEDS_REGEX();  // keyword lists match through their compiled patterns
  struct Row {
    const char* what;
    Json p0;
    const char* reason;
    std::optional<std::string> matched;
    Json player_children = Json::array();
  };
  const Row rows[] = {
      {"strict slider reaching the threshold exactly",
       across_the_player(node("slider", "progress-bar", "", "seek bar")), "self-probe seek slider", "L0"},
      {"capitals: probed as well", across_the_player(node("SLIDER", "track", "", "seek")), "self-probe seek slider",
       "L0", Json::array({node("group", "", "big-player", "", {{"rect", rect(100, 100, 600, 390)}})})},
      {"under the threshold, nothing else in the player", across_the_player(node("slider", "track", "", "seek")),
       "gate-rejected (no positive gate token in chain P0..Pn)", std::nullopt},
      {"under the threshold, the player's evidence below it", across_the_player(node("slider", "track", "", "seek")),
       "self-probe seek slider", "L0",
       Json::array({node("group", "", "big-player", "", {{"rect", rect(100, 100, 600, 390)}})})},
      // Its class says seek, but no token of the document scores it: no video by itself.
      {"a seek class word alone", across_the_player(node("slider", "vp-seekbar", "", "")),
       "gate-rejected (no positive gate token in chain P0..Pn)", std::nullopt},
      {"volume and seek: not probed", across_the_player(node("slider", "track", "", "seek volume")),
       "gate-rejected (no positive gate token in chain P0..Pn)", std::nullopt},
      // A range in a panel, whatever it is called, is no player's seek bar.
      {"a seek range half as wide as the box",
       node("slider", "track", "", "seek step", {{"rect", rect(100, 500, 300, 10)}}),
       "gate-rejected (no positive gate token in chain P0..Pn)", std::nullopt},
      {"a seek range in the middle of the box",
       node("slider", "track", "", "seek", {{"rect", rect(100, 300, 600, 10)}}),
       "gate-rejected (no positive gate token in chain P0..Pn)", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Json doc = sample_doc({row.p0, kPlayerBox});
    doc["levels"][1]["children"] = row.player_children;
    const ReplayResult r = evaluate(doc);
    EXPECT_EQ(r.reason, row.reason);
    EXPECT_EQ(r.record.matched_seek_slider, row.matched);
  }
  // The live probe looks for the slider's player up to ten levels above it.
  for (const std::size_t wrappers : {9u, 10u}) {
    SCOPED_TRACE(wrappers);
    std::vector<Json> levels{across_the_player(node("slider", "progress-bar", "", "seek bar"))};
    levels.insert(levels.end(), wrappers, node("group"));
    levels.push_back(kPlayerBox);
    EXPECT_EQ(evaluate(sample_doc(levels)).reason == "self-probe seek slider", wrappers < 10);
  }
}

// A detect-block rule on the slider or a level above it, as far as the gate
// looks, keeps the self-probe off, as in the live probe; the spatial check of
// the slider under the pointer applies as well.
TEST_F(ReplayDecision, SelfProbeRespectsBlocksAndThePointer) {
  KV_NEEDS_REGEX();
  apply_rules(
      {{"Rule",
        {{"Detect",
          {{"DetectBlockRules", {{"match", {{"field", "name"}, {"op", "contains"}, {"value", "audio player"}}}}}}}}},
       {"GateScore", {{"FallbackParentLevels", 1}}}});
  const Json seek = across_the_player(node("slider", "progress-bar", "", "seek"));
  struct Row {
    const char* what;
    std::vector<Json> levels;
    std::int64_t y;
    std::string reason;
  };
  const Row rows[] = {
      {"region one level up blocks",
       {seek, node("group", "", "", "audio player"), node("group")},
       505,
       "detect-block:DetectBlock | name contains audio player"},
      {"region beyond the gate's levels",
       {seek, kPlayerBox, node("group", "", "", "audio player")},
       505,
       "self-probe seek slider"},
      {"pointer below the player", {seek, kPlayerBox}, 560, "detect-block:slider-spatial-denied | self-probe"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const ReplayResult r = evaluate(sample_doc(row.levels, Json::array(), "Clip", 400, row.y));
    EXPECT_EQ(r.reason.substr(0, row.reason.size()), row.reason);
  }
}

TEST_F(ReplayDecision, DisabledGateRejectsNothing) {
  const Json doc = sample_doc({node("button", "", "", "share"), node("group")});
  EXPECT_EQ(evaluate(doc).reason, "gate-rejected (no positive gate token in chain P0..Pn)");
  apply_rules({{"GateScore", {{"Enabled", false}}}});
  EXPECT_EQ(evaluate(doc).reason, "no-one-shot-root (gate chain didn't reach an allowed root type)");
}

TEST_F(ReplayDecision, SiteRulesRaiseTheThresholdAndForceFindFirst) {
  const Json overrides = Json::parse(R"([
    {"match": {"field": "title", "op": "contains", "value": "strict"}, "minHitScore": 20},
    {"match": {"field": "title", "op": "contains", "value": "strict site"}, "minHitScore": 30},
    {"match": {"field": "id", "op": "equals", "value": "outer"}, "minHitScore": 25},
    {"match": {"field": "title", "op": "contains", "value": "slider first"}, "forceFindFirst": true},
    {"match": {"field": "title", "op": "contains", "value": "twelve"}, "minHitScore": 12}])");
  apply_rules({{"WebProbe", {{"SiteOverrides", overrides}}}});
  struct Row {
    const char* title;
    std::vector<Json> levels;
    double min_hit_score;
    const char* reason_start;
  };
  const Json big = node("group", "", "big-player");
  const Row rows[] = {
      {"Plain", {big}, 0, "video-score-gate: gate chain alone reached threshold | score=12.00"},
      {"A strict site", {big}, 30, "no seek slider by FindFirst"},
      // A score exactly at the threshold reaches it.
      {"Exactly twelve", {big}, 12, "video-score-gate: gate chain alone reached threshold | score=12.00"},
      // chain_nodes run up to the gate's level: the rule sees level 1 there.
      {"Plain", {node("group"), node("group", "player-shell", "outer")}, 25, "no seek slider"},
      {"Slider first", {big}, 0, "ancestor-walk: depth=0 score=12.00 >= 10.00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    const ReplayResult r = evaluate(sample_doc(row.levels, Json::array(), row.title));
    EXPECT_EQ(r.record.min_hit_score, row.min_hit_score);
    EXPECT_TRUE(r.reason.starts_with(row.reason_start)) << r.reason;
  }
}

// A player beside the pointer's chain, below a level child as the capture
// writes it: its thin seek bar, found by FindFirst, reaches the threshold
// alone. Too thin to decide, it leaves the check to the player around it, as
// the live finalisation does: a pointer on the text above the player is off it.
TEST_F(ReplayDecision, ASliderTooThinToDecideLeavesItToThePlayerAroundIt) {
  for (const std::int64_t y : {300, 99, 100}) {
    SCOPED_TRACE(y);
    const Json player = desc("P", node("group", "player-shell", "player", "", {{"rect", rect(100, 100, 800, 450)}}),
                             Json::array({desc("S1", node("slider", "progress-bar", "", "seek bar",
                                                          {{"rect", rect(120, 530, 760, 3)}}))}));
    Json doc = sample_doc({node("group", "column", "", "", {{"rect", rect(100, 80, 800, 600)}}), kShell},
                          Json::array(), "Watch clip", 400, y);
    doc["levels"][1]["children"] = Json::array({player});
    const ReplayResult r = evaluate(doc);
    if (y == 99)
      EXPECT_EQ(r.reason, "one-shot detect-block:container-spatial-denied");
    else
      EXPECT_TRUE(r.reason.starts_with("oneshot-direct: found seek slider seek bar")) << r.reason;
  }
}

TEST_F(ReplayDecision, TraceLinesOnlyWithTheSwitch) {
  const Json doc = sample_doc(
      {kShell},
      Json::array({desc("S1", node("slider", "progress-bar", "", "seek bar", {{"rect", rect(120, 500, 760, 10)}}))}));
  testing::internal::CaptureStderr();
  const ReplayResult quiet = evaluate(doc);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  system_.set_env("KV_REPLAY_DEBUG", "");
  testing::internal::CaptureStderr();
  const ReplayResult traced = evaluate(doc);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "SCORETRACE kelvorant: after-gate total=4 src_level=0 allowed=true\n"
            "SCORETRACE kelvorant: oneshot-root class='player-shell' id='player' level=0 mainTotal=4\n"
            "SCORETRACE kelvorant: findfirst cand=S1 primary_root=L0 volume_rejected=false\n");
  EXPECT_EQ(quiet.reason, "oneshot-direct: found seek slider seek bar | class=progress-bar | score=14");
  EXPECT_EQ(traced.reason, quiet.reason);
}

// Runtime ids repeated across levels link a node under itself; every climb and
// listing must still end.
TEST_F(ReplayDecision, RepeatedIdsCannotMakeAWalkLoop) {
  struct Row {
    const char* what;
    const char* json;
  };
  const Row rows[] = {
      {"level above carries the same id",
       R"({"levels": [{"depth": 0, "node": {"type": "group", "rid": "A"}},
                     {"depth": 1, "node": {"type": "group", "class": "player-shell", "rid": "A"}}]})"},
      {"a level child carries the id of the level above",
       R"({"window": {"title": "watch"}, "levels": [
            {"depth": 0, "node": {"type": "group", "class": "player-shell", "rid": "A"},
             "children": [{"type": "slider", "rid": "B"}]},
            {"depth": 1, "node": {"type": "group", "class": "player-shell", "rid": "B"}}]})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const ReplayTree t = tree(row.json);
    const ReplayResult r = evaluate_sample(t, t.title, "browser.exe");
    EXPECT_LE(r.record.gate_chain, 2u);
    EXPECT_LE(r.record.ff_scan, 2u);
    EXPECT_LE(r.record.fa_visit, 200u);
    EXPECT_FALSE(r.hit);
  }
}

TEST_F(ReplayDecision, OneShotParentLevelsAndSiteRules) {
  // Gate passes at level 0 (a play button); the only group is level 1.
  const Json doc = sample_doc({node("button", "", "", "play"), kShell});
  const Json name_rule = {{"match", {{"field", "name"}, {"op", "contains"}, {"value", "play"}}},
                          {"oneShotParentLevels", 1}};
  const Json title_rule = {{"match", {{"field", "title"}, {"op", "contains"}, {"value", "watch"}}},
                           {"oneShotParentLevels", 1}};
  struct Row {
    const char* what;
    Json levels;
    Json overrides;
    bool root;
  };
  const Row rows[] = {
      {"levels 0: only level 0", 0, Json::array(), false},
      {"levels 1", 1, Json::array(), true},
      {"negative: none", -1, Json::array(), false},
      {"negative, raised by a rule on the top chain node", -1, Json::array({name_rule}), true},
      {"rules see no title", 0, Json::array({title_rule}), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    apply_rules({{"WebProbe", {{"OneShotParentLevels", row.levels}, {"SiteOverrides", row.overrides}}}});
    EXPECT_EQ(evaluate(doc).reason.starts_with("no-one-shot-root"), !row.root) << evaluate(doc).reason;
  }
}

// The one-shot root's own gate measures a player box against the picture
// under the pointer, which lies below the root: the sample's picture.
TEST_F(ReplayDecision, TheOneShotRootIsMeasuredAgainstThePictureUnderThePointer) {
  apply_rules(Json::parse(R"({"MatchTokens": {
    "ClipPicture": {"name": "ClipPicture", "score": 1, "layout": "picture",
                    "match": {"mode": "all", "conditions": [{"field": "type", "op": "equals", "value": "group"},
                                                            {"field": "class", "op": "equals", "value": "clip"}]}},
    "ClipBox": {"name": "ClipBox", "score": 10, "layout": "player-box",
                "match": {"mode": "all", "conditions": [{"field": "type", "op": "equals", "value": "pane"},
                                                        {"field": "class", "op": "equals", "value": "clip-shell"}]}}},
    "WebProbe": {"OneShotRootTypes": ["pane"]}})"));
  const Json picture = node("group", "clip", "", "", {{"rect", rect(100, 100, 640, 360)}});
  const Json shell = node("pane", "clip-shell", "", "", {{"rect", rect(100, 100, 640, 400)}});
  const ReplayResult r = evaluate(sample_doc({picture, shell}));
  EXPECT_EQ(r.reason, "ancestor-walk: depth=1 score=11.00 >= 10.00");
}

TEST_F(ReplayDecision, RootTypesCompareWithFullLowerCasing) {
  apply_rules(Json::parse(R"({"WebProbe": {"OneShotRootTypes": ["ÉLÉMENT"]},
    "GateScore": {"AllowedTypes": ["button", "élément"]},
    "MatchTokens": {"Elem": {"score": 2, "match": {"field": "type", "op": "equals", "value": "élément"}}}})"));
  const ReplayResult r = evaluate(sample_doc({node("button", "", "", "play"), node("élément")}));
  EXPECT_FALSE(r.reason.starts_with("no-one-shot-root")) << r.reason;
}

TEST_F(ReplayDecision, FindFirstSpecAndCandidates) {
  const Json sliders = Json::array({desc("D1", node("slider", "vol-slider", "", "Volume")),
                                    desc("D2", node("slider", "track-progress", "timeline", "Seek")),
                                    desc("D3", node("slider", "progress-bar", "", "seek bar")),
                                    desc("D4", node("button", "", "", "play"))});
  struct Row {
    const char* what;
    Json rule;
    std::uint64_t matched;
    std::uint64_t volume_rejected;
    const char* chosen;
  };
  const Row rows[] = {
      {"no rule: every slider", nullptr, 3, 1, "D2"},
      {"an empty type means a slider", {{"condType", ""}}, 3, 1, "D2"},
      {"class contained", {{"condClass", "progress"}}, 2, 0, "D2"},
      {"name alone is exact", {{"condName", "seek bar"}}, 1, 0, "D3"},
      {"name alone keeps letter case", {{"condName", "seek"}}, 0, 0, nullptr},
      {"name and class contained", {{"condName", "see"}, {"condClass", "progress"}}, 1, 0, "D3"},
      {"condition contains is case-sensitive",
       {{"conditions", Json::array({{{"field", "class"}, {"op", "contains"}, {"value", "PROGRESS"}}})}},
       0,
       0,
       nullptr},
      {"condition equals ignores ASCII case",
       {{"conditions", Json::array({{{"field", "class"}, {"op", "equals"}, {"value", "PROGRESS-BAR"}}})}},
       1,
       0,
       "D3"},
      {"id hint is an equality", {{"conditions", Json::array({{{"field", "id"}, {"value", "TIMELINE"}}})}}, 1, 0, "D2"},
      {"excluded by class", {{"excludeFields", {"class"}}, {"excludeValue", "track"}}, 2, 1, "D3"},
      {"only volume controls", {{"condClass", "vol-"}}, 1, 1, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Json rules = Json::array();
    if (!row.rule.is_null()) {
      Json rule = row.rule;
      rule["match"] = {{"field", "type"}, {"op", "equals"}, {"value", "group"}};
      rules.push_back(rule);
    }
    apply_rules({{"Rule", {{"Detect", {{"FindFirstConditions", rules}}}}}});
    const ReplayResult r = evaluate(sample_doc({kShell}, sliders, "Clip"));
    EXPECT_EQ(r.record.ff_scan, 4u);
    EXPECT_EQ(r.record.ff_matched, row.matched);
    EXPECT_EQ(r.record.ff_vol_rej, row.volume_rejected);
    EXPECT_EQ(r.record.ff_survivor, row.chosen != nullptr);
    // D3 is the strict seek slider that reaches the threshold; D2 scores nothing.
    const std::string_view chosen = row.chosen ? row.chosen : "";
    const char* expected = chosen == "D3"   ? "oneshot-direct: found seek slider seek bar"
                           : chosen == "D2" ? "oneshot-direct slider-score-under 4.0<10.0"
                                            : "no seek slider by FindFirst";
    EXPECT_TRUE(r.reason.starts_with(expected)) << r.reason;
  }
}

TEST_F(ReplayDecision, GateChainScopeMatchesThroughTheRecordedLevels) {
  // The gate passes at level 1, where FindFirst starts; the rule names level 0.
  const Json sliders = Json::array({desc("D1", node("slider", "track", "", "seek"))});
  const Json doc = sample_doc({node("group", "", "inner"), kShell}, sliders, "Clip");
  for (const char* scope : {"root", "GateChain"}) {
    SCOPED_TRACE(scope);
    apply_rules({{"Rule",
                  {{"Detect",
                    {{"FindFirstConditions",
                      Json::array({{{"condName", "nothing"},
                                    {"matchScope", scope},
                                    {"match", {{"field", "id"}, {"op", "equals"}, {"value", "inner"}}}}})}}}}}});
    const ReplayResult r = evaluate(doc);
    // The named spec finds nothing; the default spec takes the slider.
    EXPECT_EQ(r.record.ff_survivor, std::string_view(scope) == "root");
  }
}

TEST_F(ReplayDecision, SpatialCheckOfTheChosenSlider) {
  struct Row {
    const char* what;
    Json slider;
    Json container;
    std::int64_t x, y;
    bool denied;
    Json patch = Json::object();
    const char* container_type = "group";
  };
  const Json box = rect(100, 100, 800, 450);
  const Row rows[] = {
      {"narrower than 150 is never denied", rect(120, 500, 149, 10), box, 400, 900, false},
      {"150 wide, pointer below it on the player", rect(120, 500, 150, 10), box, 200, 511, false},
      {"pointer below the player", rect(120, 500, 150, 10), box, 200, 551, true},
      {"pointer on the player's bottom edge", rect(120, 500, 150, 10), box, 200, 550, false},
      {"pointer on the bottom edge", rect(120, 500, 150, 10), box, 200, 510, false},
      {"lower than 5 is never denied", rect(120, 500, 760, 4), box, 400, 900, false},
      {"taller than 30: only the top band", rect(120, 300, 760, 40), box, 400, 331, true},
      {"taller than 30: on the band's edge", rect(120, 300, 760, 40), box, 400, 330, false},
      {"pointer on the left edge", rect(120, 500, 760, 10), box, 120, 300, false},
      {"pointer left of the slider, on the player", rect(120, 500, 760, 10), box, 119, 300, false},
      {"pointer left of the player", rect(120, 500, 760, 10), box, 99, 300, true},
      {"a column 151 below the slider: left of it", rect(120, 500, 760, 10), rect(100, 100, 800, 561), 119, 300, true},
      {"a column 150 below the slider: the player", rect(120, 500, 760, 10), rect(100, 100, 800, 560), 119, 300, false},
      {"right of the container", rect(120, 500, 760, 10), box, 901, 300, true},
      {"on the container's right edge", rect(120, 500, 760, 10), box, 900, 300, false},
      {"above the container", rect(120, 500, 760, 10), box, 400, 99, true},
      {"container too low to count", rect(120, 500, 760, 10), rect(100, 350, 800, 199), 901, 300, false},
      // A strip of controls over the top of the picture: the box below it is the player.
      {"a strip 49 below the player's top", rect(120, 500, 760, 10), rect(100, 451, 800, 450), 119, 505, false},
      {"a slider 50 below a column's top: left of it", rect(120, 501, 760, 10), rect(100, 451, 800, 450), 119, 505,
       true},
      {"a strip on the player's top edge: right of the player", rect(120, 100, 760, 10), box, 901, 105, true},
      {"a container just tall enough", rect(120, 500, 760, 10), rect(100, 350, 800, 200), 901, 300, true},
      {"a bar as wide as the player", rect(100, 500, 800, 10), box, 901, 300, true},
      {"a bar on the player's bottom edge: right of the player", rect(120, 540, 760, 10), box, 901, 300, true},
      {"no climb allowed", rect(120, 500, 760, 10), box, 901, 300, false, {{"Depth", {{"SliderSpatialMaxClimb", 0}}}}},
      // The page's document above the player's bar is never the player: only
      // the slider and the page's edges tell.
      {"the document: below the slider", rect(120, 500, 150, 10), box, 200, 511, true, Json::object(), "document"},
      {"the document: on its right edge", rect(120, 500, 760, 10), box, 900, 300, false, Json::object(), "document"},
      {"the document: a pixel beyond it", rect(120, 500, 760, 10), box, 901, 300, true, Json::object(), "document"},
      // A container as low as a strip and a bar's reach below it: the player only from 50 px.
      {"a box reaching 50 below a strip",
       rect(120, 500, 760, 10),
       rect(100, 451, 800, 109),
       901,
       505,
       true,
       {{"Rect", {{"VideoContainerMinHeight", 100}}}}},
      {"a box reaching 49 below a strip",
       rect(120, 500, 760, 10),
       rect(100, 451, 800, 108),
       901,
       505,
       false,
       {{"Rect", {{"VideoContainerMinHeight", 100}}}}},
      {"a box rising 50 above a bar 40 above its bottom",
       rect(120, 500, 760, 10),
       rect(100, 450, 800, 100),
       901,
       505,
       true,
       {{"Rect", {{"VideoContainerMinHeight", 100}}}}},
      {"a box rising 49 above a bar 40 above its bottom",
       rect(120, 500, 760, 10),
       rect(100, 451, 800, 99),
       901,
       505,
       false,
       {{"Rect", {{"VideoContainerMinHeight", 99}}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Json patch = {{"Rule", {{"Detect", {{"FindFirstConditions", Json::array()}}}}}};
    patch.merge_patch(row.patch);
    apply_rules(patch);
    std::vector<Json> levels = {node("slider", "track", "", "position", {{"rect", row.slider}})};
    // The player's shell, as low as its bar, lets the gate pass below a document.
    if (std::string_view(row.container_type) == "document")
      levels.push_back(node("group", "player-shell", "", "", {{"rect", row.slider}}));
    levels.push_back(node(row.container_type, "player-shell", "", "", {{"rect", row.container}}));
    const Json doc = sample_doc(levels, Json::array(), "Clip", row.x, row.y);
    const ReplayResult r = evaluate(doc);
    EXPECT_EQ(r.reason == "one-shot detect-block:slider-spatial-denied", row.denied) << r.reason;
    EXPECT_EQ(r.record.blocked, row.denied);
  }
}

TEST_F(ReplayDecision, FindAllRootAndSwitches) {
  const ReplayTree findall = sample("cases/video-cases/oneshot-findall-root.json");
  struct Row {
    const char* what;
    std::vector<std::pair<const char*, const char*>> env;
    bool collected;
  };
  const Row rows[] = {
      {"collected", {}, true},
      {"skip, set empty", {{"KV_REPLAY_SKIP_FINDALL", ""}}, false},
      {"only when the root is level 0", {{"KV_REPLAY_FINDALL_ONLY_P0_ROOT", "1"}}, false},
      {"minimum met by the FindFirst scan", {{"KV_REPLAY_FINDALL_MIN_SUBTREE", "+3"}}, true},
      {"minimum above the FindFirst scan", {{"KV_REPLAY_FINDALL_MIN_SUBTREE", "4"}}, false},
      {"malformed minimum", {{"KV_REPLAY_FINDALL_MIN_SUBTREE", "4 "}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (const char* name :
         {"KV_REPLAY_SKIP_FINDALL", "KV_REPLAY_FINDALL_ONLY_P0_ROOT", "KV_REPLAY_FINDALL_MIN_SUBTREE"})
      system_.unset_env(name);
    for (const auto& [name, value] : row.env) system_.set_env(name, value);
    const ReplayResult r = evaluate_sample(findall, findall.title, "browser.exe");
    EXPECT_EQ(r.record.ff_scan, 3u);
    EXPECT_EQ(r.record.fa_visit > 0, row.collected);
    EXPECT_EQ(r.hit, row.collected) << r.reason;
    EXPECT_GT(r.record.aw_iter + r.hit, 0u);  // a miss still walks
  }
  system_.unset_env("KV_REPLAY_FINDALL_MIN_SUBTREE");
  const ReplayResult other_title = evaluate_sample(findall, "Clip", "browser.exe");
  EXPECT_EQ(other_title.record.fa_visit, 0u);
}

TEST_F(ReplayDecision, FindAllMinimumParsesDigitsOnly) {
  struct Row {
    const char* value;
    std::optional<std::uint64_t> n;
  };
  const Row rows[] = {{"12", 12},
                      {"+12", 12},
                      {"0", 0},
                      {"18446744073709551615", 18446744073709551615ull},
                      {"-1", {}},
                      {" 12", {}},
                      {"12 ", {}},
                      {"", {}},
                      {"+", {}},
                      {"1x", {}},
                      {"18446744073709551616", {}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    system_.set_env("KV_REPLAY_FINDALL_MIN_SUBTREE", row.value);
    EXPECT_EQ(findall_min_subtree(), row.n);
  }
  system_.unset_env("KV_REPLAY_FINDALL_MIN_SUBTREE");
  EXPECT_EQ(findall_min_subtree(), std::nullopt);
}

TEST_F(ReplayDecision, FindAllRootClimbsFromTheGateLevel) {
  const Json doc = sample_doc({kShell, node("group"), node("group")});
  for (const auto& [levels, visited] : {std::pair{1, 2u}, std::pair{2, 3u}}) {
    SCOPED_TRACE(levels);
    apply_rules({{"WebProbe", {{"OneShotParentLevels", levels}}}});
    EXPECT_EQ(evaluate(doc).record.fa_visit, visited);
  }
}

// Without a seek slider the hit's player must hold the pointer: the first group
// of at least 200 by 200, from the hit's anchor up. An anonymous group that
// scores anchors on its named parent, as in the live finalisation.
TEST_F(ReplayDecision, FindAllHitWithoutASliderIsCheckedAgainstItsPlayer) {
  KV_NEEDS_REGEX();
  apply_rules({{"MatchTokens",
                {{"AnonymousLayer",
                  {{"name", "AnonymousLayer"},
                   {"score", 10},
                   {"match",
                    {{"mode", "all"},
                     {"conditions",
                      {{{"field", "type"}, {"op", "equals"}, {"value", "group"}},
                       {{"field", "full"}, {"op", "regexAny"}, {"regexValues", {"^\\s*\\|\\s*\\|\\s*\\|"}}}}}}}}}}}});
  const Json shell = node("group", "player-shell", "player", "", {{"rect", rect(100, 100, 800, 450)}});
  const Json layer = desc("D1", node("group", "", "", "", {{"rect", rect(100, 100, 400, 300)}}));
  struct Row {
    const char* what;
    std::int64_t x, y;
    const char* reason;
  };
  const Row rows[] = {
      {"on the layer", 300, 300, "oneshot-findall"},
      {"beside the layer, on its named player", 700, 500, "oneshot-findall"},
      // The player spans x 100 to 899; the live check allows one pixel beyond its right edge.
      {"one pixel right of the player", 900, 500, "oneshot-findall"},
      {"two pixels right of the player", 901, 500, "one-shot detect-block:container-spatial-denied"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const ReplayResult r =
        evaluate(sample_doc({shell, node("group", "page")}, Json::array({layer}), "Watch clip", row.x, row.y));
    EXPECT_EQ(r.reason.substr(0, std::string_view(row.reason).size()), row.reason);
  }
}

// A hit on an admitted picture whose own box is its container: the player's box
// around it (the picture and its control strip) holds the pointer on the strip,
// as in the live finalisation; a frame taken for a picture decides nothing.
TEST_F(ReplayDecision, TheControlStripUnderAnAdmittedPictureIsOnThePlayer) {
  KV_NEEDS_REGEX();
  const Json shell = node("group", "player-shell", "", "", {{"rect", rect(100, 100, 640, 400)}});
  const Json picture = node("group", "picture", "", "", {{"rect", rect(100, 100, 640, 360)}, {"rid", "V"}});
  const Json bar = node("group", "bar", "", "", {{"rect", rect(100, 460, 640, 40)}});
  struct Row {
    const char* what;
    const char* layout;
    const char* reason;
  };
  const Row rows[] = {
      {"an admitted picture", "picture", "oneshot-findall"},
      {"no picture admitted: the picture's own box decides", "", "one-shot detect-block:container-spatial-denied"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Json token = {{"name", "PictureLayer"},
                  {"score", 10},
                  {"match",
                   {{"mode", "all"},
                    {"conditions",
                     {{{"field", "type"}, {"op", "equals"}, {"value", "group"}},
                      {{"field", "class"}, {"op", "equals"}, {"value", "picture"}}}}}}};
    if (*row.layout) token["layout"] = row.layout;
    apply_rules({{"MatchTokens", {{"PictureLayer", token}}}});
    Json doc = sample_doc({bar, shell, node("group", "page")}, Json::array(), "Watch clip", 600, 490);
    doc["levels"][1]["children"] = Json::array({picture, bar});
    const ReplayResult r = evaluate(doc);
    EXPECT_EQ(r.reason.substr(0, std::string_view(row.reason).size()), row.reason) << r.reason;
  }
}

// The live FindAll scores sliders, then buttons, then groups, at most 400;
// the listed types are read as the live FindAll reads them.
TEST_F(ReplayDecision, FindAllScoresByTypeWithinItsBudget) {
  Json many = Json::array();
  for (int i = 0; i < 450; ++i) many.push_back(desc(numbered("G", i), node("group")));
  const Json doc = sample_doc({kShell}, many);
  const ReplayResult r = evaluate(doc);
  EXPECT_EQ(r.record.fa_visit, 451u);  // the root and its 450 groups
  EXPECT_EQ(r.record.fa_scored, 400u);
  EXPECT_EQ(r.record.ff_scan, 450u);
  apply_rules({{"WebProbe", {{"FindAllDescendantTypes", {" Group ", "slider", " group"}}}}});
  EXPECT_EQ(evaluate(doc).record.fa_scored, 400u);  // trimmed, and a group listed again adds none
}

}  // namespace
}  // namespace kv::test
