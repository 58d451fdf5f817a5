// Applying a rules document: the steps owned by the apply itself, the order in
// which the table steps feed each other, and re-application.
#include <gtest/gtest.h>

#include "base/compiled_regex.h"
#include "config/config.h"
#include "config/apply.h"
#include "config/settings.h"
#include "config/debug.h"
#include "support/sandbox.h"
#include "support/table_dump.h"

namespace kv {
namespace {

class ConfigApplyTest : public test::Sandbox {
 protected:
  AppState applied(const std::string& document_text) {
    AppState state;
    state.config = Json::parse(document_text);
    apply_config(state);
    return state;
  }
};

TEST_F(ConfigApplyTest, LogLevelAndFlags) {
  struct Row {
    const char* document;
    const char* level;
    bool debug_switch;
    bool flags;
  };
  const Row rows[] = {
      {R"({})", "none", false, false},
      {R"({"Debug":{"LogLevel":"  NONE \u3000"}})", "none", false, false},
      {R"({"Debug":{"LogLevel":"None"}})", "none", true, true},
      {R"({"Debug":{"LogLevel":"Error"}})", "error", false, true},
      {R"({"Debug":{"LogLevel":"off"}})", "off", false, true},
      {R"({"Debug":{"LogLevel":""}})", "", false, true},
      {R"({"Debug":{"LogLevel":5}})", "none", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.document);
    if (row.debug_switch)
      system_.set_env("KELVORANT_DEBUG_457085", "1");
    else
      system_.unset_env("KELVORANT_DEBUG_457085");
    const AppState state = applied(row.document);
    EXPECT_EQ(state.log_level, row.level);
    EXPECT_EQ(state.log_enabled, row.flags);
    EXPECT_EQ(state.debug_icon, row.flags);
    EXPECT_EQ(DEBUG_LOGGING.load(), row.flags);
  }
  system_.unset_env("KELVORANT_DEBUG_457085");
  DEBUG_LOGGING = false;
}

TEST_F(ConfigApplyTest, UserSettingsComeFromWheelAndAreResetOnReapply) {
  const AppState defaults = applied(R"({"Wheel": 3})");
  const Json expected_defaults = {{"StepsPerScroll", 1}, {"AccelThreshold", 100},  {"AccelMaxStep", 8},
                                  {"WheelDirection", 0}, {"VideoRequireShift", 0}, {"RunAsAdmin", 0}};
  for (const auto& [name, value] : expected_defaults.items()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(defaults.user_settings.at(name), value);
    EXPECT_TRUE(defaults.user_settings.at(name).is_number_unsigned());
  }
  EXPECT_EQ(defaults.user_settings.size(), 6u);

  AppState state = applied(R"({"Wheel":{"StepsPerScroll":"3","WheelDirection":1,"Direction":null,"RunAsAdmin":[1]}})");
  EXPECT_EQ(state.user_settings.at("StepsPerScroll"), "3");
  EXPECT_TRUE(state.user_settings.at("WheelDirection").is_null());
  EXPECT_EQ(state.user_settings.at("RunAsAdmin"), Json::array({1}));

  // A value set by the user (as config.ini would) does not survive a new apply.
  settings_set(state, "AccelMaxStep", Json(20));
  state.config = Json::parse(R"({"Debug":{}})");
  apply_config(state);
  EXPECT_EQ(state.user_settings.at("AccelMaxStep"), 8);
}

TEST_F(ConfigApplyTest, VersionsPatternsAndWindowTypeLifetimes) {
  if (!Regex::engine_available()) GTEST_SKIP() << "no regex engine";
  AppState state = applied(R"({
    "$meta": {"AppVersion": " 5.31.0 ", "ConfigVersion": 7},
    "Regex": {"PlayerWindowClass": "i)^mpv$", "BlacklistClasses": "", "PlayPauseWordBoundary": "  ",
              "TimePair": "\\d+:\\d+", "TimeSingle": "^\\d+$"},
    "GateBonus": {"TimePairRegexKey": "TimeSingle"},
    "WindowTypeTTL": {"browser": 8000, "unknown": -1, "localplayer": 2.5, "Browser": 10, "big": 4294967297}
  })");
  EXPECT_EQ(state.app_version, "5.31.0");
  EXPECT_EQ(state.config_version, "");
  ASSERT_TRUE(state.player_window_class_regex);
  EXPECT_TRUE(state.player_window_class_regex->is_match("MPV"));
  EXPECT_FALSE(state.blacklist_classes_regex);
  ASSERT_TRUE(state.play_pause_word_boundary_regex);  // not trimmed: a pattern of blanks
  EXPECT_EQ(state.play_pause_word_boundary_regex->pattern(), "(?i)  ");
  ASSERT_TRUE(state.time_pair_regex);
  EXPECT_EQ(state.time_pair_regex->pattern(), "(?i)^\\d+$");
  const std::map<std::string, std::uint32_t, std::less<>> ttl = {{"browser", 8000}, {"Browser", 10}, {"big", 1}};
  EXPECT_EQ(state.window_type_ttl, ttl);

