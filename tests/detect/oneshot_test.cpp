// The one-shot probe: FindFirst per level with its rules, the spatial test of a
// found slider, and the FindAll phase with its roots and scoring.
#include "detect/oneshot.h"
#include "detect/webprobe_fixture.h"
#include "detect/webprobe_rules.h"

namespace kv::test {
namespace {

class OneShotTest : public WebProbeTest {
 protected:
  OneShotTest() {
    start_player_page();
    enable_logs();
  }
  // A context as the web probe hands it over: the pointer on `pointer`.
  DetectContext context_for(const std::string& pointer) {
    DetectContext ctx = context_on(pointer);
    reset_probe_caches(ctx);
    return ctx;
  }
  // Counters start at the probe: they count its calls only.
  OneShotResult run(DetectContext& ctx, const std::string& root, const std::string& level = "p0") {
    const UiaElement element = find(root);
    desktop_->reset_counters();
    return oneshot_probe(element, ctx, "clip - browser", "chrome.exe", level);
  }
  std::string oneshot_log() { return log("kelvorant_oneshot.log"); }
  void set_rules(const char* section, const char* key, const char* json) {
    set_config(section, key, Json::parse(json));
    apply_config(*STATE.lock());
    enable_logs();  // applying a document sets the debug switch from it
  }
};

TEST_F(OneShotTest, ParseLevelSpec) {
  const std::pair<const char*, std::int32_t> rows[] = {{"p3", 3},          {"p+2", 2},
                                                       {"p-1", -1},        {"p-5", -5},
                                                       {"p", 0},           {"px", 0},
                                                       {"q2", 0},          {"p+", 0},
                                                       {"p-", 0},          {"p+-3", 0},
                                                       {"p1x", 0},         {"p2147483647", 2147483647},
                                                       {"p2147483648", 0}, {"p-2147483648", -2147483648},
                                                       {"p 1", 0},         {"", 0}};
  for (const auto& [text, value] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_level_spec(text), value);
  }
}

TEST_F(OneShotTest, RootTypesAndTheirExceptions) {
  set_rules("WebProbe", "OneShotRootTypeExceptions",
            R"(["junk", {"type": "text"}, {"nameContains": ["caption"]}, {"type": "text", "nameContains": [" ", "", 7]},
                {"type": "", "nameContains": ["clip"]}, {"type": " Document ", "nameContains": [" CLIP "]}])");
  struct Row {
    const char* element;
    std::vector<std::string> types;
    bool expected;
  };
  const Row rows[] = {
      {"player", {"group", "pane", "custom"}, true},
      {"player", {"GROUP"}, true},
      {"player", {"pane"}, false},
      {"doc", {"group"}, true},       // a document whose name holds an exception's term
      {"doc", {}, false},             // no root types: no exception either
      {"caption", {"group"}, false},  // only blank terms and entries without a type or terms for "text"
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.element) + " " + std::to_string(row.types.size()));
    EXPECT_EQ(is_oneshot_root_type_exception(find(row.element), row.types), row.expected);
  }
}

TEST_F(OneShotTest, FindFirstHitOnTheSeekSliderBelowTheRoot) {
  KV_NEEDS_REGEX();
  DetectContext ctx = context_for("surface");
  ctx.video_score = 4;  // what the gate scored
  const OneShotResult result = run(ctx, "player");
  EXPECT_TRUE(result.hit);
  EXPECT_EQ(key_of(result.element), "14");
  EXPECT_EQ(key_of(ctx.seek_slider), "14");
  EXPECT_EQ(ctx.video_score, 10);
  EXPECT_EQ(desktop_->uia_calls("find_all"), 0u);
  EXPECT_EQ((*ctx.spatial_verdict)["stage"], "oneshot");
  EXPECT_NE(oneshot_log().find("oneshot.hit|findfirst|t=0ms|score=10"), std::string::npos);
}

