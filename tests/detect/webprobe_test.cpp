// The web probe's stages end to end on small pages: self-probe, gate, site
// minimum scores, the video-score gate, the one-shot stage and its merge, the
// child probe, the ancestor walk, the final verdict, and hit finalisation.
#include "detect/oneshot.h"
#include "detect/webprobe_fixture.h"
#include "detect/webprobe_rules.h"
#include "rules/layout.h"
#include "rules/score.h"

namespace kv::test {
namespace {

// A window whose tree is one chain of elements, outermost first; all share one
// rectangle, so the last is under the pointer. The element at level L (0 under
// the pointer) has the runtime id 100 + L.
Json chain_page(const std::vector<Json>& levels) {
  Json built;
  for (std::size_t i = levels.size(); i-- > 0;) {
    Json level = levels[i];
    level["rid"] = std::to_string(100 + levels.size() - 1 - i);
    level["rect"] = {{"l", 0}, {"t", 0}, {"w", 400}, {"h", 300}};
    if (!built.is_null()) level["children"] = Json::array({built});
    built = std::move(level);
  }
  return {{"windows", Json::array({{{"hwnd", 256},
                                    {"title", "Chain - Browser"},
                                    {"process", "chrome.exe"},
                                    {"rect", {{"l", 0}, {"t", 0}, {"w", 400}, {"h", 300}}}}})},
          {"foreground", 256},
          {"tree", {{"type", "pane"}, {"rid", "1"}, {"hwnd", 1}, {"children", Json::array({built})}}}};
}

Json level(const char* type, const char* name = "", const char* cls = "", const char* id = "") {
  Json l = {{"type", type}};
  if (*name) l["name"] = name;
  if (*cls) l["class"] = cls;
  if (*id) l["id"] = id;
  return l;
}

class WebCheckTest : public WebProbeTest {
 protected:
  WebCheckTest() { start_player_page(); }
  void set_rules(const char* section, const char* key, Json value) {
    set_config(section, key, std::move(value));
    apply_config(*STATE.lock());
  }
  std::size_t searches() { return desktop_->uia_calls("find_first") + desktop_->uia_calls("find_all"); }
  WebCheckResult probe_on(const std::string& rid, DetectContext& ctx) {
    ctx = context_on(rid);
    desktop_->reset_counters();
    return probe(ctx);
  }
  DetectContext current_video() { return STATE.lock()->current_video_context; }
};

TEST_F(WebCheckTest, OneShotStageRunsWhenEitherSearchIsOn) {
  struct Row {
    bool find_first;
    bool find_all;
    bool searched;
  };
  enable_logs();
  for (const Row row : {Row{true, false, true}, Row{false, true, true}, Row{false, false, false}}) {
    SCOPED_TRACE(std::to_string(row.find_first) + std::to_string(row.find_all));
    set_config("WebProbe", "EnableOneShotFindFirst", row.find_first);
    set_config("WebProbe", "EnableOneShotFindAll", row.find_all);
    set_config("VideoScore", "HitThreshold", 100);
    DetectContext ctx;
    probe_on("surface", ctx);
    EXPECT_EQ(searches() > 0, row.searched);
    EXPECT_EQ(log("kelvorant_ckflow.log").find("oneshot_entered") != std::string::npos, row.searched);
    std::filesystem::remove(path_in_exe_dir("logs/kelvorant_ckflow.log"));
  }
}

TEST_F(WebCheckTest, StrictSliderUnderThePointerHitsEvenWhereTheGateWouldRefuse) {
  set_rules("GateScore", "AllowedTypes", Json::array({"pane"}));
  DetectContext ctx;
  EXPECT_TRUE(probe_on("seek", ctx).hit);
  EXPECT_EQ(ctx.hit_kind, "self-strict-slider");
  EXPECT_EQ(ctx.stage, "self-direct");
  EXPECT_EQ(ctx.hit_origin, "current");
  EXPECT_EQ(key_of(ctx.seek_slider), "14");
  EXPECT_EQ(ctx.seek_slider_token, "current");
  EXPECT_TRUE(ctx.gate_levels.empty());  // the gate never ran
  EXPECT_EQ(key_of(current_video().seek_slider), "14");
}

TEST_F(WebCheckTest, VolumeSliderIsProbedLikeAnyElement) {
  KV_NEEDS_REGEX();
  set_config("VideoScore", "HitThreshold", 100);
  DetectContext ctx;
  EXPECT_FALSE(probe_on("vol", ctx).hit);
  EXPECT_NE(ctx.stage, "self-direct");
  EXPECT_FALSE(ctx.gate_levels.empty());
  EXPECT_GT(searches(), 0u);  // the gate passed on the region and the one-shot stage ran
}

TEST_F(WebCheckTest, RefusedGateStopsTheProbeUnlessTheGateScoreIsOff) {
  set_rules("MatchTokens", "RegionPass", Json::object());
  set_config("VideoScore", "HitThreshold", 100);
  DetectContext ctx;
  EXPECT_FALSE(probe_on("caption", ctx).hit);
  EXPECT_EQ(searches(), 0u);
  set_config("GateScore", "Enabled", false);
  EXPECT_FALSE(probe_on("caption", ctx).hit);
  EXPECT_GT(searches(), 0u);
}

TEST_F(WebCheckTest, VideoScoreGateAndForceFindFirst) {
  KV_NEEDS_REGEX();
  set_config("VideoScore", "HitThreshold", 4);  // the player group's own score
  DetectContext ctx;
  ASSERT_TRUE(probe_on("player", ctx).hit);
  EXPECT_EQ(ctx.hit_kind, "video-score-gate");
  EXPECT_EQ(ctx.stage, "gate");
  EXPECT_EQ(ctx.hit_reference, "video-score-gate");

  // A matching forceFindFirst override: the probe goes on, and the final
  // verdict wants the seek slider that the one-shot probe finds.
  set_rules(
      "WebProbe", "SiteOverrides",
      Json::parse(R"([{"match": {"field": "title", "op": "contains", "value": "clip"}, "forceFindFirst": true}])"));
  ASSERT_TRUE(probe_on("player", ctx).hit);
  EXPECT_TRUE(ctx.force_find_first);
  EXPECT_EQ(ctx.hit_kind, "oneshot");
  set_config("WebProbe", "EnableOneShotFindFirst", false);
  set_config("WebProbe", "EnableOneShotFindAll", false);
  set_config("WebProbe", "EnableAncestorDetect", false);  // it would take the score as it stands
  EXPECT_FALSE(probe_on("player", ctx).hit);              // score enough, but no seek slider
  EXPECT_FALSE(ctx.seek_slider);
}

TEST_F(WebCheckTest, OneShotSliderStaysForTheFinalVerdictOfAForcedPage) {
  KV_NEEDS_REGEX();
  // The one-shot probe misses (threshold 11 unreachable there) but finds the
  // slider; the ancestor walk then brings the score to 11.
  set_config("VideoScore", "HitThreshold", 11);
  set_config("GateScore", "FallbackParentLevels", 0);
  set_config("WebProbe", "OneShotParentLevels", 0);
  set_config("WebProbe", "EnableOneShotFindAll", false);
  set_rules(
      "WebProbe", "SiteOverrides",
      Json::parse(R"([{"match": {"field": "title", "op": "contains", "value": "clip"}, "forceFindFirst": true}])"));
  set_rules("MatchTokens", "DocToken",
            Json::parse(R"({"name": "DocToken", "score": 1, "match": {"mode": "all", "conditions": [
                             {"field": "type", "op": "equals", "value": "region"}]}})"));
  DetectContext ctx;
  const WebCheckResult result = probe_on("player", ctx);
  EXPECT_EQ(key_of(ctx.seek_slider), "14");
  EXPECT_EQ(ctx.video_score, 10);
  EXPECT_FALSE(result.hit);
}

