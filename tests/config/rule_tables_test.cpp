// Web-probe, detect, gate, site-override and type tables compiled from the
// rules document.
#include <gtest/gtest.h>

#include "config/apply.h"
#include "config/debug.h"
#include "support/table_dump.h"

namespace kv {
namespace {

class ConfigRuleTablesTest : public test::AppliedDocument {
 protected:
  const std::vector<FindFirstCondition>& find_first() const { return *state.find_first_conditions; }
  const std::vector<SiteRule>& sites() const { return *state.site_rules; }
};

TEST_F(ConfigRuleTablesTest, PassMetaRulesFilterAndNormalise) {
  apply(R"({"WebProbe": {"PassMetaRules": [
    {"name": "  keep  ", "match": {}, "passMeta": {"controlProfileKey": "a"}, "priority": -3},
    {"name": 5, "match": {}, "passMeta": {}, "enabled": "no", "priority": 1.5},
    {"match": {}, "passMeta": {}, "enabled": 0, "priority": 18446744073709551615},
    {"match": {}, "passMeta": {}, "priority": "7"},
    {"match": {}, "passMeta": {}, "enabled": false},
    {"match": [], "passMeta": {}},
    {"match": {}, "passMeta": "x"},
    {"passMeta": {}},
    "not an object"
  ]}})");
  ASSERT_EQ(state.pass_meta_rules.size(), 4u);
  EXPECT_EQ(state.pass_meta_rules[0].name, "keep");
  EXPECT_EQ(state.pass_meta_rules[0].priority, -3);
  EXPECT_EQ(state.pass_meta_rules[0].passMeta, Json::parse(R"({"controlProfileKey": "a"})"));
  EXPECT_EQ(state.pass_meta_rules[1].name, "");
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(state.pass_meta_rules[i].priority, 100) << i;

  apply(R"({"WebProbe": {"PassMetaRules": {}}})");
  EXPECT_TRUE(state.pass_meta_rules.empty());
}

TEST_F(ConfigRuleTablesTest, FindFirstConditionsAndBlockRule) {
  apply(R"({"Rule": {"Detect": {
    "FindFirstConditions": [
      {"match": {}},
      {"match": {"mode": "all"}, "ruleName": " r ", "condName": " n ", "condType": "", "condClass": "C",
       "matchScope": "", "excludeFields": ["id", 3, "name"], "excludeValue": "vol", "conditions": [1, {"a": 2}]},
      {"match": {}, "condType": 5, "matchScope": null, "excludeFields": "id", "conditions": {}},
      {"match": []}, {"enabled": false, "match": {}}, {"enabled": "false", "match": {}}, {}
    ],
    "DetectBlockRules": {"match": null}
  }}})");
  ASSERT_EQ(find_first().size(), 4u);
  const FindFirstCondition& plain = find_first()[0];
  EXPECT_EQ(plain.condType, "Slider");
  EXPECT_EQ(plain.matchScope, "root");
  EXPECT_TRUE(plain.ruleName.empty() && plain.condName.empty() && plain.condClass.empty());
  EXPECT_TRUE(plain.excludeFields.empty() && plain.excludeValue.empty() && plain.conditions.empty());
  const FindFirstCondition& full = find_first()[1];
  EXPECT_EQ(full.ruleName, "r");
  EXPECT_EQ(full.condName, " n ");
  EXPECT_EQ(full.condType, "");
  EXPECT_EQ(full.condClass, "C");
  EXPECT_EQ(full.matchScope, "");
  EXPECT_EQ(full.excludeFields, (std::vector<std::string>{"id", "name"}));
  EXPECT_EQ(full.excludeValue, "vol");
  EXPECT_EQ(Json(full.conditions), Json::parse(R"([1, {"a": 2}])"));
  EXPECT_EQ(full.match, Json::parse(R"({"mode": "all"})"));
  EXPECT_EQ(find_first()[2].condType, "Slider");
  EXPECT_EQ(find_first()[2].matchScope, "root");
  ASSERT_TRUE(state.detect_block_rule);
  EXPECT_TRUE(state.detect_block_rule->is_null());

  apply(R"({"Rule": {"Detect": {"DetectBlockRules": {"other": 1}}}})");
  EXPECT_FALSE(state.detect_block_rule);
  EXPECT_TRUE(find_first().empty());
  apply(R"({"Rule": {"Detect": {"DetectBlockRules": {"match": {"mode": "any"}}}}})");
  EXPECT_EQ(state.detect_block_rule, Json::parse(R"({"mode": "any"})"));
}