TEST_F(OneShotTest, FindFirstConditionRulesByNameAndClass) {
  struct Row {
    const char* rule;
    bool found;
  };
  const Row rows[] = {
      {R"({"condName": "Seek slider", "match": {"conditions": []}})", true},
      {R"({"condName": "seek slider", "match": {"conditions": []}})",
       false},  // a name alone must be equal, case included
      {R"({"condName": "SEEK", "condClass": "PROG", "match": {"conditions": []}})", true},
      {R"({"condClass": "progress", "match": {"conditions": []}})", true},
      {R"({"condName": "Seek slider", "match": {"field": "name", "op": "equals", "value": "nothing"}})", true},
      {R"({"condName": "x", "match": {"field": "class", "op": "contains", "value": "region"}, "matchScope": "gateChain"})",
       false},
      {R"({"condName": "x", "match": {"field": "class", "op": "contains", "value": "region"}, "matchScope": "root"})",
       true},
      {R"({"excludeFields": ["name"], "excludeValue": "seek", "match": {"conditions": []}})",
       true},  // the volume slider then
      {R"({"excludeFields": ["class", "id"], "excludeValue": "PROGRESS", "condType": "Button", "match": {"conditions": []}})",
       true},
      {R"({"excludeFields": ["name", "class"], "excludeValue": "E", "match": {"conditions": []}})",
       false},  // both sliders
      // Leaf conditions give the hints and take the place of the name and class.
      {R"({"condName": "Seek slider", "conditions": [{"field": "name", "op": "equals", "value": "Volume x"}],
           "match": {"conditions": []}})",
       false},
      {R"({"condName": "nothing", "conditions": [{"field": "class", "op": "contains", "value": "prog"}],
           "match": {"conditions": []}})",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    set_rules("Rule", "Detect", (std::string(R"({"FindFirstConditions": [)") + row.rule + "]}").c_str());
    set_config("WebProbe", "OneShotParentLevels", 0);
    DetectContext ctx = context_for("surface");
    ctx.gate_levels = {gate_level_of("region", "group")};
    run(ctx, "player");
    EXPECT_EQ(desktop_->uia_calls("find_first"), 1u);
    EXPECT_EQ(oneshot_log().find("oneshot.findfirst.found") != std::string::npos, row.found);
    std::filesystem::remove(path_in_exe_dir("logs/kelvorant_oneshot.log"));
  }
}

TEST_F(OneShotTest, SkipFindFirstOverrideHoldingOnAGateLevel) {
  set_rules("WebProbe", "SiteOverrides",
            R"([{"match": {"field": "class", "op": "contains", "value": "region"}, "skipFindFirst": true,
                 "oneShotParentLevels": 1}])");
  DetectContext ctx = context_for("surface");
  ctx.gate_levels = {gate_level_of("region", "group")};
  run(ctx, "surface");
  EXPECT_EQ(desktop_->uia_calls("find_first"), 0u);
  EXPECT_NE(oneshot_log().find("oneshot.phaseB|findfirst_succeeded=false|findall_roots=1"), std::string::npos);
}

TEST_F(OneShotTest, VolumeSliderIsPassedOverAndFindAllClimbsFromTheStartRoot) {
  KV_NEEDS_REGEX();
  set_rules("Rule", "Detect", R"({"FindFirstConditions": [{"condName": "Volume", "match": {"conditions": []}}]})");
  DetectContext ctx = context_for("surface");
  ctx.gate_hit_element = find("surface");
  run(ctx, "player", "p1");
  EXPECT_EQ(desktop_->uia_calls("find_first"), 1u);  // no parent fallback after a volume slider
  EXPECT_FALSE(ctx.spatial_verdict);
  // Climbed from the start root (the gate element at level 0) to the fallback depth 1.
  EXPECT_NE(oneshot_log().find("oneshot.findall|root=p1|rootEl=type=group|class=player|"), std::string::npos);
}