TEST_F(WebCheckTest, FinalVerdictNeedsNoSeekSliderUnlessForced) {
  KV_NEEDS_REGEX();
  // A bonus rule lifts the score only after the FindAll has scored and missed,
  // so the final verdict is the first to see it.
  set_config("VideoScore", "HitThreshold", 100);
  set_config("VideoScore", "BonusRulesScores",
             Json::parse(R"([{"name": "Lift", "categoryCountAtLeast": 3, "score": "+100"}])"));
  set_config("WebProbe", "EnableOneShotFindFirst", false);
  set_config("WebProbe", "EnableAncestorDetect", false);
  set_rules("MatchTokens", "StrictSeekSliderTokens", Json::object());  // it would record the seek slider
  DetectContext ctx;
  ASSERT_TRUE(probe_on("player", ctx).hit);
  EXPECT_EQ(ctx.hit_kind, "video-score-final");
  // No seek slider at the verdict: finalisation promoted the loose one.
  EXPECT_EQ(ctx.seek_slider_reason, "loose-promoted|from=any-slider-score-token");
}

TEST_F(WebCheckTest, LargestSiteMinimumScoreWins) {
  const Json twenty = {{"match", {{"field", "title"}, {"op", "contains"}, {"value", "clip"}}}, {"minHitScore", 20}};
  const Json fifteen = {{"match", {{"field", "class"}, {"op", "contains"}, {"value", "region"}}}, {"minHitScore", 15}};
  const Json other = {{"match", {{"field", "title"}, {"op", "contains"}, {"value", "clip"}}}, {"forceFindFirst", true}};
  for (const Json& overrides : {Json::array({other, twenty, fifteen}), Json::array({fifteen, other, twenty})}) {
    set_rules("WebProbe", "SiteOverrides", overrides);
    set_config("WebProbe", "EnableOneShotFindFirst", false);
    set_config("WebProbe", "EnableOneShotFindAll", false);
    DetectContext ctx;
    probe_on("surface", ctx);
    EXPECT_EQ(ctx.min_hit_score, 20);
  }
}