TEST_F(ConfigRuleTablesTest, GateLists) {
  apply(R"({})");
  EXPECT_EQ(state.gate_allowed_types, (std::unordered_set<std::string>{"group", "slider"}));
  EXPECT_TRUE(state.direct_pass_tokens.empty());
  EXPECT_TRUE(state.scoreable_document_id_keywords.empty());

  apply(R"({
    "GateScore": {"AllowedTypes": [" Slider", "slider ", "", 4, "Group"],
                  "ScoreableDocumentIdKeywords": ["Video", " ", "video", 2, " Player "]},
    "MatchTokens": {"a": {"directPass": true, "match": {"m": 1}}, "b": {"directPass": "true", "match": {}},
                    "c": {"directPass": 1, "match": {}}, "d": {"directPass": true},
                    "e": {"directPass": true, "match": null, "enabled": false}}
  })");
  EXPECT_EQ(state.gate_allowed_types, (std::unordered_set<std::string>{"group", "slider"}));
  EXPECT_EQ(state.scoreable_document_id_keywords, (std::vector<std::string>{"video", "video", "player"}));
  ASSERT_EQ(state.direct_pass_tokens.size(), 2u);
  EXPECT_EQ(state.direct_pass_tokens[0].name, "a");
  EXPECT_EQ(state.direct_pass_tokens[0].match, Json::parse(R"({"m": 1})"));
  EXPECT_EQ(state.direct_pass_tokens[1].name, "e");
  EXPECT_TRUE(state.direct_pass_tokens[1].match.is_null());

  apply(R"({"GateScore": {"AllowedTypes": []}})");
  EXPECT_TRUE(state.gate_allowed_types.empty());
}

TEST_F(ConfigRuleTablesTest, SiteOverrideRecords) {
  struct Row {
    const char* keys;
    // minHitScore, oneShotParentLevels, gateMinLevel, fallbackParentLevels (-1: absent), force, skip
    std::vector<std::array<double, 6>> records;
  };
  const Row rows[] = {
      {R"("oneShotParentLevels": -2, "skipFindFirst": true)", {{-1, 0, -1, -1, 0, 1}}},
      {R"("oneShotParentLevels": 3, "forceFindFirst": true, "minHitScore": -4, "skipFindFirst": 1)",
       {{0, 3, -1, -1, 1, 0}}},
      {R"("oneShotParentLevels": 2.5)", {}},
      {R"("oneShotParentLevels": 2.5, "minHitScore": 9)", {{9, -1, -1, -1, 0, 0}}},
      {R"("forceFindFirst": false, "minHitScore": 20)", {}},
      {R"("forceFindFirst": true, "minHitScore": -5, "skipFindFirst": true)", {{0, -1, -1, -1, 1, 0}}},
      {R"("minHitScore": 0)", {}},
      {R"("minHitScore": 1)", {{1, -1, -1, -1, 0, 0}}},
      {R"("minHitScore": 12, "forceFindFirst": "yes")", {{12, -1, -1, -1, 0, 0}}},
      {R"("gateMinLevel": 0, "fallbackParentLevels": 0)", {}},
      {R"("gateMinLevel": 3, "fallbackParentLevels": 3, "oneShotParentLevels": 1)",
       {{-1, 1, -1, -1, 0, 0}, {-1, -1, 3, -1, 0, 0}, {-1, -1, -1, 3, 0, 0}}},
      {R"("gateMinLevel": 9999999999)", {{-1, -1, 2147483647, -1, 0, 0}}},
  };
  const auto value = [](const auto& optional) { return optional ? static_cast<double>(*optional) : -1.0; };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keys);
    apply(std::string(R"({"WebProbe": {"SiteOverrides": [{"match": {"site": 1}, )") + row.keys + "}]}}");
    ASSERT_EQ(sites().size(), row.records.size());
    for (std::size_t i = 0; i < row.records.size(); ++i) {
      const SiteRule& r = sites()[i];
      const std::array<double, 6> got = {value(r.minHitScore),     value(r.oneShotParentLevels),
                                         value(r.gateMinLevel),    value(r.fallbackParentLevels),
                                         double(r.forceFindFirst), double(r.skipFindFirst)};
      EXPECT_EQ(got, row.records[i]) << i;
      EXPECT_EQ(r.match, Json::parse(R"({"site": 1})"));
    }
  }
}