TEST_F(OneShotTest, SpatialTestOfTheFoundSlider) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* what;
    std::int32_t width;
    std::int32_t pointer_y;
    bool blocked;
    bool verdict;
  };
  // The player ends at y = 499: below the bar is still the player, below that is not.
  const Row rows[] = {
      {"pointer on the picture", 400, 300, false, true},
      {"pointer below the slider, on the player", 400, 490, false, true},
      {"pointer below the player", 400, 510, true, true},
      {"149 pixels: not tested", 149, 510, false, false},
      {"150 pixels: tested", 150, 510, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Json page = Json::parse(kPlayerPage);
    page["tree"]["children"][0]["children"][0]["children"][0]["children"][0]["children"][0]["children"][1]["rect"]
        ["w"] = row.width;
    start(page);
    apply_probe_rules();
    DetectContext ctx = context_for("surface");
    desktop_->set_cursor({300, row.pointer_y});
    const OneShotResult result = run(ctx, "player");
    EXPECT_EQ(ctx.blocked, row.blocked);
    EXPECT_EQ(ctx.spatial_verdict.has_value(), row.verdict);
    if (row.blocked) {
      EXPECT_FALSE(result.hit);
      EXPECT_EQ(ctx.block_rule, "slider-spatial-denied");
      EXPECT_EQ(ctx.block_detail, "slider spatial denied");
      EXPECT_EQ(ctx.block_level, 0);
      EXPECT_EQ((*ctx.spatial_verdict)["result"], "reject:mouse-outside-video-container:bottom,");
      EXPECT_EQ(desktop_->uia_calls("find_all"), 0u);  // no FindAll after a denial
    } else {
      EXPECT_TRUE(result.hit);
    }
  }
}

TEST_F(OneShotTest, FindFirstSwitchedOffLeavesTheFindAllPhase) {
  KV_NEEDS_REGEX();
  // The FindAll starts at the start root and widens one parent at a time, up
  // to the fallback depth, only while nothing reaches the threshold.
  struct Row {
    double threshold;
    std::vector<const char*> searched;
    const char* not_searched;
    bool hit;
  };
  const Row rows[] = {
      {10, {"root=p1|rootEl=type=group|class=bar|"}, "root=p2|", true},
      {100,
       {"root=p1|rootEl=type=group|class=bar|", "root=p2|rootEl=type=group|class=player|",
        "root=p3|rootEl=type=group|class=region|"},
       "root=p4|",
       false},
  };
  set_config("WebProbe", "EnableOneShotFindFirst", false);
  set_config("WebProbe", "OneShotParentLevels", 3);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.threshold);
    set_config("VideoScore", "HitThreshold", row.threshold);
    DetectContext ctx = context_for("surface");
    ctx.gate_level = 1;
    ctx.gate_hit_element = find("controls");  // level 1: the widening counts from there
    desktop_->reset_counters();
    const OneShotResult result = run(ctx, "surface", "p0");
    EXPECT_EQ(desktop_->uia_calls("find_first"), 0u);
    const std::string log = oneshot_log();
    for (const char* root : row.searched)
      EXPECT_NE(log.find(std::string("oneshot.findall|") + root), std::string::npos);
    EXPECT_EQ(log.find(std::string("oneshot.findall|") + row.not_searched), std::string::npos);
    EXPECT_EQ(result.hit, row.hit);
    std::filesystem::remove(path_in_exe_dir("logs/kelvorant_oneshot.log"));
  }
}

TEST_F(OneShotTest, FindAllTypesAndParentFallback) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* what;
    Json types;
    const char* logged;
  };
  const Row rows[] = {
      {"trimmed, lower-cased, neighbours merged", Json::array({" Slider ", "slider", "BUTTON", "", "button"}),
       R"(types=["slider", "button"])"},
      {"only neighbours merged", Json::array({"slider", "button", "slider"}),
       R"(types=["slider", "button", "slider"])"},
      {"missing", nullptr, R"(types=["slider", "button", "group"])"},
      {"only empty texts", Json::array({"", " "}), R"(types=["slider", "button", "group"])"},
  };
  enable_perf();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    set_config("WebProbe", "FindAllDescendantTypes", row.types);
    set_config("VideoScore", "HitThreshold", 100);
    DetectContext ctx = context_for("surface");
    run(ctx, "surface");
    EXPECT_NE(oneshot_log().find(row.logged), std::string::npos);
    std::filesystem::remove(path_in_exe_dir("logs/kelvorant_oneshot.log"));
  }
  EXPECT_NE(log("perf.log").find("[webprobe.ck] 0ms |stage=findall_done|items=5"), std::string::npos);
}