TEST_F(WebCheckTest, EmptyRootTypesMeanGroupPaneCustom) {
  enable_logs();
  set_config("WebProbe", "OneShotRootTypes", Json::array());
  set_config("VideoScore", "HitThreshold", 100);
  DetectContext ctx;
  probe_on("surface", ctx);
  EXPECT_NE(
      log("kelvorant_ckflow.log").find(R"(ckflow|oneshot_entered|levels=1|root_types=["group", "pane", "custom"])"),
      std::string::npos);
}

TEST_F(WebCheckTest, OneShotMergeKeepsWhatTheProbeHeldAndTakesOverWhatItFound) {
  KV_NEEDS_REGEX();
  set_config("VideoScore", "HitThreshold", 100);
  set_config("VideoScore", "BonusRulesScores",
             Json::parse(R"([{"name": "Two", "score": "+0", "categoryCountAtLeast": 2}])"));
  set_config("WebProbe", "EnableAncestorDetect", false);
  DetectContext ctx;
  probe_on("surface", ctx);
  // The gate's own findings stay; the one-shot probe's scores and controls come over.
  EXPECT_EQ(ctx.gate_matched_token, "SurfaceToken");
  EXPECT_EQ(ctx.gate_level, 1);
  EXPECT_EQ(key_of(ctx.seek_slider), "14");
  EXPECT_EQ(key_of(ctx.forward_action), "16");  // by the scoring of their tokens
  EXPECT_EQ(key_of(ctx.backward_action), "17");
  EXPECT_EQ(ctx.video_score, 4 + 6 + 3 + 2 + 2);
  EXPECT_TRUE(ctx.hit_categories.contains("play"));
  EXPECT_EQ(ctx.score_contributions.size(), 5u);
  EXPECT_TRUE(ctx.applied_bonus_rules.empty());  // a missing one-shot probe's bonus rules stay its own
  EXPECT_FALSE(ctx.hit);
}

TEST_F(WebCheckTest, BlockFoundByTheRootsOwnGateEndsTheProbe) {
  set_config("WebProbe", "OneShotGateCheck", true);
  set_rules("Rule", "Detect",
            Json::parse(R"({"DetectBlockRules": {"match": {"field": "class", "op": "contains", "value": "bar"}}})"));
  DetectContext ctx;
  EXPECT_FALSE(probe_on("play", ctx).hit);  // the play button's own gate passes at once
  EXPECT_TRUE(ctx.blocked);
  EXPECT_EQ(ctx.block_rule, "DetectBlock");
  // The region above the button blocks, named by the rule as the gate names its own blocks.
  EXPECT_EQ(ctx.block_detail, "class contains bar");
  EXPECT_EQ(ctx.block_level, 1);
  EXPECT_EQ(searches(), 0u);
}

// ---- hit finalisation ---------------------------------------------------------------

