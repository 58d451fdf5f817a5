// The gate walk over recorded levels and over live parents, and the pass tests.
#include <cmath>

#include "config/detect_context.h"
#include "rules/score_test_fixture.h"

namespace kv::test {
namespace {

LevelSnapshot level(std::string key, std::string type, std::string cls = "", std::string id = "", std::string name = "",
                    std::string value = "") {
  return {std::move(key), std::move(cls), std::move(id), std::move(name), std::move(type), std::move(value), "",
          std::nullopt};
}

std::vector<std::array<std::string, 4>> recorded(const std::vector<LevelSnapshot>& levels, std::size_t n) {
  std::vector<std::array<std::string, 4>> out;
  for (std::size_t i = 0; i < n; ++i)
    out.push_back({levels[i].class_name, levels[i].automation_id, levels[i].name, levels[i].control_type});
  return out;
}

class GateTest : public ScoringTest {
 protected:
  // The fixture's rules with a merge patch on top; tracing as asked.
  void rules(const Json& patch = Json::object(), bool trace = false) {
    Json doc = parse_json(read_text(std::string(KV_FIXTURES_DIR) + "/scoring/gate_rules.json")).value();
    doc.merge_patch(patch);
    apply_doc(doc);
    DEBUG_LOGGING = trace;
  }
  GateResult walk(const std::vector<LevelSnapshot>& levels) {
    return gate_check_levels(record, levels, "Title", "app.exe");
  }
  ReplayScoringRecord record;
  // P0 button, P1 blank group, P2 player group, P3 document, P4 pane.
  const std::vector<LevelSnapshot> page = {level("1", "button", "", "", ""), level("2", "group"),
                                           level("3", "group", "html5-video-player", "movie_player"),
                                           level("4", "document", "", "rootwebarea", "page"), level("5", "pane", "x")};
};

TEST_F(GateTest, DisabledGatePassesWithoutWalking) {
  rules(Json::parse(R"({"GateScore":{"Enabled":false}})"));
  record.gate_levels = {{"kept", "", "", ""}};
  const GateResult r = walk(page);
  EXPECT_EQ(r.trace, "");
  EXPECT_FALSE(r.passed);
  EXPECT_EQ(record.gate_levels.size(), 1u);
  EXPECT_TRUE(replay_gate_passed(record));
  EXPECT_TRUE(gate_passed(DetectContext{}));
}

TEST_F(GateTest, DepthLimits) {
  struct Row {
    const char* what;
    Json patch;
    std::vector<LevelSnapshot> levels;
    std::size_t walked;
    bool extra;
  };
  const std::vector<LevelSnapshot> named = {level("1", "button", "a"), level("2", "button", "b"),
                                            level("3", "button", "c"), level("4", "button", "d"),
                                            level("5", "button", "e"), level("6", "button", "f")};
  const std::vector<LevelSnapshot> blank = {level("1", "button", " "), level("2", "button"), level("3", "button"),
                                            level("4", "button", "x"), level("5", "button")};
  const Json title_override = Json::parse(
      R"({"WebProbe":{"SiteOverrides":[{"match":{"op":"equals","field":"class","value":"a"},"fallbackParentLevels":4}]}})");
  const Row rows[] = {
      {"fallback 1", Json::parse(R"({"GateScore":{"FallbackParentLevels":1}})"), named, 2, false},
      {"fallback 1, blank levels: one extra level", Json::parse(R"({"GateScore":{"FallbackParentLevels":1}})"), blank,
       3, true},
      {"negative fallback", Json::parse(R"({"GateScore":{"FallbackParentLevels":-3}})"), named, 1, false},
      {"fractional fallback", Json::parse(R"({"GateScore":{"FallbackParentLevels":2.9}})"), named, 3, false},
      {"no levels", Json::object(), {}, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    rules(row.patch);
    record = {};
    const GateResult r = walk(row.levels);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.level, 0);
    EXPECT_EQ(record.gate_levels.size(), row.walked);
    EXPECT_EQ(record.gate_extra_level, row.extra);
  }
  Json patch = title_override;
  patch["GateScore"]["FallbackParentLevels"] = 1;
  rules(patch);
  record = {};
  walk(named);
  EXPECT_EQ(record.gate_levels.size(), 5u);
  // The extra level is granted once per record.
  rules(Json::parse(R"({"GateScore":{"FallbackParentLevels":1}})"));
  record = {};
  walk(blank);
  walk(blank);
  EXPECT_EQ(record.gate_levels.size(), 2u);
}

TEST_F(GateTest, HitOnAPlayerGroupWithTrace) {
  KV_NEEDS_REGEX();  // the gate leaf is parsed with a pattern
  rules(Json::object(), true);
  const GateResult r = walk(page);
  EXPECT_TRUE(r.passed);
  EXPECT_EQ(r.level, 2);
  EXPECT_EQ(r.trace,
            "P0 | type=button | class=empty | id=empty | name=empty | hit=none || "
            "P1 | type=group | class=empty | id=empty | name=empty | hit=none || "
            "P2 | type=group | class=html5-video-player | id=movie_player | name=empty | hit=score-5 | "
            "token=PlayerGroup");
  EXPECT_EQ(record.gate_score, 5);
  EXPECT_EQ(record.gate_bucket, "5");
  EXPECT_EQ(record.gate_matched_token, "PlayerGroup");
  EXPECT_EQ(record.gate_leaf, (GateLeafRef{"class", "PlayerClasses", "html5-video-player"}));
  EXPECT_EQ(record.gate_levels, recorded(page, 3));
  EXPECT_TRUE(replay_gate_passed(record));
  // Known by its texts, as the live pass knows an element.
  EXPECT_EQ(record.counted_elements,
            (std::map<std::string, bool, std::less<>>{{"group||html5-video-player|movie_player", true}}));
}

TEST_F(GateTest, BlankDocumentShell) {
  struct Row {
    Json setting;
    bool passed;
    const char* segment;
  };
  const std::vector<LevelSnapshot> doc = {level("1", "document", "", "RootWebArea", "page")};
  const Row rows[] = {{2, true, "P0 | type=document | class=empty | id=RootWebArea | name=page | doc-blank-pass(+2)"},
                      {20, true, "doc-blank-pass(+8)"},
                      {0, false, "P0 | type=document | class=empty | id=RootWebArea | name=page | deny-type=document"},
                      {0.9, false, "deny-type=document"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setting.dump());
    rules(Json{{"GateScore", {{"AllowedTypes", {"group"}}, {"BlankShellPassLevels", row.setting}}}}, true);
    record = {};
    const GateResult r = walk(doc);
    EXPECT_EQ(r.passed, row.passed);  // the DocToken hit is scored on the admitted level
    EXPECT_NE(r.trace.find(row.segment), std::string::npos) << r.trace;
  }
  EXPECT_EQ(blank_shell_pass_levels(), 0);
  // A document with a class of its own is no blank shell.
  rules(Json{{"GateScore", {{"AllowedTypes", {"group"}}, {"BlankShellPassLevels", 2}}}}, true);
  record = {};
  const GateResult classed = walk({level("1", "document", "page-class", "RootWebArea", "page")});
  EXPECT_EQ(classed.trace.find("doc-blank-pass"), std::string::npos) << classed.trace;
}

TEST_F(GateTest, DirectPassBlockAndEmptyType) {
  rules(Json::parse(R"({"MatchTokens":{"Direct":{"directPass":true,"match":{"op":"equals","field":"name","value":"go"}},
                                       "Grouped":{"score":1,"match":{"op":"equals","field":"name","value":"untyped"}}},
                        "Rule":{"Detect":{"DetectBlockRules":{"match":{"op":"equals","field":"class","value":"blocker"}}}}})"),
        true);
  // A direct pass on P0 keeps block rules off P1; the walk goes on and a later hit overwrites the gate fields.
  const std::vector<LevelSnapshot> levels = {level("1", "button", "", "", "go"), level("2", "group", "blocker"),
                                             level("3", "", "", "", "untyped")};
  GateResult r = walk(levels);
  EXPECT_TRUE(r.passed);
  EXPECT_EQ(r.level, 2);
  EXPECT_NE(r.trace.find("P0 | type=button | class=empty | id=empty | name=go | direct-pass=Direct"), std::string::npos)
      << r.trace;
  EXPECT_EQ(record.gate_matched_token, "Grouped");  // the empty type uses the "group" bucket
  EXPECT_FALSE(record.blocked);

