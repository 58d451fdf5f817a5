// What the web probe's stages share: the reset of a context, the one-shot climb
// depth, named rule sets and token lists, the FindAll title test.
#include "detect/webprobe_fixture.h"
#include "detect/webprobe_rules.h"

namespace kv::test {
namespace {

class WebProbeRulesTest : public WebProbeTest {
 protected:
  WebProbeRulesTest() { start_player_page(); }
};

TEST_F(WebProbeRulesTest, ResetClearsProbeFieldsAndKeepsWhatTheGateAndSetUpHold) {
  DetectContext ctx = context_on("seek");
  ctx.video_score = ctx.gate_score = 7;
  ctx.min_hit_score = 20;
  ctx.control_profile = Json{{"Mode", "click"}};
  ctx.control_profile_meta = Json::object();
  ctx.gate_levels = {gate_level_of("level", "group")};
  ctx.counted_elements["k"] = true;
  ctx.gate_matched_token = "PlayToken";
  ctx.video_node = ctx.seek_slider = ctx.forward_action = ctx.gate_hit_element = ctx.mouse_element;
  ctx.blocked = ctx.gate_hit = ctx.force_find_first = true;
  ctx.used_terms.insert("t");
  ctx.score_lines = {"line"};
  ctx.seek_slider_token = "token";

  reset_probe_caches(ctx);
  EXPECT_EQ(ctx.video_score, 0);
  EXPECT_EQ(ctx.gate_score, 0);
  EXPECT_FALSE(ctx.seek_slider || ctx.forward_action || ctx.gate_hit_element);
  EXPECT_FALSE(ctx.blocked || ctx.gate_hit || ctx.force_find_first || ctx.control_profile_meta);
  EXPECT_TRUE(ctx.used_terms.empty() && ctx.score_lines.empty());
  EXPECT_EQ(ctx.seek_slider_reason, "None");
  EXPECT_EQ(ctx.seek_slider_token, "None");
  // Kept for the later stages of the same probe.
  EXPECT_EQ(ctx.min_hit_score, 20);
  EXPECT_EQ(ctx.control_profile, (Json{{"Mode", "click"}}));
  EXPECT_EQ(ctx.gate_levels.size(), 1u);
  EXPECT_EQ(ctx.counted_elements.size(), 1u);
  EXPECT_EQ(ctx.gate_matched_token, "PlayToken");
  EXPECT_TRUE(ctx.mouse_element && ctx.video_node);
}

TEST_F(WebProbeRulesTest, OneShotClimbDepthFromTheSettingOrTheFirstOverrideThatHolds) {
  const Json on_caption = {{"match", {{"field", "name"}, {"op", "contains"}, {"value", "caption"}}},
                           {"oneShotParentLevels", 4}};
  const Json on_level = {{"match", {{"field", "class"}, {"op", "contains"}, {"value", "region"}}},
                         {"oneShotParentLevels", 6}};
  struct Row {
    const char* what;
    Json setting;
    Json overrides;
    bool with_pointer;
    std::int32_t expected;
  };
  const Row rows[] = {
      {"default", nullptr, Json::array(), true, 1},
      {"setting 0", 0, Json::array(), true, 0},
      {"override on the element", 0, Json::array({on_caption, on_level}), true, 4},
      {"override on a gate level", 0, Json::array({on_level, on_caption}), true, 6},
      {"no pointer element", 3, Json::array({on_caption}), false, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    set_config("WebProbe", "OneShotParentLevels", row.setting);
    set_config("WebProbe", "SiteOverrides", row.overrides);
    apply_config(*STATE.lock());
    DetectContext ctx = context_on("caption");
    ctx.gate_levels = {gate_level_of("region", "group")};
    if (!row.with_pointer) ctx.mouse_element.reset();
    EXPECT_EQ(has_parent_gate(ctx), row.expected);
  }
}

TEST_F(WebProbeRulesTest, FindAllTitleKeywords) {
  struct Row {
    Json keywords;
    const char* title;
    bool expected;
  };
  const Row rows[] = {
      {nullptr, "anything", true},
      {Json::array(), "anything", true},
      {Json::array({"news", "*"}), "anything", true},
      {Json::array({"VIDEO"}), "my video page", true},
      {Json::array({"video"}), "My VIDEO Page", true},
      {Json::array({""}), "anything", false},
      {Json::array({"clip", 7}), "a video", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keywords.dump() + " / " + row.title);
    set_config("WebProbe", "FindAllTitleKeywords", row.keywords);
    EXPECT_EQ(title_matches_findall_keywords(row.title), row.expected);
  }
}

TEST_F(WebProbeRulesTest, NamedRuleSetsAndTokenLists) {
  set_config("Keywords", "Mixed", Json::array({"Seek", Json::array({"a", "b"}), 3}));
  set_config("Keywords", "NotAList", "seek");
  apply_config(*STATE.lock());
  auto state = STATE.lock();
  EXPECT_EQ(rule_set_by_name(*state, "Mixed"), (std::vector<std::string>{"seek", "", ""}));
  EXPECT_TRUE(rule_set_by_name(*state, "Unknown").empty());
  EXPECT_TRUE(rule_set_by_name(*state, "mixed").empty());  // names are exact
  EXPECT_EQ(token_list_by_name(*state, "Mixed"), (std::vector<Json>{"seek", Json::array({"a", "b"}), ""}));
  EXPECT_TRUE(token_list_by_name(*state, "NotAList").empty());
}

}  // namespace
}  // namespace kv::test