class FinalizeTest : public WebCheckTest {
 protected:
  bool finalize(DetectContext& ctx, const std::string& node, const std::optional<Json>& profile = std::nullopt,
                bool adopt = false) {
    return finalize_video_hit(ctx, node.empty() ? UiaElement() : find(node), "kind", profile, "label", adopt);
  }
};

TEST_F(FinalizeTest, AnchorIsTheFirstNamedAncestor) {
  start(chain_page({level("pane", "Video player"), level("group"), level("group"), level("custom")}));
  apply_probe_rules();
  set_config("Rect", "VideoContainerSpatialCheck", false);
  DetectContext ctx = context_on("101");
  ASSERT_TRUE(finalize(ctx, "101"));
  EXPECT_EQ(key_of(ctx.video_node), "103");
  EXPECT_EQ(ctx.video_hit_node, ctx.video_node);
  ASSERT_TRUE(finalize(ctx, "100"));  // any other type is an anchor of its own
  EXPECT_EQ(key_of(ctx.video_node), "100");

  std::vector<Json> anonymous(13, level("group"));
  anonymous.front() = level("pane", "Video player");
  start(chain_page(anonymous));
  apply_probe_rules();
  set_config("Rect", "VideoContainerSpatialCheck", false);
  ctx = context_on("100");
  ASSERT_TRUE(finalize(ctx, "100"));
  EXPECT_EQ(key_of(ctx.video_node), "100");  // twelve anonymous groups: the node itself
  ctx = context_on("101");
  ASSERT_TRUE(finalize(ctx, "101"));
  EXPECT_EQ(key_of(ctx.video_node), "112");  // the named pane is the twelfth node
}

// A hit's picture inside a link up to two levels above the picture's own
// level (the first the picture fills) is a card's preview: the checks read the
// pointer's levels that far, also where the picture's own is the farthest the
// search for a picture climbs.
TEST_F(FinalizeTest, APictureInALinkUpToTwoLevelsAboveItsOwnIsACardsPreview) {
  struct Row {
    const char* what;
    std::size_t below;  // levels from the pointer's element up to the picture's own
    std::size_t above;  // from the picture's own up to the link
    bool refused;
  };
  constexpr auto kClimb = static_cast<std::size_t>(kPictureClimb);
  const Row rows[] = {
      {"the link the picture's own parent", 0, 1, true},
      {"the link two levels above the picture's own", 0, 2, true},
      {"the link three levels above", 0, 3, false},
      {"the picture's own as far up as a picture is looked for, the link two above", kClimb, 2, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Outermost first: two groups above the link, the link, the wrappers up
    // to it and the picture's own level, and the pointer's control below it.
    std::vector<Json> levels(row.below + row.above + 3, level("group"));
    levels[2] = level("hyperlink", "A card");
    Json page = chain_page(levels);
    Json* node = &page["tree"]["children"][0];
    for (std::size_t i = 0; i < levels.size(); ++i, node = &(*node)["children"][0])
      if (i >= levels.size() - row.below) (*node)["rect"] = {{"l", 10}, {"t", 10}, {"w", 50}, {"h", 50}};
    start(page);
    apply_probe_rules();
    set_rules("ControlTypeNames", "50005", "hyperlink");
    set_config("Rect", "VideoContainerSpatialCheck", false);
    DetectContext ctx = context_on("100");
    ctx.picture.rect = element_rect(find(std::to_string(100 + row.below)));
    EXPECT_EQ(finalize(ctx, "100"), !row.refused);
    EXPECT_EQ(ctx.block_rule, row.refused ? kLinkPreviewRule : "");
  }
}

TEST_F(FinalizeTest, ControlProfileAndPromotedSlider) {
  set_config("Rect", "VideoContainerSpatialCheck", false);
  DetectContext ctx = context_on("surface");
  ctx.control_profile = Json{{"Mode", "keys"}};
  ctx.control_profile_meta = Json{{"controlProfileKey", "generic"}};
  ctx.selected_control_key = "generic";
  ctx.loose_slider = find("seek");
  ctx.loose_slider_kind = "self";
  ctx.loose_slider_token = "current";
  ASSERT_TRUE(finalize(ctx, "surface", Json::object(), true));
  EXPECT_EQ(ctx.control_profile, Json::object());
  EXPECT_EQ(ctx.control_rule, "generic");
  EXPECT_EQ(ctx.hit_reference, "label");
  EXPECT_EQ(key_of(ctx.seek_slider), "14");
  EXPECT_EQ(ctx.seek_slider_reason, "loose-promoted|from=self");
  EXPECT_EQ(ctx.seek_slider_token, "current");
  EXPECT_EQ(ctx.probe_element, ctx.mouse_element);

  ctx = context_on("surface");
  ctx.control_profile_meta = Json{{"controlProfileKey", "generic"}};
  ASSERT_TRUE(finalize(ctx, "surface"));
  EXPECT_TRUE(ctx.control_profile.is_null());  // not adopted
  EXPECT_FALSE(ctx.seek_slider);
}

TEST_F(FinalizeTest, SpatialCheckOfTheSliderOrTheContainer) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* what;
    std::int32_t slider_width;
    std::int32_t x, y;
    bool accepted;
    const char* block_rule;
  };
  const Row rows[] = {
      {"on the picture", 400, 300, 300, true, ""},
      {"below the player, large slider", 400, 300, 700, false, "slider-spatial-denied"},
      {"below the player, 120 px slider", 120, 300, 700, false, "container-spatial-denied"},
      {"on the picture, 120 px slider", 120, 300, 300, true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Json page = Json::parse(kPlayerPage);
    page["tree"]["children"][0]["children"][0]["children"][0]["children"][0]["children"][0]["children"][1]["rect"]
        ["w"] = row.slider_width;
    start(page);
    apply_probe_rules();
    STATE.lock()->current_video_context = DetectContext{};
    DetectContext ctx = context_at(row.x, row.y);
    ctx.seek_slider = find("seek");
    ctx.stage = "ancestor";
    EXPECT_EQ(finalize(ctx, "surface"), row.accepted);
    ASSERT_TRUE(ctx.spatial_verdict);
    EXPECT_EQ((*ctx.spatial_verdict)["stage"], "ancestor");
    EXPECT_EQ(ctx.hit, row.accepted);
    EXPECT_EQ(ctx.block_rule, row.block_rule);
    EXPECT_EQ(current_video().hit, row.accepted);  // a refused hit does not replace the current video
    if (!row.accepted) {
      EXPECT_TRUE(ctx.block_detail.starts_with("detect spatial reject: reject:"));
    }
  }
}