  record = {};
  r = walk({level("1", "group", "blocker")});
  EXPECT_FALSE(r.passed);
  EXPECT_TRUE(record.blocked);
  EXPECT_EQ(record.block_rule, "DetectBlock");
  EXPECT_EQ(record.block_detail, "class equals blocker");
  EXPECT_EQ(r.trace, "P0 | type=group | class=blocker | id=empty | name=empty | blocked");

  record = {};
  r = walk({level("1", "button", "", "", "go")});
  EXPECT_TRUE(r.passed);
  EXPECT_EQ(record.gate_bucket, "0");
  EXPECT_EQ(record.gate_matched_token, "Direct");
}

TEST_F(GateTest, ScoreableDocumentsAreScoredNotPassedDirectly) {
  struct Row {
    const char* keywords;
    const char* segment;
  };
  // A direct-pass token that takes any document, and no document among the allowed types.
  const Json patch = Json::parse(R"({"GateScore":{"AllowedTypes":["group"]},
      "MatchTokens":{"Direct":{"directPass":true,"match":{"op":"equals","field":"type","value":"document"}}}})");
  const Row rows[] = {{R"(["Video"])", "| hit=score-2.5 | token=DocToken"}, {R"(["audio"])", "| direct-pass=Direct"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keywords);
    Json doc = patch;
    doc["GateScore"]["ScoreableDocumentIdKeywords"] = Json::parse(row.keywords);
    rules(doc, true);
    record = {};
    const GateResult r = walk({level("1", "document", "page", "Watch-Video", "x")});
    EXPECT_TRUE(r.passed);
    EXPECT_NE(r.trace.find(row.segment), std::string::npos) << r.trace;
  }
}