TEST_F(ConfigRuleTablesTest, SiteOverrideFindFirstAndPassMetaEntries) {
  apply(R"({"WebProbe": {"SiteOverrides": [
    {"passMeta": {"k": 1}, "findFirst": {}},
    {"match": 5, "findFirst": "text", "findFirstCondName": "seek", "passMeta": {"k": 2}, "priority": 2.0},
    {"match": {}, "ruleName": " named ", "findFirst": {"condType": "Button", "matchScope": "parent",
      "excludeFields": ["id", 1], "conditions": [{"field": "type", "value": "Slider"}, {"field": "type", "value": ""},
      {"field": "class", "value": "Bar"}, {"field": "class", "value": "Track"}, "x"]}, "priority": -1,
      "passMeta": {"k": 3}},
    {"match": {}, "findFirstMatchScope": "window"},
    {"match": {}, "findFirstExcludeFields": "id", "findFirstExcludeValue": ""}
  ]}})");
  ASSERT_EQ(find_first().size(), 3u);
  const FindFirstCondition& flat = find_first()[0];
  EXPECT_EQ(flat.ruleName, "_site_override");
  EXPECT_EQ(flat.condName, "seek");
  EXPECT_EQ(flat.condType, "Slider");
  EXPECT_EQ(flat.matchScope, "root");
  EXPECT_EQ(flat.excludeFields, (std::vector<std::string>{"id", "name", "class"}));
  EXPECT_EQ(flat.excludeValue, "volume");
  EXPECT_EQ(flat.match, Json(5));
  const FindFirstCondition& nested = find_first()[1];
  EXPECT_EQ(nested.ruleName, " named ");
  EXPECT_EQ(nested.condType, "Slider");
  EXPECT_EQ(nested.condClass, "Track");
  EXPECT_EQ(nested.matchScope, "parent");
  EXPECT_EQ(nested.excludeFields, std::vector<std::string>{"id"});
  EXPECT_EQ(nested.conditions.size(), 5u);
  EXPECT_EQ(find_first()[2].excludeValue, "");
  EXPECT_EQ(find_first()[2].excludeFields.size(), 3u);

  ASSERT_EQ(state.pass_meta_rules.size(), 2u);
  EXPECT_EQ(state.pass_meta_rules[0].name, "_site_override");
  EXPECT_EQ(state.pass_meta_rules[0].match, Json(5));
  EXPECT_EQ(state.pass_meta_rules[0].priority, 100);
  EXPECT_EQ(state.pass_meta_rules[1].name, " named ");
  EXPECT_EQ(state.pass_meta_rules[1].priority, -1);
  EXPECT_TRUE(sites().empty());

  for (const char* overrides : {"[]", "{}", "null"}) {
    SCOPED_TRACE(overrides);
    apply(std::string(R"({"WebProbe": {"SiteOverrides": )") + overrides + "}}");
    EXPECT_TRUE(sites().empty() && find_first().empty() && state.pass_meta_rules.empty());
  }
}