// The player's box around an admitted picture (the picture and its strip of
// controls) decides where the picture's own container would not; a frame the
// pass took for a picture decides nothing.
TEST_F(FinalizeTest, TheControlStripUnderAnAdmittedPictureIsOnThePlayer) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* what;
    bool picture, frame;
    bool accepted;
    const char* block_rule;
  };
  const Row rows[] = {
      {"no picture: the container decides", false, false, false, "container-spatial-denied"},
      {"an admitted picture: its player's box decides", true, false, true, ""},
      {"a frame taken for the picture", true, true, false, "container-spatial-denied"},
  };
  // The picture has a class of its own: it is the hit's container, which the
  // control bar under it lies outside of.
  Json page = Json::parse(kPlayerPage);
  page["tree"]["children"][0]["children"][0]["children"][0]["children"][0]["children"][1]["class"] = "picture";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    start(page);
    apply_probe_rules();
    DetectContext ctx = context_at(600, 490);  // on the control bar, below the picture
    if (row.picture) {
      ctx.picture.rect = element_rect(find("surface"));
      ctx.picture.frame = row.frame;
    }
    EXPECT_EQ(finalize(ctx, "surface"), row.accepted);
    EXPECT_EQ(ctx.block_rule, row.block_rule);
  }
}

TEST_F(FinalizeTest, SpatialCheckSwitchedOffAndAnEmptyStage) {
  DetectContext ctx = context_at(300, 700);
  ctx.stage = "";
  EXPECT_FALSE(finalize(ctx, "surface"));
  EXPECT_EQ((*ctx.spatial_verdict)["stage"], "detect");
  set_config("Rect", "VideoContainerSpatialCheck", false);
  ctx = context_at(300, 700);
  EXPECT_TRUE(finalize(ctx, "surface"));
  EXPECT_FALSE(ctx.spatial_verdict);
  EXPECT_EQ(ctx.hit_kind, "kind");
  EXPECT_EQ(ctx.hit_tick, clock_.tick_ms());
}