TEST_F(GateTest, GateMinLevelSkipsShallowHits) {
  rules(Json::parse(R"({"GateScore":{"FallbackParentLevels":1},
                        "WebProbe":{"SiteOverrides":[{"match":{"op":"equals","field":"title","value":"title"},"gateMinLevel":3}]}})"),
        true);
  const GateResult r = walk(page);
  EXPECT_TRUE(r.passed);
  EXPECT_EQ(r.level, 3);
  EXPECT_NE(r.trace.find("name=empty | hit=score-5 | gateMinLevel=3>P2->skip"), std::string::npos) << r.trace;
  EXPECT_EQ(record.gate_matched_token, "DocToken");
  EXPECT_EQ(record.gate_bucket, "2.5");
}

TEST_F(GateTest, PassOnlyTokensPassButTheWalkGoesOn) {
  rules(Json::parse(R"({"MatchTokens":{"PlayerGroup":{"score":0.5,"passonly":true}}})"));
  const GateResult r = walk(page);
  EXPECT_TRUE(r.passed);
  EXPECT_EQ(r.level, 3);  // the document token then scores
  record = {};
  rules(Json::parse(R"({"MatchTokens":{"PlayerGroup":{"score":0.5,"passonly":true},"DocToken":null}})"));
  const GateResult only = walk(page);
  EXPECT_TRUE(only.passed);
  EXPECT_EQ(only.level, 2);
  EXPECT_EQ(record.gate_levels.size(), 4u);
  EXPECT_FALSE(replay_gate_passed(record));  // 0.5 is below the threshold
  DetectContext context;
  context.gate_score = 0.5;
  context.gate_matched_token = "PlayerGroup";
  EXPECT_TRUE(gate_passed(context));  // the pass-only fallback
  context.gate_score = std::nan("");
  context.gate_matched_token.clear();
  record.gate_score = std::nan("");
  EXPECT_FALSE(gate_passed(context));
  EXPECT_FALSE(replay_gate_passed(record));
}