TEST_F(OneShotTest, FindAllStartsWhereFindFirstFoundALowSliderAndFallsBackToParents) {
  KV_NEEDS_REGEX();
  set_config("VideoScore", "HitThreshold", 100);
  set_config("WebProbe", "OneShotParentLevels", 1);
  DetectContext ctx = context_for("surface");
  run(ctx, "controls");
  const std::string log_text = oneshot_log();
  EXPECT_NE(log_text.find("oneshot.findall|root=p0|rootEl=type=group|class=bar|"), std::string::npos);
  EXPECT_NE(log_text.find("oneshot.findall|root=p1|rootEl=type=group|class=player|"), std::string::npos);
  EXPECT_EQ(log_text.find("root=p2"), std::string::npos) << log_text;

  // With the gate check on, the parent is searched only when the gate accepts it alone.
  std::filesystem::remove(path_in_exe_dir("logs/kelvorant_oneshot.log"));
  set_config("WebProbe", "OneShotGateCheck", true);
  set_config("GateScore", "FallbackParentLevels", 0);
  set_rules("MatchTokens", "SurfaceToken", "{}");
  DetectContext again = context_for("surface");
  run(again, "controls");
  EXPECT_EQ(oneshot_log().find("root=p1"), std::string::npos);
}

TEST_F(OneShotTest, ControlsAfterTheDecidingElementAreRecorded) {
  KV_NEEDS_REGEX();
  set_config("WebProbe", "EnableOneShotFindFirst", false);
  set_config("VideoScore", "HitThreshold", 3);
  DetectContext ctx = context_for("surface");
  set_config("WebProbe", "FindAllDescendantTypes", Json::parse(R"(["button", "slider"])"));
  const OneShotResult result = run(ctx, "controls");
  // Buttons first: play, forward, back, then the sliders; play reaches 3.
  EXPECT_TRUE(result.hit);
  EXPECT_EQ(key_of(result.element), "13");
  EXPECT_EQ(key_of(ctx.seek_slider), "14");
  EXPECT_EQ(key_of(ctx.forward_action), "16");
  EXPECT_EQ(key_of(ctx.backward_action), "17");
  EXPECT_EQ(ctx.video_score, 3);  // recorded, not scored
}

// One FindAll per type in the listed order: the seek slider after the play
// button in the page is scored before it.
TEST_F(OneShotTest, FindAllScoresTypeByTypeInTheListedOrder) {
  KV_NEEDS_REGEX();
  set_config("WebProbe", "EnableOneShotFindFirst", false);
  set_config("VideoScore", "HitThreshold", 3);
  DetectContext ctx = context_for("surface");
  const OneShotResult result = run(ctx, "controls");
  EXPECT_TRUE(result.hit);
  EXPECT_EQ(key_of(result.element), "14");
  EXPECT_EQ(desktop_->uia_calls("find_all"), 3u);  // slider, button, group
}

// A FindAll below the page's document reads every control of the page (the
// hundreds of a long page): the document is searched for a pointer on a
// picture, or where the FindFirst found a seek slider in it that the
// pointer's place accepts, not beside a player.
TEST_F(OneShotTest, ThePageDocumentIsSearchedOnlyForAPictureOrAroundTheFindFirstsSlider) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* what;
    const char* root;
    bool find_first, on_picture;
    double threshold;
    std::uint64_t find_alls;
    bool hit;
  };
  const Row rows[] = {
      {"the document, no picture, no slider found first", "doc", false, false, 9, 0, false},
      {"the document, the pointer on a picture", "doc", false, true, 9, 3, true},
      {"the document around the slider found first", "doc", true, false, 9, 3, true},
      {"a group below the document", "region", false, false, 9, 3, true},
      {"a group below the document, widened to it", "region", false, false, 99, 3, false},
  };
  set_config("WebProbe", "OneShotParentLevels", 2);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    set_config("WebProbe", "EnableOneShotFindFirst", row.find_first);
    set_config("VideoScore", "HitThreshold", row.threshold);
    DetectContext ctx = context_for("surface");
    if (row.on_picture) ctx.picture.rect = element_rect(find("surface"));
    const OneShotResult result = run(ctx, row.root, row.root == std::string("doc") ? "p3" : "p2");
    EXPECT_EQ(desktop_->uia_calls("find_all"), row.find_alls);
    EXPECT_EQ(result.hit, row.hit);
  }
}