TEST_F(FinalizeTest, ReprobeCollectsTheControlsOnceWhenSwitchedOn) {
  KV_NEEDS_REGEX();
  set_config("Rect", "VideoContainerSpatialCheck", false);
  DetectContext ctx = context_on("surface");
  ASSERT_TRUE(finalize(ctx, "play"));  // off by default
  EXPECT_FALSE(ctx.forward_action || ctx.reprobe_done);

  set_config("WebProbe", "VideoHitNodeReprobeEnabled", true);
  set_config("Depth", "VideoHitNodeReprobeMaxChildDepth", 2);
  set_config("Depth", "VideoHitNodeReprobeMaxNodes", 20);
  // Below the play button's parent: the strict slider ends the search before the buttons.
  ctx = context_on("surface");
  ASSERT_TRUE(finalize(ctx, "play"));
  EXPECT_TRUE(ctx.reprobe_done);
  EXPECT_EQ(key_of(ctx.seek_slider), "14");
  EXPECT_FALSE(ctx.forward_action);
  // With the slider known, the search goes on to both buttons.
  ctx = context_on("surface");
  ctx.seek_slider = find("seek");
  ASSERT_TRUE(finalize(ctx, "play"));
  EXPECT_EQ(key_of(ctx.forward_action), "16");
  EXPECT_EQ(key_of(ctx.backward_action), "17");
  // The stored hit is marked too when the same hit is finalised again.
  DetectContext again = current_video();
  again.forward_action.reset();
  again.backward_action.reset();
  again.reprobe_done = false;
  ASSERT_TRUE(finalize_video_hit(again, again.video_node, "kind", std::nullopt, "label", false));
  EXPECT_TRUE(again.reprobe_done);
  EXPECT_EQ(key_of(again.forward_action), "16");
}

TEST_F(FinalizeTest, ReprobeFallsBackToTheElementUnderThePointerAndMarksTheStoredHit) {
  KV_NEEDS_REGEX();
  // A stored hit whose reprobe never ran (it was off then).
  DetectContext first = context_on("play");
  ASSERT_TRUE(finalize(first, "surface"));
  ASSERT_FALSE(current_video().reprobe_done);
  set_config("WebProbe", "VideoHitNodeReprobeEnabled", true);
  set_config("Depth", "VideoHitNodeReprobeMaxChildDepth", 2);
  set_config("Depth", "VideoHitNodeReprobeMaxNodes", 20);
  // The same hit again, refused this time: the stored one is marked all the same.
  DetectContext again = current_video();
  desktop_->set_cursor({300, 700});
  EXPECT_FALSE(finalize_video_hit(again, again.video_node, "kind", std::nullopt, "label", false));
  EXPECT_TRUE(current_video().reprobe_done);
  // Below the player the slider ends the search; the buttons come from below the
  // play button's parent, the fallback.
  EXPECT_EQ(key_of(again.seek_slider), "14");
  EXPECT_EQ(key_of(again.forward_action), "16");
  EXPECT_EQ(key_of(again.backward_action), "17");
}

TEST_F(FinalizeTest, ReprobeIsOffWithoutANodeBudget) {
  set_config("Rect", "VideoContainerSpatialCheck", false);
  set_config("WebProbe", "VideoHitNodeReprobeEnabled", true);
  set_config("Depth", "VideoHitNodeReprobeMaxChildDepth", 2);
  DetectContext ctx = context_on("surface");
  ASSERT_TRUE(finalize(ctx, "fwd"));
  EXPECT_TRUE(ctx.reprobe_done);
  EXPECT_FALSE(ctx.forward_action);  // the video node itself would have been recorded
}

// ---- child probe and ancestor walk ----------------------------------------------