// ---- live walk ---------------------------------------------------------------------

class LiveGateTest : public GateTest {
 protected:
  UiaElement pointer() { return element_from_point(400, 300); }
  GateResult live(DetectContext& context, UiaElement element = {}) {
    return gate_check(context, element ? element : pointer(), "Title", "app.exe");
  }
  void sample() { start_fixture_scoring("page_sample.json"); }
  void start_fixture_scoring(const std::string& name) {
    auto d = platform::MemoryDesktop::from_file(std::string(KV_FIXTURES_DIR) + "/scoring/" + name);
    ASSERT_TRUE(d.ok());
    sample_ = std::move(d.value());
    scope_ = std::make_unique<platform::ScopedDesktop>(*sample_);
    ASSERT_EQ(uia_init(), std::nullopt);
  }
  ~LiveGateTest() override {
    *STATE.lock() = AppState{};
    uia_reset_for_tests();
    scope_.reset();
  }
  // The fixture sample's levels as the replay records them.
  static std::vector<LevelSnapshot> sample_levels() {
    const Json doc = parse_json(read_text(std::string(KV_FIXTURES_DIR) + "/scoring/page_sample.json")).value();
    std::vector<LevelSnapshot> out;
    for (const Json& l : doc["levels"]) {
      const Json& n = l["node"];
      out.push_back(
          {n["rid"], n["class"], n["id"], n["name"], n["type"], n["value"], n.value("localized", ""), std::nullopt});
    }
    return out;
  }
  std::unique_ptr<platform::MemoryDesktop> sample_;
  std::unique_ptr<platform::ScopedDesktop> scope_;
};

TEST_F(LiveGateTest, LiveAndRecordedWalksAgree) {
  struct Row {
    const char* what;
    const char* patch;
    bool passed;
    std::int32_t level;
  };
  const Row rows[] = {
      {"hit on P2", "{}", true, 2},
      {"blank levels extend the walk", R"({"GateScore":{"FallbackParentLevels":1}})", true, 2},
      {"blocked",
       R"({"Rule":{"Detect":{"DetectBlockRules":{"match":{"op":"contains","field":"class","value":"html5"}}}}})", false,
       2},
      {"direct pass then hit",
       R"({"MatchTokens":{"Direct":{"directPass":true,"match":{"op":"equals","field":"type","value":"button"}}}})",
       true, 0},
      {"pass-only", R"({"MatchTokens":{"PlayerGroup":{"passonly":true}}})", true, 3},
      {"denied type", R"({"GateScore":{"AllowedTypes":["button"]}})", false, 0},
      {"gate minimum level",
       R"({"WebProbe":{"SiteOverrides":[{"match":{"op":"contains","field":"title","value":"tit"},"gateMinLevel":3}]}})",
       true, 3},
      {"site override depth",
       R"({"GateScore":{"FallbackParentLevels":0},"WebProbe":{"SiteOverrides":[{"match":{"op":"equals","field":"type","value":"button"},"fallbackParentLevels":5}]},"MatchTokens":{"PlayerGroup":null,"DocToken":null}})",
       false, 0},
      {"blank document shell",
       R"({"GateScore":{"AllowedTypes":["group","button"],"BlankShellPassLevels":2},"MatchTokens":{"PlayerGroup":null}})",
       true, 3},
  };
  sample();
  const std::vector<LevelSnapshot> levels = sample_levels();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    rules(Json::parse(row.patch), true);
    DetectContext context;
    record = {};
    const GateResult l = live(context);
    const GateResult r = walk(levels);
    EXPECT_EQ(r.passed, row.passed);
    EXPECT_EQ(r.level, row.level);
    EXPECT_EQ(l.passed, r.passed);
    EXPECT_EQ(l.level, r.level);
    EXPECT_EQ(context.gate_score, record.gate_score);
    EXPECT_EQ(context.gate_level, record.gate_level);
    EXPECT_EQ(context.gate_bucket, record.gate_bucket);
    EXPECT_EQ(context.gate_detail, record.gate_detail);
    EXPECT_EQ(context.gate_matched_token, record.gate_matched_token);
    EXPECT_EQ(context.gate_hit, record.gate_hit);
    EXPECT_EQ(context.blocked, record.blocked);
    EXPECT_EQ(context.block_level, record.block_level);
    EXPECT_EQ(context.block_detail, record.block_detail);
    EXPECT_EQ(context.gate_extra_level, record.gate_extra_level);
    std::vector<std::array<std::string, 4>> live_levels;
    for (const NodeProperties& p : context.gate_levels)
      live_levels.push_back({p.class_name, p.automation_id, p.name, p.control_type_name});
    EXPECT_EQ(live_levels, record.gate_levels);
    if (!context.gate_matched_token.empty() && context.gate_bucket != "0") {
      EXPECT_EQ(context.gate_leaf, record.gate_leaf);
    }
    EXPECT_EQ(context.gate_hit_element ? key_of(context.gate_hit_element) : "",
              record.gate_hit ? levels[static_cast<std::size_t>(record.gate_level)].runtime_key : "");
  }
}