  // An invalid pattern and a missing table replace what the previous document had.
  state.config = Json::parse(R"({"Regex": {"PlayerWindowClass": "("}})");
  apply_config(state);
  EXPECT_FALSE(state.player_window_class_regex);
  EXPECT_FALSE(state.time_pair_regex);
  EXPECT_TRUE(state.window_type_ttl.empty());
}

TEST_F(ConfigApplyTest, RootThatIsNotAnObjectGivesDefaults) {
  const Json fresh = test::dump_compiled_tables(applied(R"({})"));
  for (const char* document : {"[]", "\"text\"", "null", "12"}) {
    SCOPED_TRACE(document);
    AppState state = applied(document);
    EXPECT_EQ(test::dump_compiled_tables(state).dump(), fresh.dump());
    EXPECT_EQ(state.config, Json::parse(document));  // no derived lists written
  }
}

TEST_F(ConfigApplyTest, SiteOverrideEntriesAndDocumentEntriesInterleaveInOrder) {
  const char* document = R"({
    "WebProbe": {
      "SiteOverrides": [
        {"match": {"mode": "any", "conditions": []}, "ruleName": "site", "findFirstCondName": "seek",
         "passMeta": {"controlProfileKey": "site"}, "priority": 5}
      ],
      "PassMetaRules": [{"name": "doc", "match": {"mode": "all"}, "passMeta": {"controlProfileKey": "doc"}, "priority": 5}]
    },
    "Rule": {"Detect": {"FindFirstConditions": [{"ruleName": "doc", "match": {"mode": "all"}}]}}
  })";
  AppState state = applied(document);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(state.pass_meta_rules.size(), 2u);
    EXPECT_EQ(state.pass_meta_rules[0].name, "doc");
    EXPECT_EQ(state.pass_meta_rules[1].name, "site");
    ASSERT_EQ(state.find_first_conditions->size(), 2u);
    EXPECT_EQ((*state.find_first_conditions)[0].ruleName, "site");
    EXPECT_EQ((*state.find_first_conditions)[1].ruleName, "doc");
    apply_config(state);
  }
}

TEST_F(ConfigApplyTest, ListsHeldByReadersSurviveReapplication) {
  AppState state = applied(R"({
    "WebProbe": {"SiteOverrides": [{"match": {}, "gateMinLevel": 2}]},
    "Rule": {"Detect": {"FindFirstConditions": [{"match": {}}]}},
    "MatchTokens": {"T": {"match": {"field": "type", "value": "slider"}}},
    "Keywords": {"K": ["play"]}
  })");
  const SharedSiteRules sites = state.site_rules;
  const SharedFindFirstConditions find_first = state.find_first_conditions;
  const TokenBucket bucket = state.gate_token_buckets.at("slider");
  const SharedStrings terms = state.keyword_index.keyword_terms.at("K");

  state.config = Json::object();
  apply_config(state);
  EXPECT_TRUE(state.site_rules->empty());
  EXPECT_TRUE(state.find_first_conditions->empty());
  EXPECT_TRUE(state.gate_token_buckets.empty());
  EXPECT_TRUE(state.keyword_index.keyword_terms.empty());
  EXPECT_EQ(sites->size(), 1u);
  EXPECT_EQ(find_first->size(), 1u);
  EXPECT_EQ(bucket->size(), 1u);
  EXPECT_EQ(*terms, std::vector<std::string>{"play"});
}

TEST_F(ConfigApplyTest, ApplyingTheSameDocumentTwiceGivesTheSameTables) {
  AppState state;
  state.config = Json::parse(test::load_rules_json());
  apply_config(state);
  const std::string first = test::dump_compiled_tables(state).dump();
  apply_config(state);
  EXPECT_EQ(test::dump_compiled_tables(state).dump(), first);
}