class WalksTest : public WebCheckTest {
 protected:
  // Only the walks: the gate passes on P0, no one-shot stage, no threshold.
  void start_chain(const std::vector<Json>& levels) {
    start(chain_page(levels));
    apply_probe_rules();
    set_rules("MatchTokens", "Pass",
              Json::parse(R"({"name": "Pass", "passonly": true, "match": {"mode": "all", "conditions": [
                               {"field": "name", "op": "equals", "value": "start"}]}})"));
    set_rules("MatchTokens", "Level",
              Json::parse(R"({"name": "Level", "score": 1, "match": {"mode": "all", "conditions": [
                               {"field": "name", "op": "contains", "value": "scored"}]}})"));
    set_config("WebProbe", "EnableOneShotFindFirst", false);
    set_config("WebProbe", "EnableOneShotFindAll", false);
    set_config("VideoScore", "HitThreshold", 100);
    set_config("GateScore", "Enabled", false);  // every chain reaches the walks
    enable_perf();
  }
  std::vector<std::string> walk_lines() {
    std::vector<std::string> out;
    const std::string text = log("perf.log");
    for (std::size_t pos = 0; (pos = text.find("[probe.anc.", pos)) != std::string::npos;) {
      const std::size_t end = text.find('\n', pos);
      const std::string line = text.substr(pos, end - pos);
      const std::size_t d = line.find("d=");
      std::string entry = line.substr(11, line.find(']') - 11);
      entry.append(" ").append(line.substr(d, line.find('|', d) - d));
      if (const std::size_t why = line.find("why="); why != std::string::npos)
        entry.append(" ").append(line.substr(why + 4));
      out.push_back(std::move(entry));
      pos = end;
    }
    std::filesystem::remove(path_in_exe_dir("logs/perf.log"));
    return out;
  }
};

TEST_F(WalksTest, DocumentLevelsBreaksAndChatLevels) {
  KV_NEEDS_REGEX();
  start_chain({level("window", "w"), level("group", "chat 2"), level("group", "chat 1"),
               level("document", "d", "", "x"), level("text", "t"), level("document", "start", "", "RootWebArea")});
  DetectContext ctx = context_on("100");
  probe(ctx);
  EXPECT_EQ(walk_lines(), (std::vector<std::string>{"apply d=0", "skip d=1 text-like", "skip d=2 text-like",
                                                    "apply d=3", "skip d=4 break:chat-depth-exceeded"}));

  start_chain({level("window", "w"), level("group", "scored"), level("group", "start", "hostwnd")});
  ctx = context_on("100");
  probe(ctx);
  EXPECT_EQ(walk_lines(), (std::vector<std::string>{"skip d=0 break:webhost-reached"}));

  start_chain({level("group", "scored"), level("window", "w"), level("group", "start")});
  ctx = context_on("100");
  probe(ctx);
  EXPECT_EQ(walk_lines(), (std::vector<std::string>{"apply d=0", "skip d=1 break:break-control-type"}));
}

TEST_F(WalksTest, RegionLevelsAreScoredThoughTextLike) {
  auto raw = [](const char* localized, const char* id) { return Json{{"localized", localized}, {"id", id}}; };
  start_chain({level("group", "outer"), raw("text region", "video-box"), level("text", "t", "", "video"),
               raw("text region", "other"), level("group", "start")});
  DetectContext ctx = context_on("100");
  probe(ctx);
  const std::string perf_text = log("perf.log");
  EXPECT_NE(perf_text.find("[probe.anc.apply] 0ms |d=0|t=group|"), std::string::npos);
  EXPECT_NE(perf_text.find("[probe.anc.skip] 0ms |d=1|t=text region|"), std::string::npos);
  EXPECT_EQ(walk_lines(), (std::vector<std::string>{"apply d=0", "skip d=1 text-like", "skip d=2 text-like",
                                                    "apply d=3", "apply d=4", "apply d=5"}));
}

TEST_F(WalksTest, LevelLimit) {
  std::vector<Json> chain(37, level("group", "empty"));
  chain.back() = level("group", "start");
  chain[2] = level("group", "scored");  // level 34
  for (const auto& [limit, score] : {std::pair{Json(), 1.0}, std::pair{Json(34), 0.0}, std::pair{Json(0), 0.0}}) {
    SCOPED_TRACE(limit.dump());
    start_chain(chain);
    set_config("Depth", "CheckWebVideoAncestorNoScoreExitDepth", 0);
    set_config("Depth", "CheckWebVideoAncestorMaxDepth", limit);
    DetectContext ctx = context_on("100");
    probe(ctx);
    EXPECT_EQ(ctx.video_score, score);
    EXPECT_EQ(walk_lines().empty(), limit == 0);
  }
}