TEST_F(LiveGateTest, LiveWalkReadsOnlyWhatItExamines) {
  struct Row {
    const char* what;
    const char* patch;
    std::vector<std::string> names;  // P0 first; "" is a blank level
    int slow;                        // the level whose reads take time, or -1
    bool extra_level;
  };
  const Row rows[] = {
      {"a disabled gate reads no level", R"({"GateScore":{"Enabled":false}})", {"a", "b"}, 0, false},
      {"the level past the limit is not read",
       R"({"GateScore":{"FallbackParentLevels":1}})",
       {"a", "b", "c"},
       2,
       false},
      // The live walk grants the extra level as it moves on, even with no parent left.
      {"blank levels up to the top", R"({"GateScore":{"FallbackParentLevels":1}})", {"", ""}, -1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Json node;
    std::vector<LevelSnapshot> levels;
    for (std::size_t i = 0; i < row.names.size(); ++i) {
      const std::string rid = "7," + std::to_string(i);
      Json up = {{"type", "group"}, {"rid", rid}, {"name", row.names[i]}};
      if (static_cast<int>(i) == row.slow) up["faults"] = {{"read_ms", 50}};
      if (i > 0) up["children"] = Json::array({node});
      node = std::move(up);
      levels.push_back(level(rid, "group", "", "", row.names[i]));
    }
    node["hwnd"] = 1;
    start(Json{{"tree", node}});
    rules(Json::parse(row.patch));
    UiaElement p0 = element_from_handle(1);
    for (auto kids = child_elements(p0); !kids.empty(); kids = child_elements(p0)) p0 = kids.front();
    DetectContext context;
    const std::uint32_t before = clock_.tick_ms();
    gate_check(context, p0, "", "");
    EXPECT_EQ(clock_.tick_ms(), before);
    EXPECT_EQ(context.gate_extra_level, row.extra_level);
    record = {};
    walk(levels);
    EXPECT_FALSE(record.gate_extra_level);  // the replay grants it only on a recorded level
  }
}

TEST_F(LiveGateTest, CountedElementSkipsItsTokensOnlyWhileTheGatePasses) {
  sample();
  rules(Json::object(), true);
  const std::vector<LevelSnapshot> levels = sample_levels();
  for (const bool passing : {true, false}) {
    SCOPED_TRACE(passing);
    DetectContext context;
    record = {};
    live(context);  // P2 is counted in both records
    walk(levels);
    for (GateFields* fields : {static_cast<GateFields*>(&context), static_cast<GateFields*>(&record)}) {
      fields->gate_score = passing ? 7 : 0.5;
      fields->gate_matched_token = passing ? "Earlier" : "";
    }
    // Skipped, the level takes the record's standing hit; else its tokens are
    // scored again, and they no longer take the counted element.
    const std::string ending = passing ? " | hit=score-7 | token=Earlier" : " | hit=none";
    for (const GateResult& r : {live(context), walk(levels)}) {
      const std::size_t p2 = r.trace.find("P2 | ");
      ASSERT_NE(p2, std::string::npos) << r.trace;
      const std::string segment = r.trace.substr(p2, r.trace.find(" || ", p2) - p2);
      EXPECT_TRUE(segment.ends_with(ending)) << r.trace;
    }
  }
}

TEST_F(LiveGateTest, LiveTraceMarksAndHitMarker) {
  sample();
  rules(Json::parse(R"({"GateScore":{"AllowedTypes":["button"]}})"), true);
  DetectContext context;
  GateResult r = live(context);
  EXPECT_EQ(r.trace,
            "P0 | type=button | class=empty | id=empty | name=empty | hit=none || P1 | \U0001F6AB deny-type=group");
  EXPECT_EQ(context.gate_hit_marker, "");

  rules(Json::object(), true);
  context = {};
  r = live(context);
  EXPECT_EQ(context.gate_hit_marker, "P2:hit=1");
  EXPECT_EQ(key_of(context.gate_hit_element), "9,2");

  // Already counted while the context's gate passes: the level's tokens are skipped.
  context.gate_score = 7;
  context.gate_matched_token = "Earlier";
  r = live(context);
  EXPECT_TRUE(r.passed);
  EXPECT_NE(r.trace.find("hit=score-7 | token=Earlier"), std::string::npos) << r.trace;
  EXPECT_NE(log("kelvorant_gate_inherit.log")
                .find("GATE-INHERIT|class=html5-video-player|type=group|excluded=true|hpg=true|gmt=Earlier|msize=1"),
            std::string::npos);
}

TEST_F(LiveGateTest, PassOnlyHitOnTheOnlyLevel) {
  start(Json{{"tree", {{"type", "button"}, {"rid", "3"}, {"hwnd", 1}, {"class", " player "}, {"name", "Play"}}}});
  rules(
      Json::parse(R"({"MatchTokens":{"GatePassOnlyToken":{"passonly":true,"score":0,"match":{"mode":"all","conditions":[
                         {"op":"equals","field":"type","value":"button"},{"op":"contains","field":"class","value":"player"}]}}}})"),
      true);
  DetectContext context;
  const GateResult r = gate_check(context, element_from_handle(1), "", "");
  EXPECT_TRUE(r.passed) << r.trace << log("kelvorant_gate_token.log");
  EXPECT_EQ(r.level, 0);
  EXPECT_EQ(context.gate_hit_marker, "");  // emptied when the walk ran out of levels
  EXPECT_NE(
      r.trace.find("P0 | type=button | class=player | id=empty | name=play | hit=score-0 | token=GatePassOnlyToken"),
      std::string::npos)
      << r.trace;
  EXPECT_EQ(count_of(log("kelvorant_gate_token.log"), "GATE-TOKEN|token=GatePassOnlyToken|hit=true|class= player |"),
            1u);
}

TEST_F(LiveGateTest, ElementWithoutParentAndNoHit) {
  start(Json{{"tree", {{"type", "button"}, {"rid", "1"}, {"hwnd", 1}}}});
  rules();
  DetectContext context;
  context.gate_hit_marker = "P9:hit=1";
  const GateResult r = gate_check(context, element_from_handle(1), "", "");
  EXPECT_FALSE(r.passed);
  EXPECT_EQ(r.level, 0);
  EXPECT_EQ(context.gate_hit_marker, "");
  EXPECT_EQ(context.gate_levels.size(), 1u);
}

}  // namespace
}  // namespace kv::test