// Found elements are scored at depth -1, the FindAll's root among them: the
// search starts at the player the probe stands on, which may be the element
// that decides.
TEST_F(OneShotTest, FoundElementsAreScoredAtDepthMinusOne) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* what;
    const char* type;
    const char* condition;  // the token's second condition
    const char* hit;
  } const rows[] = {
      {"the play button below the root", "button", R"({"field": "name", "op": "contains", "value": "play"})", "13"},
      {"the root itself", "group", R"({"field": "class", "op": "equals", "value": "bar"})", "12"},
  };
  set_config("WebProbe", "EnableOneShotFindFirst", false);
  set_config("WebProbe", "OneShotParentLevels", 0);
  set_config("VideoScore", "HitThreshold", 3);
  set_config("VideoScore", "DepthProfiles", Json::parse(R"({"found": {"DepthMin": -1, "DepthMax": -1}})"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Json type = {{"field", "type"}, {"op", "equals"}, {"value", row.type}};
    const Json token = {{"name", "FoundToken"},
                        {"score", 3},
                        {"DepthProfile", "found"},
                        {"match", {{"mode", "all"}, {"conditions", {type, Json::parse(row.condition)}}}}};
    set_rules("MatchTokens", "FoundToken", token.dump().c_str());
    set_config("WebProbe", "FindAllDescendantTypes", Json::array({row.type}));
    DetectContext ctx = context_for("surface");
    const OneShotResult result = run(ctx, "controls");
    EXPECT_TRUE(result.hit);
    EXPECT_EQ(key_of(result.element), row.hit);
  }
}

TEST_F(OneShotTest, SpecialSeekActionCanReachTheThreshold) {
  KV_NEEDS_REGEX();
  set_config("WebProbe", "EnableOneShotFindFirst", false);
  set_config("VideoScore", "HitThreshold", 5);
  set_config("VideoScore", "SpecialSeekActionScore", "+5");
  set_rules("WebProbe", "PassMetaRules",
            R"([{"name": "bar", "match": {"field": "name", "op": "contains", "value": "play"},
                 "passMeta": {"controlProfileKey": "bar", "specialSeekAction": "progress-click-relative"}}])");
  set_config("WebProbe", "FindAllDescendantTypes", Json::parse(R"(["button"])"));
  DetectContext ctx = context_for("surface");
  const OneShotResult result = run(ctx, "controls");
  EXPECT_TRUE(result.hit);
  // The play button scores 3; its special action's 5 replaces that (per element the largest counts).
  EXPECT_EQ(key_of(result.element), "13");
  EXPECT_EQ(ctx.video_score, 5);
  EXPECT_EQ(ctx.special_seek_action, "progress-click-relative");
}

// Beside the player (no picture, no seek slider, no FindFirst) with, below the
// document, an outer group holding an inner group: each a group and its
// nameless buttons, runtime ids "60" and "61". The search starts at the inner one.
class FindAllBesidePlayerTest : public OneShotTest {
 protected:
  static Json buttons_group(const std::string& rid, int buttons, Json inner = nullptr) {
    Json children = Json::array();
    if (!inner.is_null()) children.push_back(std::move(inner));
    for (int i = 0; i < buttons; ++i) children.push_back({{"type", "button"}, {"rid", rid + "," + std::to_string(i)}});
    return {{"type", "group"}, {"rid", rid}, {"children", std::move(children)}};
  }
  void open(const std::vector<Json>& groups) {
    Json page = Json::parse(kPlayerPage);
    Json& document = page["tree"]["children"][0]["children"][0];
    for (const Json& group : groups) document["children"].push_back(group);
    start(page);
    apply_probe_rules();
    enable_logs();
    set_config("WebProbe", "EnableOneShotFindFirst", false);
    set_config("WebProbe", "OneShotParentLevels", 3);
    set_config("VideoScore", "HitThreshold", 100);
    forget_page_sections();
  }
  // A FindAll from the group `rid` at level p0: its find_all calls.
  std::uint64_t search_from(const std::string& rid, DetectContext ctx = {}) {
    if (!ctx.mouse_element) ctx = context_for("caption");
    std::filesystem::remove(path_in_exe_dir("logs/kelvorant_oneshot.log"));
    EXPECT_FALSE(run(ctx, rid).hit);
    return desktop_->uia_calls("find_all");
  }
};