TEST_F(ConfigRuleTablesTest, TokenLoadLineInDebugMode) {
  const std::string log_path = path_in_exe_dir("logs/kelvorant_token_load.log");
  apply(R"({"Debug": {"LogLevel": "debug"}, "Keywords": {"K": [["a"]]}})");  // no MatchTokens: no line
  EXPECT_FALSE(std::filesystem::exists(log_path));
  apply(R"({"Debug": {"LogLevel": "debug"}, "MatchTokens": {"GatePassOnlyToken": {"score": 1}},
            "Keywords": {"K": [["a"]], "Say \"hi\"": ["x"]}})");
  const std::string log = test::read_text(log_path);
  // The line shows the lists of the previous application (plus its derived lists).
  EXPECT_NE(log.find("TOKEN-LOAD|group_bucket_has_gatepass=true|lowercased_keys=[\"K\", \"VideoControl\", "
                     "\"VideoControlNonSeek\"]|kw_combo_keys=[\"K\"]"),
            std::string::npos)
      << log;
  apply(R"({"Debug": {"LogLevel": "debug"}, "MatchTokens": {}})");
  EXPECT_NE(
      test::read_text(log_path).find(
          R"(group_bucket_has_gatepass=false|lowercased_keys=["K", "Say \"hi\"", "VideoControl", "VideoControlNonSeek"])"),
      std::string::npos);
  DEBUG_LOGGING = false;
}

TEST_F(ConfigRuleTablesTest, TypeTablesAndSnapshotSettings) {
  apply(R"({
    "ControlTypeNames": {"50000": "Button", "50004": "edit", "abc": "Slider", "50020": 7, " 50001": "x", "5e4": "y",
                         "-1": "minus", "+50000": "Plus", "2147483648": "big", "-2147483648": "min", "+": "s", "": "e",
                         "0050003": "lead", "2147483647": "max", "-2147483649": "below"},
    "Process": {"IgnoreProcess": [" Explorer.EXE ", "  ", 5, "explorer.exe", "ÄPP.exe"]},
    "ControlTypes": {"Document": 50030, "Slider": 50015, "Bad": 2.5, "Big": 4294967295, "Text": "50020",
                     "WebDetectBreakTypes": ["Document", "document", "Slider", "Bad", "Document", "Big", "Text", "Nope"]},
    "Cache": {"NodeSnapshotCacheTtlMs": -5, "NodeSnapshotCacheMaxEntries": 0, "EnableNodeSnapshot": 0}
  })");
  const ControlTypeNames names = {{50000, "Plus"},      {50004, "edit"},     {-1, "minus"},
                                  {-2147483648, "min"}, {2147483647, "max"}, {50003, "lead"}};
  EXPECT_EQ(state.control_type_names, names);
  EXPECT_EQ(state.ignore_process, (std::unordered_set<std::string>{"explorer.exe", "Äpp.exe"}));
  EXPECT_EQ(state.web_detect_break_types, (std::vector<std::int32_t>{50030, 50015, 50030, -1}));
  EXPECT_EQ(state.node_snapshot_ttl_ms, 0u);
  EXPECT_EQ(state.node_snapshot_max_entries, 1u);
  EXPECT_FALSE(state.node_snapshot_enabled);

  apply(R"({"Cache": {"NodeSnapshotCacheTtlMs": "3000", "NodeSnapshotCacheMaxEntries": -7,
                      "EnableNodeSnapshot": "false"}})");
  EXPECT_TRUE(state.control_type_names.empty());
  EXPECT_TRUE(state.ignore_process.empty());
  EXPECT_TRUE(state.web_detect_break_types.empty());
  EXPECT_EQ(state.node_snapshot_ttl_ms, 2000u);
  EXPECT_EQ(state.node_snapshot_max_entries, 1u);
  EXPECT_TRUE(state.node_snapshot_enabled);
}

}  // namespace
}  // namespace kv