// The built-in document must not lose a pattern or a table to a typo.
TEST_F(ConfigApplyTest, BuiltInDocumentCompilesCompletely) {
  if (!Regex::engine_available()) GTEST_SKIP() << "no regex engine";
  const AppState state = applied(test::load_rules_json());
  EXPECT_TRUE(state.blacklist_classes_regex && state.player_window_class_regex &&
              state.play_pause_word_boundary_regex && state.time_pair_regex);
  EXPECT_TRUE(state.keyword_index.english_keyword_regex);
  for (const auto& [name, alternation] : state.keyword_index.keyword_alternations) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(state.keyword_index.keyword_regexes.contains(name)) << alternation;
    const auto& patterns = *state.keyword_index.keyword_word_patterns.at(name);
    const auto& regexes = *state.keyword_index.keyword_word_regexes.at(name);
    for (std::size_t i = 0; i < patterns.size(); ++i) EXPECT_EQ(patterns[i].empty(), !regexes[i]) << patterns[i];
  }
  for (const auto& [key, pattern] : state.config["Regex"].items()) {
    if (key == "RegexEscapeChars" || key == "EnglishKeyword") continue;
    EXPECT_TRUE(compile_document_regex(pattern.get<std::string>())) << key;
  }
  for (const char* list : {"VideoControlVolume", "VideoControlSeek", "VideoControlPlayPause", "VideoControl"})
    EXPECT_TRUE(state.keyword_index.keyword_regexes.contains(list)) << list;
  for (const char* type : {"slider", "button", "group"}) EXPECT_TRUE(state.gate_token_buckets.contains(type)) << type;
  EXPECT_FALSE(state.pass_meta_rules.empty());
  EXPECT_FALSE(state.find_first_conditions->empty());
  EXPECT_TRUE(state.detect_block_rule);
  EXPECT_FALSE(state.direct_pass_tokens.empty());
  EXPECT_EQ(state.control_type_names.size(), 41u);
  EXPECT_EQ(state.web_detect_break_types, (std::vector<std::int32_t>{50030, 50032}));
  EXPECT_TRUE(state.ignore_process.contains("explorer.exe"));
  EXPECT_FALSE(state.window_type_ttl.empty());
  // Patterns written inside rules compile, and the patterns they name exist.
  std::vector<const Json*> pending = {&state.config};
  while (!pending.empty()) {
    const Json& node = *pending.back();
    pending.pop_back();
    if (node.is_object()) {
      if (const auto values = node.find("regexValues"); values != node.end()) {
        for (const Json& pattern : *values) {
          EXPECT_TRUE(compile_document_regex(pattern.get<std::string>())) << pattern;
        }
      }
      if (const auto sources = node.find("regexSources"); sources != node.end()) {
        for (const Json& name : *sources) {
          EXPECT_TRUE(state.config["Regex"].contains(name.get<std::string>())) << name;
        }
      }
    }
    if (node.is_structured())
      for (const Json& child : node) pending.push_back(&child);
  }
  // Every profile named by a pass-meta rule exists.
  const Json profiles = native_seek_profiles(state);
  for (const PassMetaRule& rule : state.pass_meta_rules) {
    const std::string key = rule.passMeta.value("controlProfileKey", "");
    EXPECT_TRUE(profiles["Profiles"].contains(key)) << key;
  }
}

TEST_F(ConfigApplyTest, RuntimeCachesAreKeptButSeekProfilesFollowTheNewDocument) {
  {
    auto state = STATE.lock();
    state->config = Json::parse(R"({"Rule":{"Control":{"NativeEmbeddedClickSeek":{"Defaults":{"Step":1}}}}})");
    apply_config(*state);
    state->window_type_cache[7] = WindowTypeEntry{"browser", 1};
  }
  EXPECT_EQ(seek_profile_for_rule("r").at("Step"), 1);
  {
    auto state = STATE.lock();
    state->config = Json::parse(R"({"Rule":{"Control":{"NativeEmbeddedClickSeek":{"Defaults":{"Step":2}}}}})");
    apply_config(*state);
    EXPECT_EQ(state->window_type_cache.size(), 1u);
  }
  EXPECT_EQ(seek_profile_for_rule("r").at("Step"), 2);
}

}  // namespace
}  // namespace kv