TEST_F(WalksTest, NoScoreExitAndTitleReplacement) {
  std::vector<Json> chain(7, level("group", "empty"));
  chain.back() = level("group", "start");
  chain.front() = level("group", "scored top");
  struct Row {
    Json exit;
    std::size_t levels;
  };
  // Without the exit the walk reaches the desktop above the chain: eight levels.
  for (const Row& row : {Row{nullptr, 5}, Row{0, 8}, Row{1, 1}, Row{-1, 8}}) {
    SCOPED_TRACE(row.exit.dump());
    start_chain(chain);
    set_config("Depth", "CheckWebVideoAncestorNoScoreExitDepth", row.exit);
    DetectContext ctx = context_on("100");
    probe(ctx);
    EXPECT_EQ(walk_lines().size(), row.levels);
  }

  KV_NEEDS_REGEX();
  // From a level whose id is a web-area root and whose name is not empty, that
  // name stands for the window title; a second such level does not replace it.
  start_chain({level("group", "outer", "", "RootWebArea"), level("group", "Page name", "", "RootWebArea"),
               level("group", "start")});
  set_rules("MatchTokens", "Level",
            Json::parse(R"({"name": "Level", "score": 1, "match": {"mode": "all", "conditions": [
                             {"field": "title", "op": "regexAny", "regexValues": ["^page name$"]}]}})"));
  DetectContext ctx = context_on("100");
  probe(ctx);
  EXPECT_EQ(ctx.video_score, 2);  // levels 1 and 2 scored by the page name
}

TEST_F(WalksTest, ChildProbeScoresWithinItsBudget) {
  KV_NEEDS_REGEX();
  Json children = Json::array();
  for (int i = 0; i < 60; ++i)
    children.push_back({{"type", "button"},
                        {"name", std::string("b").append(std::to_string(i))},
                        {"rect", {{"l", 500}, {"t", 0}, {"w", 5}, {"h", 5}}},
                        {"children", Json::array({{{"type", "button"}, {"name", "deep"}}})}});
  Json page = chain_page({level("group", "start")});
  page["tree"]["children"][0]["children"] = children;
  start(page);
  apply_probe_rules();
  set_rules("MatchTokens", "Pass",
            Json::parse(R"({"name": "Pass", "passonly": true, "match": {"mode": "all", "conditions": [
                             {"field": "name", "op": "equals", "value": "start"}]}})"));
  set_rules("MatchTokens", "Each", Json::parse(R"({"name": "Each", "score": 1, "match": {"mode": "all", "conditions": [
                             {"field": "type", "op": "equals", "value": "button"}, {"field": "name", "op": "regexAny", "regexValues": [""]}]}})"));
  set_config("WebProbe", "EnableOneShotFindFirst", false);
  set_config("WebProbe", "EnableOneShotFindAll", false);
  set_config("WebProbe", "EnableAncestorDetect", false);
  set_config("VideoScore", "HitThreshold", 100);
  DetectContext ctx = context_on("100");
  probe(ctx);
  EXPECT_EQ(ctx.video_score, 0);  // off by default

  set_config("WebProbe", "EnableProbeChild", true);
  ctx = context_on("100");
  desktop_->reset_counters();
  probe(ctx);
  EXPECT_EQ(ctx.video_score, 50);
  EXPECT_EQ(desktop_->uia_calls("find_all"), 1u);  // the first level only; no deeper batch

  // The depth limit is the larger of the two settings; a batch at the limit is scored.
  for (const auto& [feature, rule, score] : {std::tuple{1, 0, 50.0}, std::tuple{0, 0, 0.0}}) {
    set_config("Depth", "ChildProbeFeatureMaxDepth", feature);
    set_config("Depth", "ChildProbeRuleMaxDepth", rule);
    ctx = context_on("100");
    probe(ctx);
    EXPECT_EQ(ctx.video_score, score);
  }
  set_config("Depth", "ChildProbeFeatureMaxDepth", nullptr);
  set_config("Depth", "ChildProbeRuleMaxDepth", nullptr);

  set_config("VideoScore", "HitThreshold", 7);
  set_config("Rect", "VideoContainerSpatialCheck", false);
  ctx = context_on("100");
  EXPECT_TRUE(probe(ctx).hit);
  EXPECT_EQ(ctx.hit_kind, "detect-hit");
  EXPECT_EQ(ctx.stage, "child-probe");
  EXPECT_EQ(ctx.child_visit_count, 7);
  EXPECT_EQ(ctx.child_hit_depth, 1);
  EXPECT_EQ(name_of(ctx.video_node), "b6");
}

}  // namespace
}  // namespace kv::test