// The roots' elements count against one budget: a root holding more than are
// left ends the search before it is scored, and its parents are not searched.
// One FindAll per type (sliders, buttons, groups), cut short once over it.
TEST_F(FindAllBesidePlayerTest, ARootHoldingMoreElementsThanAreLeftEndsTheSearch) {
  KV_NEEDS_REGEX();
  enum Around { beside, picture, slider };
  struct Row {
    const char* what;
    int inner_buttons, outer_buttons;
    Around around;
    const char* section;  // the root found a page section, or nullptr
    std::uint64_t find_alls;
  };
  static_assert(kBesidePlayerLookBudget == 40);
  const Row rows[] = {
      // The inner root holds its buttons and itself; the outer one both groups and all buttons.
      {"39 in the first root", 38, 0, beside, "p1", 5},
      {"40 in the first root", 39, 0, beside, "p1", 5},
      {"41 in the first root", 40, 0, beside, "p0", 3},
      {"over the budget in buttons: no groups fetched", 41, 0, beside, "p0", 2},
      {"5, then 35 in the parent: as many as are left", 4, 29, beside, nullptr, 6},
      {"5, then 36 in the parent", 4, 30, beside, "p1", 6},
      // Around a picture the document is searched too.
      {"41 around a picture", 40, 0, picture, nullptr, 9},
      {"41 around a seek slider", 40, 0, slider, nullptr, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    open({buttons_group("60", row.outer_buttons, buttons_group("61", row.inner_buttons))});
    DetectContext ctx = context_for("caption");
    if (row.around == picture) ctx.picture.rect = element_rect(find("surface"));
    if (row.around == slider) ctx.seek_slider = find("seek");
    EXPECT_EQ(search_from("61", ctx), row.find_alls);
    const std::string log = oneshot_log();
    if (row.section) {
      EXPECT_NE(log.find(std::string("oneshot.findall.section|root=") + row.section + "|"), std::string::npos) << log;
      EXPECT_EQ(log.find(std::string("oneshot.findall.score|root=") + row.section + "|"), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.find("oneshot.findall.section"), std::string::npos) << log;
    }
  }
}

// A page section found is known for kPageSectionMemoryMs, the last eight of
// them: a search reaching a known one ends there without a FindAll.
TEST_F(FindAllBesidePlayerTest, APageSectionIsKnownForASecondAndTheLastEightAreKept) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* what;
    int sections;         // found in turn, 41 elements each
    std::uint32_t later;  // ms after the last
    int searched;         // which of them is searched again
    bool known;
  };
  static_assert(kPageSectionMemoryMs == 1000);
  const Row rows[] = {
      {"999 ms later", 1, 999, 0, true},
      {"1000 ms later", 1, 1000, 0, false},
      {"the first of nine", 9, 0, 0, false},
      {"the second of nine", 9, 0, 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<Json> groups;
    for (int i = 0; i < row.sections; ++i) groups.push_back(buttons_group("7" + std::to_string(i), 40));
    open(groups);
    for (int i = 0; i < row.sections; ++i) ASSERT_EQ(search_from("7" + std::to_string(i)), 3u) << i;
    clock_.advance_ms(row.later);
    EXPECT_EQ(search_from("7" + std::to_string(row.searched)), row.known ? 0u : 3u);
    EXPECT_EQ(oneshot_log().find("oneshot.findall.known_section|root=p0") != std::string::npos, row.known);
  }
}

}  // namespace
}  // namespace kv::test
