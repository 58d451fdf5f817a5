// The rule-object language: groups, leaves, used terms, token references,
// keyword lists, search hints and gate-leaf parsing.
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "config/detect_context.h"
#include "rules/score_test_fixture.h"

namespace kv::test {
namespace {

constexpr const char* kDoc = R"({
  "Regex": {"RegexEscapeChars": "().+*?[]|\\", "Cap": "m)Play", "Any": "i)PLAY", "Bad": "(", "Evil": "(a+)+$"},
  "Keywords": {
    "Words": ["Play", "Video"],
    "Vid": ["Vidéo", "YouTube", "a.b(c"],
    "Groups": [["seek", "bar"], "alone"],
    "Blank": [[""]],
    "Pairs": [["left", "right"], ["one"], ["up", 3]]
  },
  "MatchTokens": {
    "PlayName": {"match": {"conditions": [{"op": "contains", "field": "name", "value": "play"}]}},
    "IsButton": {"op": "equals", "field": "type", "value": "button"},
    "OnlyRefs": {"tokens": ["IsButton"]},
    "OnlyRef": {"token": "IsButton"},
    "Loop": {"match": {"conditions": [{"token": "Loop"}]}},
    "PingA": {"match": {"conditions": [{"tokens": ["PingB"], "mode": "any"}]}},
    "PingB": {"match": {"conditions": [{"token": "PingA"}]}},
    "Fan6": {"conditions": [{"tokens": ["Fan6", "Fan6", "Fan6", "Fan6", "Fan6", "Fan6"], "mode": "any"}]},
    "Fan8": {"conditions": [{"tokens": ["Fan8", "Fan8", "Fan8", "Fan8", "Fan8", "Fan8", "Fan8", "Fan8"], "mode": "any"}]}
  }
})";

class MatchTest : public ScoringTest {
 protected:
  MatchTest() { apply_doc(std::string_view(kDoc)); }
  const NodeTexts button_ = texts("ytp-button", "playbtn", "play video", "button", "Value 1", "Title", "app.exe");
};

TEST_F(MatchTest, Groups) {
  struct Row {
    const char* group;
    bool passed;
    std::uint32_t level;
    const char* detail;
  };
  const Row rows[] = {
      {R"({"conditions": []})", true, 2, "mode=all | hit=none | miss=none"},
      {R"({"conditions": [], "mode": "deny"})", true, 2, "mode=deny | hit=none | miss=none"},
      {R"({"conditions": [], "mode": "ANY"})", false, 0, "mode=any | hit=none | miss=none"},
      {R"({"conditions": [{"op":"contains","field":"name","value":"play"},{"op":"equals","field":"class","value":"x"}]})",
       false, 1, R"(mode=all | hit=name contains "play" -> name contains play | miss=class equals "x")"},
      {R"({"mode":"Deny","conditions": [{"op":"contains","field":"name","value":"play"},{"op":"equals","field":"class","value":"x"}]})",
       false, 0, R"(mode=deny | hit=name contains "play" -> name contains play | miss=none)"},
      {R"({"conditions": [5, {"op":"contains","field":"name","value":"play"}]})", false, 1,
       R"(mode=all | hit=name contains "play" -> name contains play | miss=none)"},
      {R"({"mode":"whatever","conditions": [{"op":"equals","field":"class","value":"x"},{"op":"containsany","fields":["id","name"],"keywordsKey":"Words"}]})",
       true, 2, "id containsAny Words -> play"},
      {R"({"conditions": [{"mode":"ANY","conditions":[{"op":"equals","field":"type","value":"button"}]},{"field":"name"}]})",
       false, 1, R"(mode=all | hit=group(any) -> type equals button | miss=name ? )"},
      {R"({"conditions": [{"op":"regex","field":"name","regexKey":"Any"}, {"token":"IsButton"}]})", true, 2,
       "mode=all | hit=name regex #Any -> name regex Any -> play && tokens(all)\nhit: token:IsButton -> type equals "
       "button\nmiss: None | miss=none"},
      {R"({"token": "PlayName"})", true, 2, "tokens(all)\nhit: token:PlayName -> name contains play\nmiss: None"},
      {R"({"op":"equals","field":"type","value":"Button"})", true, 2, "type equals button"},
      {R"([1, 2])", false, 0, ""},
      {R"({"conditions": {"op":"equals"}})", false, 0, ""},
  };
  KV_NEEDS_REGEX();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.group);
    const GroupOutcome out = eval_condition_group(Json::parse(row.group), button_, nullptr, "");
    EXPECT_EQ(out.passed, row.passed);
    EXPECT_EQ(out.level, row.level);
    EXPECT_EQ(out.detail, row.detail);
  }
}

TEST_F(MatchTest, Leaves) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* leaf;
    NodeTexts texts;
    std::optional<std::string> detail;
  };
  const NodeTexts ab = texts("", "", "a b", "");
  const NodeTexts picture = make_node_texts("", "", "", "group", "", "", "", "video");
  const Row rows[] = {
      // The element's own localized type; the older field name stays the control-type name.
      {R"({"op":"equals","field":"localized","value":"Video"})", picture, "localized equals video"},
      {R"({"op":"equals","field":"localizedcontroltype","value":"video"})", picture, std::nullopt},
      {R"({"op":"equals","field":"localizedcontroltype","value":"group"})", picture,
       "localizedcontroltype equals group"},
      {R"({"op":"equals","field":"value","value":5})", texts("c", "", "", ""), "value equals "},
      {R"({"op":"CONTAINS","field":"Name","value":"PLAY"})", button_, "Name contains play"},
      {R"({"op":"contains","fields":[1,"class","name"],"value":"video"})", button_, "name contains video"},
      {R"({"op":"contains","field":"name","value":["Play","",7,"VIDEO"]})", button_, "name contains Play + VIDEO"},
      {R"({"op":"contains","field":"name","value":["play","absent"]})", button_, std::nullopt},
      {R"({"op":"contains","field":"name","value":""})", button_, std::nullopt},
      {R"({"op":"contains","field":"name"})", button_, std::nullopt},
      {R"({"op":"contains","field":"unknown","value":"p"})", button_, std::nullopt},
      {R"({"op":"equals","field":"title","value":"TITLE"})", button_, "title equals title"},
      {R"({"op":"equals","field":"processname","value":"app.exe"})", button_, "processname equals app.exe"},
      {R"({"op":"equalsAny","field":"type","values":["slider","Button"]})", button_, "type equalsAny values -> Button"},
      {R"({"op":"equalsany","field":"type","keywordsKey":"Missing"})", button_, std::nullopt},
      {R"({"op":"containsall","field":"name","values":["a","","b"]})", ab, "name containsAll values -> a + b"},
      {R"({"op":"containsall","field":"name","values":["a","c"]})", ab, std::nullopt},
      {R"({"op":"containsall","field":"name","values":[""]})", ab, std::nullopt},
      {R"({"op":"containsany","field":"name","values":[["a","b"],"c"]})", ab, "name containsAny values -> a + b"},
      {R"({"op":"containsany","field":"name","values":[["a","b"],"c"]})", texts("", "", "c", ""),
       "name containsAny values -> c"},
      {R"({"op":"containsany","field":"name","keywordsKey":"Groups"})", texts("", "", "seekbar", ""),
       "name containsAny Groups -> seek + bar"},
      {R"({"op":"containsany","field":"name","keywordsKey":"Groups"})", texts("", "", "alone", ""),
       "name containsAny Groups -> alone"},
      {R"({"op":"containsAllFromAnyPair","field":"name","keywordsKey":"Pairs"})", texts("", "", "right left", ""),
       "name containsAllFromAnyPair Pairs -> left + right"},
      {R"({"op":"containsAllFromAnyPair","field":"name","keywordsKey":"Pairs"})", texts("", "", "one up", ""),
       std::nullopt},
      {R"({"op":"regex","field":"name","regexKey":"Cap"})", texts("", "", "Big Play", ""), "name regex Cap -> Play"},
      {R"({"op":"regex","field":"name","regexKey":"Cap"})", texts("", "", "big play", ""), std::nullopt},
      {R"({"op":"regex","field":"name","regexKey":"Bad"})", button_, std::nullopt},
      {R"({"op":"regexAny","field":"name","regexValues":["s)X", ""]})", button_, "name regexAny values -> "},
      {R"({"op":"regexany","field":"name","regexSources":["Missing","Bad","Any"]})", texts("", "", "PLAY", ""),
       "name regexAny values -> PLAY"},
      {R"({"op":"regexany","field":"name","regexKey":"Cap"})", texts("", "", "Play", ""),
       "name regexAny values -> Play"},
      {R"({"op":"near","field":"name","value":"play"})", button_, std::nullopt},
      {R"({"field":"name","value":"play"})", button_, std::nullopt},
      {R"({"op":"contains","value":"play"})", button_, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.leaf);
    EXPECT_EQ(eval_leaf_condition(Json::parse(row.leaf), row.texts, nullptr, ""), row.detail);
  }
}

// A case-insensitive pattern whose folding cannot matter on a lower-case ASCII
// text is matched there without it; everywhere else it finds what folding finds.
TEST_F(MatchTest, CaseInsensitivePatternsFindTheSameOnLowerCaseTexts) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* pattern;
    const char* text;
    std::optional<std::string> found;
  };
  const Row rows[] = {
      {"pl(?:ay|ays)", "big play", "play"},
      {"(?!x)play", "big play", "play"},
      {"PLAY", "big play", "play"},
      {"[A-Z]+", "abc", "abc"},
      {"\\x41", "a", "a"},
      {"\\p{Lu}", "a", "a"},
      {"[[:upper:]]", "a", "a"},
      {"\u017f", "s", "s"},  // the long s folds to s
      {"(?-i)PLAY", "play", std::nullopt},
      {"play", "BIG PLAY", "PLAY"},
      {"[^a-z]play", "big play", " play"},
      {"\\Bplay", "replay", "play"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern);
    const Json leaf = {{"op", "regexAny"}, {"field", "name"}, {"regexValues", {row.pattern}}};
    const std::optional<std::string> detail = eval_leaf_condition(leaf, texts("", "", row.text, ""), nullptr, "");
    EXPECT_EQ(detail, row.found ? std::optional<std::string>("name regexAny values -> " + *row.found) : std::nullopt);
  }
}

// The compiled form answers as the rule does: passed, detail and used terms,
// also where a failed group passes over its conditions that cannot add one.
TEST_F(MatchTest, CompiledRulesAnswerAsWritten) {
  KV_NEEDS_REGEX();
  const char* groups[] = {
      R"({"conditions": [{"op":"equals","field":"type","value":"slider"},
                         {"op":"containsany","field":"name","keywordsKey":"Words"},
                         {"op":"regex","field":"name","regexKey":"Any"}]})",
      R"({"conditions": [{"op":"equals","field":"type","value":"slider"},
                         {"mode":"deny","conditions":[{"op":"regex","field":"name","regexKey":"Any"}]},
                         {"op":"contains","field":"name","value":"video"}]})",
      R"({"mode":"deny","conditions": [{"conditions":[{"op":"equals","field":"type","value":"slider"},
                                                      {"op":"contains","field":"name","value":"play"}]}]})",
      R"({"conditions": [{"op":"equals","field":"Type","value":"button"},
                         {"op":"containsany","field":"name","values":[["play","video"]]},
                         {"token":"PlayName"}]})",
      R"({"mode":"any","conditions": [{"op":"equals","field":"class","value":"x"},
                                      {"op":"equalsany","field":"Type","values":["button"]}]})",
  };
  for (const char* text : groups) {
    SCOPED_TRACE(text);
    const Json group = Json::parse(text);
    UsedTermSet written_used;
    const GroupOutcome written = eval_condition_group(group, button_, &written_used, "S");
    const SharedMatchProgram program = STATE.lock()->match_program;
    const MatchRule rule = compile_match_rule(*program, group);
    MatchInput input(button_);
    UsedTermSet compiled_used;
    const std::optional<std::string> compiled = match_rule_hit({program, &rule}, input, &compiled_used, "S");
    EXPECT_EQ(compiled.has_value(), written.passed);
    if (compiled) {
      EXPECT_EQ(*compiled, written.detail);
    }
    EXPECT_EQ(compiled_used, written_used);
  }
}

// A reader that took the rules before a new document was applied goes on with
// them; they live as long as it holds them.
TEST_F(MatchTest, RulesTakenBeforeANewDocumentStayUsable) {
  MatchRuleRef play;
  {
    auto state = STATE.lock();
    const SharedMatchProgram& program = state->match_program;
    play = {program, &*program->tokens[program->token_index.at("PlayName")].rule};
  }
  apply_doc(Json{{"MatchTokens", {{"PlayName", {{"op", "equals"}, {"field", "name"}, {"value", "other"}}}}}});
  MatchInput input(button_);
  EXPECT_EQ(match_rule_hit(play, input, nullptr, ""), "name contains play");
  EXPECT_FALSE(eval_condition_group(Json{{"token", "PlayName"}}, button_, nullptr, "").passed);
}

TEST_F(MatchTest, UsedTerms) {
  UsedTermSet used;
  const Json typed = Json::parse(R"({"op":"equals","field":"Type","value":"Button"})");
  EXPECT_TRUE(eval_leaf_condition(typed, button_, &used, "S"));
  EXPECT_EQ(used, UsedTermSet{"S|equals|button"});
  EXPECT_FALSE(eval_leaf_condition(typed, button_, &used, "S"));
  EXPECT_TRUE(eval_leaf_condition(typed, button_, &used, "T"));  // another scope

  used.clear();
  const Json exact = Json::parse(R"({"op":"equals","field":"type","value":"button"})");
  EXPECT_TRUE(eval_leaf_condition(exact, button_, &used, "S"));
  EXPECT_TRUE(eval_leaf_condition(exact, button_, &used, "S"));
  EXPECT_TRUE(used.empty());

  const Json text_value = Json::parse(R"({"op":"contains","field":"name","value":"Play"})");
  EXPECT_TRUE(eval_leaf_condition(text_value, button_, &used, "S"));
  EXPECT_TRUE(eval_leaf_condition(text_value, button_, &used, "S"));  // recorded, not consulted
  const Json array_value = Json::parse(R"({"op":"contains","field":"name","value":["play","video"]})");
  EXPECT_EQ(eval_leaf_condition(array_value, button_, &used, "S"), "name contains video");
  EXPECT_EQ(eval_leaf_condition(array_value, button_, &used, "S"), std::nullopt);

  used.clear();
  const Json any = Json::parse(R"({"op":"containsany","field":"name","values":[["a","b"],"a","c"]})");
  const NodeTexts abc = texts("", "", "a b c", "");
  EXPECT_EQ(eval_leaf_condition(any, abc, &used, "S"), "name containsAny values -> a + b");
  EXPECT_EQ(eval_leaf_condition(any, abc, &used, "S"), "name containsAny values -> c");
  EXPECT_EQ(eval_leaf_condition(any, abc, &used, "S"), std::nullopt);
  const Json all = Json::parse(R"({"op":"containsall","field":"name","values":["a","b"]})");
  EXPECT_EQ(eval_leaf_condition(all, abc, &used, "A"), "name containsAll values -> a + b");
  EXPECT_EQ(eval_leaf_condition(all, abc, &used, "A"), std::nullopt);  // a used term fails the field
  const Json pairs = Json::parse(R"({"op":"containsallfromanypair","field":"name","keywordsKey":"Pairs"})");
  EXPECT_TRUE(eval_leaf_condition(pairs, texts("", "", "left right", ""), &used, "S"));
  EXPECT_TRUE(used.count("S|Pairs|left") && used.count("S|Pairs|right"));
  EXPECT_FALSE(eval_leaf_condition(pairs, texts("", "", "left right", ""), &used, "S"));
}

TEST_F(MatchTest, TokenReferences) {
  struct Row {
    const char* group;
    bool passed;
    const char* detail;
  };
  const Row rows[] = {
      {R"({"tokens":["Missing","PlayName"]})", false, "tokens(all)\nhit: None\nmiss: token:Missing -> unresolved"},
      {R"({"tokens":["Missing","PlayName"],"mode":"deny"})", true,
       "tokens(deny)\nhit: token:PlayName -> name contains play\nmiss: token:Missing -> unresolved"},
      {R"({"tokens":[1, null]})", true, "tokens(all)\nhit: None\nmiss: None"},
      {R"({"tokens":[1, null],"mode":"any"})", false, "tokens(any)\nhit: None\nmiss: None"},
      {R"({"tokens":["OnlyRefs","OnlyRef"],"mode":"any"})", false,
       "tokens(any)\nhit: None\nmiss: token:OnlyRefs\ntoken:OnlyRef"},
      {R"({"tokens":[]})", false, ""},
      {R"({"tokens":["IsButton","PlayName"]})", true,
       "tokens(all)\nhit: token:IsButton -> type equals button\ntoken:PlayName -> name contains play\nmiss: None"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.group);
    const TokenRefsOutcome out = eval_token_refs(Json::parse(row.group), button_, nullptr);
    EXPECT_EQ(out.passed, row.passed);
    EXPECT_EQ(out.detail, row.detail);
  }
  // Each token uses its own name as scope.
  UsedTermSet used;
  eval_token_refs(Json::parse(R"({"tokens":["PlayName"]})"), button_, &used);
  EXPECT_EQ(used, UsedTermSet{"PlayName|contains|play"});
}

TEST_F(MatchTest, CyclesAndDeepNestingAreBounded) {
  for (const char* name : {"Loop", "PingA"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(eval_condition_group(Json{{"token", name}}, button_, nullptr, "").passed);
  }
  // A token listing itself n times costs n^depth without a bound on the work.
  for (const char* name : {"Fan6", "Fan8"}) {
    SCOPED_TRACE(name);
    const auto start = thread_cpu_time();
    const TokenRefsOutcome out = eval_token_refs(Json{{"tokens", {name}}}, button_, nullptr);
    EXPECT_LT(thread_cpu_time() - start, std::chrono::seconds(2));
    EXPECT_FALSE(out.passed);
    EXPECT_LE(out.detail.size(), 16u * 1024 + 8);
    // The spent budget stops references, not the leaves after them.
    EXPECT_TRUE(eval_condition_group(Json::parse(std::string(R"({"mode":"any","conditions":[{"token":")") + name +
                                                 R"("},{"op":"equals","field":"type","value":"button"}]})"),
                                     button_, nullptr, "")
                    .passed);
  }
  const Json button_leaf = Json::parse(R"({"op":"equals","field":"type","value":"button"})");
  auto nested = [&](int depth, const Json& leaf) {
    Json root = Json::object();
    Json* at = &root;
    for (int i = 0; i < depth; ++i) {
      (*at)["conditions"] = Json::array({Json::object()});
      at = &(*at)["conditions"][0];
    }
    *at = leaf;
    return root;
  };
  EXPECT_TRUE(eval_condition_group(nested(3, button_leaf), button_, nullptr, "").passed);
  // The last group at depth 16.
  EXPECT_TRUE(eval_condition_group(nested(17, button_leaf), button_, nullptr, "").passed);
  EXPECT_FALSE(eval_condition_group(nested(18, button_leaf), button_, nullptr, "").passed);
  EXPECT_FALSE(eval_condition_group(nested(40, button_leaf), button_, nullptr, "").passed);
  EXPECT_FALSE(eval_condition_group(nested(20000, button_leaf), button_, nullptr, "").passed);
  // A reference counts one level, written alone or in a list: the rule it
  // names is read at depth 16 here, and no more beneath one more group.
  for (const Json& leaf : {Json{{"token", "IsButton"}}, Json{{"tokens", {"IsButton"}}}}) {
    SCOPED_TRACE(leaf.dump());
    EXPECT_TRUE(eval_condition_group(nested(16, leaf), button_, nullptr, "").passed);
    EXPECT_FALSE(eval_condition_group(nested(17, leaf), button_, nullptr, "").passed);
  }
}

// A rule holding more values than the bound never hits, wherever it stands;
// the document's own are named in the error log, and the rest still loads.
TEST_F(MatchTest, WideRulesAreLeftOutWithAnErrorLine) {
  // The group, its "mode" and its "conditions" are three values, the leaf
  // four, each filler one.
  const auto rule = [](std::size_t values) {
    Json conditions(std::vector<Json>(values - 7, Json(0)));
    conditions.push_back({{"op", "equals"}, {"field", "type"}, {"value", "button"}});
    return Json{{"mode", "any"}, {"conditions", std::move(conditions)}};
  };
  for (const std::size_t values : {kMaxMatchRuleValues, kMaxMatchRuleValues + 1}) {
    SCOPED_TRACE(values);
    const bool kept = values <= kMaxMatchRuleValues;
    apply_doc(
        Json{{"Debug", {{"LogLevel", "error"}}},
             {"MatchTokens",
              {{"Wide", {{"match", rule(values)}}}, {"IsButton", Json::parse(kDoc)["MatchTokens"]["IsButton"]}}},
             {"WebProbe", {{"PassMetaRules", {{{"name", "Meta"}, {"match", rule(values)}, {"passMeta", {{"x", 1}}}}}}}},
             {"Rule", {{"Detect", {{"DetectBlockRules", {{"match", rule(values)}}}}}}}});
    EXPECT_EQ(eval_token("Wide", button_, nullptr).passed, kept);
    EXPECT_EQ(eval_condition_group(rule(values), button_, nullptr, "").passed, kept);
    EXPECT_TRUE(eval_token("IsButton", button_, nullptr).passed);
    const SharedMatchProgram program = STATE.lock()->match_program;
    MatchInput input(button_);
    EXPECT_EQ(match_rule_hit({program, &program->pass_meta_rules.at(0).match}, input, nullptr, "").has_value(), kept);
    EXPECT_EQ(match_rule_hit({program, &program->detect_block_rule->rule}, input, nullptr, "").has_value(), kept);
    for (const char* name : {"MatchTokens.Wide", "PassMetaRules.Meta", "Rule.Detect.DetectBlockRules"})
      EXPECT_EQ(count_of(log("error.log"), std::string("ERROR - RulesDocument|rule-left-out|rule=") + name +
                                               "|max-values=" + std::to_string(kMaxMatchRuleValues) + "\n"),
                kept ? 0u : 1u)
          << name;
  }
}

// Every token's rule, the pass-meta rules and the block rule, in document
// order, cost at most kMaxDocumentRuleCost together: one past what those
// before it left never hits and is named in the error log, and a later one
// that fits is kept.
TEST_F(MatchTest, RulesPastTheDocumentCostAreLeftOutWithAnErrorLine) {
  // An equalsAny leaf costs its fields times one more than its terms.
  const auto leaf = [](std::size_t fields, std::size_t terms) {
    Json values(std::vector<Json>(terms, "other"));
    values[0] = "play video";
    return Json{{"op", "equalsany"}, {"fields", std::vector<std::string>(fields, "name")}, {"values", values}};
  };
  const Json filler = leaf(16, 2000);
  const struct {
    std::size_t last_terms;
    bool last_kept, cheap_kept;
  } rows[] = {
      {750, true, true},   // 32016 + 751 + 1: the bound exactly
      {751, true, false},  // the last fills it
      {752, false, true},  // the last is past it
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.last_terms);
    std::filesystem::remove(path_in_exe_dir("logs/error.log"));
    apply_doc(Json{{"Debug", {{"LogLevel", "error"}}},
                   {"MatchTokens",
                    {{"Filler", {{"match", filler}}},
                     {"Last", {{"match", leaf(1, row.last_terms)}}},
                     {"Cheap", {{"match", {{"op", "equals"}, {"field", "name"}, {"value", "play video"}}}}}}}});
    const SharedMatchProgram program = STATE.lock()->match_program;
    EXPECT_EQ(match_rule_cost(*program, *program->tokens[0].rule), 16u * 2001);
    EXPECT_EQ(16u * 2001 + 752 + 1, kMaxDocumentRuleCost + 1) << "the rows stand on the bound";
    EXPECT_TRUE(eval_token("Filler", button_, nullptr).passed);
    EXPECT_EQ(eval_token("Last", button_, nullptr).passed, row.last_kept);
    EXPECT_EQ(eval_token("Cheap", button_, nullptr).passed, row.cheap_kept);
    const std::string errors = log("error.log");
    EXPECT_EQ(count_of(errors, "ERROR - RulesDocument|rule-left-out|rule=MatchTokens.Last|cost=" +
                                   std::to_string(row.last_terms + 1) + "|document-cost=32016|max-document-cost=" +
                                   std::to_string(kMaxDocumentRuleCost) + "\n"),
              row.last_kept ? 0u : 1u)
        << errors;
    EXPECT_EQ(count_of(errors, "rule=MatchTokens.Cheap|cost=1|"), row.cheap_kept ? 0u : 1u) << errors;
  }
}

// Tokens that each name the one before twice double their cost with every
// link: past the document's cost they never hit, so that a pass over many
// elements stays bounded; the links before still hit. The evaluator follows
// references to a depth of its own, so a chain of 20 fits whole.
TEST_F(MatchTest, ChainsOfReferencesStayWithinTheDocumentCost) {
  const struct {
    int links;
    std::size_t least_kept, most_kept;
  } rows[] = {{20, 20, 20}, {2000, 9, 99}};
  for (const auto& [links, least_kept, most_kept] : rows) {
    SCOPED_TRACE(links);
    Json tokens = {{"Link0", {{"match", {{"op", "equals"}, {"field", "name"}, {"value", "play video"}}}}}};
    for (int i = 1; i < links; ++i) {
      const std::string before = "Link" + std::to_string(i - 1);
      tokens["Link" + std::to_string(i)] = {
          {"match", {{"mode", "any"}, {"conditions", {{{"tokens", {before, before}}, {"mode", "any"}}}}}}};
    }
    apply_doc(Json{{"MatchTokens", tokens}});
    const SharedMatchProgram program = STATE.lock()->match_program;
    // The first links are kept, the rest left out.
    std::uint64_t total = 0;
    std::size_t kept = 0;
    while (kept < program->tokens.size() && program->tokens[kept].rule->shape != MatchRule::Shape::not_object)
      total += match_rule_cost(*program, *program->tokens[kept++].rule);
    for (std::size_t i = kept; i < program->tokens.size(); ++i)
      EXPECT_EQ(program->tokens[i].rule->shape, MatchRule::Shape::not_object) << i;
    EXPECT_LE(total, kMaxDocumentRuleCost);
    EXPECT_GE(kept, least_kept);
    EXPECT_LE(kept, most_kept);
    // A link as deep as the evaluator follows hits as before.
    EXPECT_TRUE(eval_token("Link7", button_, nullptr).passed);
    // Every token tried on an element, as a bucket tries them: a guard against
    // a pass without bound (the kept counts above pin the cost itself; a
    // loaded sanitizer build took 1.3 s here).
    const auto start = thread_cpu_time();
    MatchInput input(button_);
    for (const MatchToken& token : program->tokens) match_rule_hit({program, &*token.rule}, input, nullptr, token.name);
    EXPECT_LT(thread_cpu_time() - start, std::chrono::seconds(5));
  }
}

// A rule of references counts its tokens' levels as the evaluator reads
// them: a token's group nested to the evaluator's last level costs its leaf,
// one level deeper costs nothing, as it never hits.
TEST_F(MatchTest, TheDocumentCostCountsTheLevelsTheEvaluatorReads) {
  const Json leaf = Json::parse(R"({"op":"equals","field":"type","value":"button"})");
  Json tokens = Json::object();
  for (const int levels : {15, 16}) {
    Json rule = leaf;
    for (int i = 0; i < levels; ++i) rule = Json{{"conditions", Json::array({rule})}};
    tokens["Deep" + std::to_string(levels)] = {{"match", rule}};
  }
  apply_doc(Json{{"MatchTokens", tokens}});
  const SharedMatchProgram program = STATE.lock()->match_program;
  struct Row {
    int levels;
    bool passed;
    std::uint64_t cost;  // two for the reference, one a level, one the leaf
  };
  for (const Row& row : {Row{15, true, 2 + 15 + 1}, Row{16, false, 2 + 15}}) {
    SCOPED_TRACE(row.levels);
    const Json refs = {{"tokens", {"Deep" + std::to_string(row.levels)}}};
    EXPECT_EQ(eval_condition_group(refs, button_, nullptr, "").passed, row.passed);
    EXPECT_EQ(match_rule_cost(*program, compile_match_rule(*program, refs)), row.cost);
  }
}

// The document's patterns: one longer than kMaxPatternBytes, and those past
// the first kMaxDocumentPatterns, never hit and are named in the error log.
TEST_F(MatchTest, PatternsPastTheirBoundsAreLeftOutWithAnErrorLine) {
  KV_NEEDS_REGEX();
  // The option prefix "(?i)" counts.
  for (const std::size_t bytes : {kMaxPatternBytes, kMaxPatternBytes + 1}) {
    SCOPED_TRACE(bytes);
    std::filesystem::remove(path_in_exe_dir("logs/error.log"));
    const std::string body(bytes - 4, 'p');
    apply_doc(
        Json{{"Debug", {{"LogLevel", "error"}}},
             {"Regex", {{"Long", body}}},
             {"MatchTokens", {{"Long", {{"match", {{"op", "regex"}, {"field", "name"}, {"regexKey", "Long"}}}}}}}});
    const bool kept = bytes <= kMaxPatternBytes;
    EXPECT_EQ(eval_token("Long", texts("", "", body, "button"), nullptr).passed, kept);
    EXPECT_EQ(count_of(log("error.log"), "ERROR - RulesDocument|pattern-left-out|pattern=(?i)ppp"), kept ? 0u : 1u);
  }
  std::filesystem::remove(path_in_exe_dir("logs/error.log"));
  Json regex = Json::object();
  Json tokens = Json::object();
  for (std::size_t i = 0; i <= kMaxDocumentPatterns; ++i) {
    const std::string name = "P" + std::to_string(i);
    regex[name] = "word" + std::to_string(i) + "$";
    tokens[name] = {{"match", {{"op", "regex"}, {"field", "name"}, {"regexKey", name}}}};
  }
  apply_doc(Json{{"Debug", {{"LogLevel", "error"}}}, {"Regex", regex}, {"MatchTokens", tokens}});
  const auto hits = [&](std::size_t i) {
    const std::string word = "word" + std::to_string(i);
    return eval_token("P" + std::to_string(i), texts("", "", word, "button"), nullptr).passed;
  };
  EXPECT_TRUE(hits(kMaxDocumentPatterns - 1));
  EXPECT_FALSE(hits(kMaxDocumentPatterns));
  EXPECT_EQ(count_of(log("error.log"), "ERROR - RulesDocument|pattern-left-out|pattern=(?i)word" +
                                           std::to_string(kMaxDocumentPatterns) + "$|bytes="),
            1u);
}

// A pattern looks for its match in the first kMaxPatternText characters of
// a text, where a sound pattern never runs out of time: one that does
// backtracks without end, on any text. It never hits again (one error line),
// so it costs its time limit once, not on every element of every pass.
TEST_F(MatchTest, APatternOutOfTimeIsTurnedOffWhateverTheText) {
  KV_NEEDS_REGEX();
  for (const std::size_t length : {std::size_t{41}, kMaxPatternText, std::size_t{5000}, std::size_t{1} << 20}) {
    SCOPED_TRACE(length);
    std::filesystem::remove(path_in_exe_dir("logs/error.log"));
    // Each row applies the document again, which compiles the pattern anew.
    const std::string key = "Bomb" + std::to_string(length);
    apply_doc(Json{{"Debug", {{"LogLevel", "error"}}},
                   {"Regex", {{key, "^(\\w+\\s?)*$"}}},
                   {"MatchTokens", {{key, {{"match", {{"op", "regex"}, {"field", "name"}, {"regexKey", key}}}}}}}});
    // The run of b's before the '!' takes the pattern to its time limit.
    const std::string text = std::string(30, 'b') + "!" + std::string(length - 31, 'c');
    EXPECT_FALSE(eval_token(key, texts("", "", text, "button"), nullptr).passed);
    EXPECT_EQ(
        count_of(log("error.log"), "ERROR - RulesDocument|pattern-turned-off|pattern=(?i)^(\\w+\\s?)*$|text-bytes=" +
                                       std::to_string(length) + "\n"),
        1u);
    // The texts are made before the clock starts: lower-casing a megabyte
    // is no search, and on a busy machine under the sanitizers it alone can
    // take the bound.
    const NodeTexts short_text = texts("", "", "bbb", "button");
    const NodeTexts long_text = texts("", "", text, "button");
    const auto start = thread_cpu_time();
    EXPECT_FALSE(eval_token(key, short_text, nullptr).passed);
    EXPECT_FALSE(eval_token(key, long_text, nullptr).passed);
    // A search that runs to the time limit costs tens of milliseconds; the
    // bound leaves a tick of the thread's time (10 to 16 ms on Windows).
    EXPECT_LT(thread_cpu_time() - start, std::chrono::milliseconds(20));
  }
}

// Only a match within the first kMaxPatternText characters counts, and the
// text past them still tells where it ends and what follows a match: a page's
// long text neither takes a sound pattern past its time limit (and so turns
// it off) nor makes it hit where the whole text would not.
TEST_F(MatchTest, APatternReadsTheFirstCharactersOfALongText) {
  KV_NEEDS_REGEX();
  apply_doc(Json{{"Debug", {{"LogLevel", "error"}}},
                 {"Regex",
                  {{"Needle", "needle"},
                   {"NeedleAtEnd", "needle$"},
                   {"NeedleAlone", "needle(?! tail)"},
                   {"Words", "^[a-z][a-z '&-]*[a-z]$"}}},
                 {"MatchTokens",
                  {{"Needle", {{"match", {{"op", "regex"}, {"field", "value"}, {"regexKey", "Needle"}}}}},
                   {"NeedleAtEnd", {{"match", {{"op", "regex"}, {"field", "value"}, {"regexKey", "NeedleAtEnd"}}}}},
                   {"NeedleAlone", {{"match", {{"op", "regex"}, {"field", "value"}, {"regexKey", "NeedleAlone"}}}}},
                   {"Words", {{"match", {{"op", "regex"}, {"field", "value"}, {"regexKey", "Words"}}}}}}}});
  // "needle" ending `end` characters into the text, then `tail`.
  const auto value = [](std::size_t end, const std::string& tail) {
    return std::string(end - 6, 'x') + "needle" + tail;
  };
  struct Row {
    const char* token;
    std::string value;
    bool passed;
  };
  // Searched whole, a few megabytes of words take even this pattern past its time limit.
  std::string words;
  while (words.size() < (4u << 20)) words += "play video control- ";
  const Row rows[] = {
      {"Needle", value(kMaxPatternText, " tail"), true},
      {"Needle", value(kMaxPatternText + 1, " tail"), false},
      {"NeedleAtEnd", value(kMaxPatternText, ""), true},
      {"NeedleAtEnd", value(kMaxPatternText, "x"), false},
      {"NeedleAlone", value(kMaxPatternText, " tail"), false},
      {"NeedleAlone", value(kMaxPatternText, " tale"), true},
      // A two-byte character before it: the characters are counted, not the bytes.
      {"Needle", "\u00e9" + value(kMaxPatternText - 1, ""), true},
      {"Words", words, false},
      {"Words", "play video", true},
  };
  std::filesystem::remove(path_in_exe_dir("logs/error.log"));
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.token) + " on " + std::to_string(row.value.size()) + " bytes");
    EXPECT_EQ(eval_token(row.token, texts("", "", "", "slider", row.value), nullptr).passed, row.passed);
  }
  EXPECT_EQ(count_of(log("error.log"), "pattern-turned-off"), 0u) << log("error.log");
}

// A pass's budget counts the steps of every evaluation on its thread: the
// step that would pass it is not taken, and an evaluation that ran out misses
// as a whole, also where what it skipped would have refused it (a "deny"
// group's condition); every later one misses without looking.
TEST_F(MatchTest, ThePassBudgetEndsEvaluationsWithAMiss) {
  // A token named alone: a step for the name, one for the reference and one
  // for its leaf. A "deny" group of one leaf: a step for the condition, one
  // for the leaf.
  const Json refused = Json::parse(R"({"mode":"deny","conditions":[{"op":"equals","field":"type","value":"button"}]})");
  const Json allowed = Json::parse(R"({"mode":"deny","conditions":[{"op":"equals","field":"type","value":"slider"}]})");
  struct Row {
    const char* what;
    std::uint64_t steps;
    bool token, refused, allowed;
  };
  const Row rows[] = {
      {"room for all", 3, true, false, true},
      {"a step short of the token", 2, false, false, true},
      {"a step short of the groups' leaves", 1, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    {
      MatchBudget budget(row.steps);
      EXPECT_EQ(eval_token("IsButton", button_, nullptr).passed, row.token);
      EXPECT_EQ(budget.spent(), !row.token);
      EXPECT_EQ(budget.steps(), row.token ? 3u : row.steps);
    }
    for (const Json* group : {&refused, &allowed}) {
      MatchBudget budget(row.steps);
      EXPECT_EQ(eval_condition_group(*group, button_, nullptr, "").passed,
                group == &refused ? row.refused : row.allowed);
      // Spent, nothing hits any more.
      if (budget.spent()) {
        EXPECT_FALSE(eval_leaf_condition(Json::parse(R"({"op":"equals","field":"type","value":"button"})"), button_,
                                         nullptr, ""));
      }
    }
  }
  // Only on its own thread; and made within another, it stands in for it,
  // then counts what it spent toward it.
  MatchBudget outer(3);
  {
    MatchBudget inner(0);
    EXPECT_FALSE(eval_token("IsButton", button_, nullptr).passed);
    bool elsewhere = false;
    std::thread([&] { elsewhere = eval_token("IsButton", button_, nullptr).passed; }).join();
    EXPECT_TRUE(elsewhere);
  }
  EXPECT_TRUE(eval_token("IsButton", button_, nullptr).passed);
  EXPECT_FALSE(eval_token("IsButton", button_, nullptr).passed);
}

// The time of the evaluations counts too, read as each begins and ends and
// after each search: the search that reaches the budget's time ends the
// evaluation under way as a miss; one that ended short of it stands.
TEST_F(MatchTest, ThePassBudgetCountsTheTimeOfTheEvaluations) {
  KV_NEEDS_REGEX();
  // Ten milliseconds pass between any two reads of the clock.
  class SteppingClock final : public platform::Clock {
   public:
    std::uint32_t tick_ms() override { return 1000; }
    std::uint64_t monotonic_us() override { return us_ += 10'000; }
    std::int64_t system_time_us() override { return 0; }
    void sleep_ms(std::uint32_t) override {}

   private:
    std::uint64_t us_ = 0;
  } stepping;
  // Each evaluation: 20 ms from its start to its end, 10 to its search.
  for (const std::uint64_t ms : {50u, 51u}) {
    SCOPED_TRACE(ms);
    const platform::ScopedClock timed(stepping);
    MatchBudget budget(MatchBudget::kPassSteps, ms);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      // Each text anew: an input remembers what a pattern found in it.
      const NodeTexts texts = this->texts("", "", "play " + std::to_string(i), "button");
      const bool hit =
          eval_leaf_condition(Json::parse(R"({"op":"regex","field":"name","regexKey":"Any"})"), texts, nullptr, "")
              .has_value();
      // 40 ms before the third: its search reads 50.
      EXPECT_EQ(hit, i < 2 || (i == 2 && ms > 50));
    }
    EXPECT_TRUE(budget.spent());
  }
}

// A token of thousands of patterns, each looked up among those the element met
// before, costs an element no more than a rule within the bound.
TEST_F(MatchTest, HostileWideTokenIsRefusedInBoundedTime) {
  KV_NEEDS_REGEX();
  Json conditions = Json::array();
  for (int i = 0; i < 8000; ++i)
    conditions.push_back({{"op", "regexany"}, {"field", "name"}, {"regexValues", {"x" + std::to_string(i) + "y"}}});
  apply_doc(Json{{"MatchTokens", {{"Wide", {{"match", {{"mode", "any"}, {"conditions", std::move(conditions)}}}}}}}});
  const auto start = thread_cpu_time();
  EXPECT_FALSE(eval_token("Wide", button_, nullptr).passed);
  EXPECT_LT(thread_cpu_time() - start, std::chrono::milliseconds(200));
}

TEST_F(MatchTest, KeywordLists) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* text;
    const char* list;
    bool matches;
  };
  const Row rows[] = {
      {"", "Blank", false},
      {"x", "Blank", true},
      {"Watch YOUTUBE now", "Vid", true},
      {"VIDÉO", "Vid", true},
      {"xa.b(cx", "Vid", true},
      {"aXb(c", "Vid", false},
      {"the SEEK bar", "Groups", true},
      {"seek", "Groups", false},
      {"ALONE", "Groups", true},
      {"play", "Missing", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " in " + row.list);
    EXPECT_EQ(keyword_list_matches(row.text, row.list), row.matches);
  }
}

TEST_F(MatchTest, HostileTexts) {
  KV_NEEDS_REGEX();
  const std::string long_name = std::string(1 << 20, 'x') + "Play";
  EXPECT_TRUE(keyword_list_matches(long_name, "Words"));
  EXPECT_EQ(eval_leaf_condition(Json::parse(R"({"op":"containsany","field":"name","keywordsKey":"Words"})"),
                                texts("", "", long_name, ""), nullptr, ""),
            "name containsAny Words -> play");
  const NodeTexts mixed = texts("Кнопка", "ボタン", "ΠΑΙΞΕ Vidéo تشغيل (.*)+[", "button");
  EXPECT_EQ(eval_leaf_condition(Json::parse(R"({"op":"contains","field":"name","value":"παιξε"})"), mixed, nullptr, ""),
            "name contains παιξε");
  EXPECT_EQ(
      eval_leaf_condition(Json::parse(R"({"op":"contains","field":"name","value":"(.*)+["})"), mixed, nullptr, ""),
      "name contains (.*)+[");
  EXPECT_TRUE(keyword_list_matches(mixed.name, "Vid"));

  // A pattern that would backtrack without end is cut off by the match time limit.
  const auto start = std::chrono::steady_clock::now();
  const NodeTexts evil = texts("", "", std::string(40, 'a') + "!", "");
  EXPECT_EQ(eval_leaf_condition(Json::parse(R"({"op":"regex","field":"name","regexKey":"Evil"})"), evil, nullptr, ""),
            std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(MatchTest, FindFirstHints) {
  const FindFirstHints hints = find_first_hints(Json::parse(R"([
    {"field":"Name","value":"first"}, {"field":"title","op":"equals","value":"second"}, {"field":"class","value":"third"},
    7, {"field":"name","value":""}, {"field":"name","value":"nm"}, {"field":"type","value":"slider"},
    {"field":"id","value":"i1"}, {"field":"id","value":"i2"}])"));
  EXPECT_EQ(hints.class_name, "first");
  EXPECT_TRUE(hints.class_contains);
  EXPECT_EQ(hints.name, "nm");
  EXPECT_EQ(hints.id, "i1");
  const FindFirstHints exact = find_first_hints(Json::parse(R"([{"field":"class","op":"equals","value":"c"}])"));
  EXPECT_EQ(exact.class_name, "c");
  EXPECT_FALSE(exact.class_contains);
  EXPECT_FALSE(find_first_hints(Json::object()).class_name);
}

TEST_F(MatchTest, GateLeafParsing) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* detail;
    GateLeafRef leaf;
  };
  const Row rows[] = {
      {"Name containsAny VideoTitle -> Trailer ", {"Name", "VideoTitle", "Trailer"}},
      {"mode=all | hit=class contains Kw -> player | miss=none", {"class", "Kw", "player"}},
      {"class contains Kw -> player\nname equalsAny Names -> intro", {"name", "Names", "intro"}},
      {"a contains K -> x && b contains L -> y", {"a", "K", "x && b contains L -> y"}},
      {"  name containsAny values -> a + b", {"name", "values", "a + b"}},
      {"type equalsAny Types -> group\nclass containsAny Players -> jw", {"class", "Players", "jw"}},
      {"type equalsAny Types -> group", {"type", "Types", "group"}},
      {"name regexAny values -> x\nname containsAllFromAnyPair P -> a + b\nname contains play", {}},
      {"   ", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.detail);
    EXPECT_EQ(parse_gate_leaf_hit(row.detail), row.leaf);
  }
}

class ControlProfileTest : public ScoringTest {
 protected:
  DetectContext select(const Json& rules, DetectContext context = {}) {
    apply_doc(Json{{"WebProbe", {{"PassMetaRules", rules}}}});
    start_nodes(Json::parse(R"([{"type":"button","rid":"9","name":"Play","class":"ytp","value":"v"}])"));
    select_control_profile(context, find("9"), "Title", "app.exe");
    return context;
  }
  static Json rule(const std::string& name, std::int64_t priority, const std::string& key, bool passes = true) {
    return {{"name", name},
            {"priority", priority},
            {"match", {{"op", "equals"}, {"field", "class"}, {"value", passes ? "ytp" : "other"}}},
            {"passMeta", {{"controlProfileKey", key}}}};
  }
};

TEST_F(ControlProfileTest, LowestPriorityWins) {
  struct Row {
    const char* what;
    Json rules;
    std::optional<std::string> key;
  };
  const Row rows[] = {
      {"equal priorities: the earlier", {rule("A", 5, "a"), rule("B", 5, "b")}, "a"},
      {"negative beats zero", {rule("A", 0, "a"), rule("B", -1, "b")}, "b"},
      {"the top priority is never chosen", {rule("A", 2147483647, "a")}, std::nullopt},
      {"failing rules are skipped", {rule("A", 1, "a", false), rule("B", 9, "b")}, "b"},
      {"an empty name blocks and stores nothing", {rule("", 1, "a"), rule("B", 2, "b")}, std::nullopt},
      {"a duplicated name stores the first", {rule("A", 5, "first", false), rule("A", 1, "second")}, "first"},
      {"the value is not offered",
       {{{"name", "V"}, {"match", {{"op", "equals"}, {"field", "value"}, {"value", ""}}}, {"passMeta", {{"k", 1}}}}},
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const DetectContext context = select(row.rules);
    EXPECT_EQ(context.control_profile_meta.has_value(), row.key.has_value());
    if (row.key) {
      EXPECT_EQ(context.selected_control_key, *row.key);
      if (!row.key->empty()) {
        EXPECT_EQ(context.control_profile_meta->at("controlProfileKey"), *row.key);
      }
    }
  }
}

TEST_F(ControlProfileTest, NoMatchKeepsTheEarlierChoice) {
  DetectContext earlier;
  earlier.control_profile_meta = Json{{"controlProfileKey", "old"}};
  earlier.selected_control_key = "old";
  const DetectContext context = select(Json::array({rule("A", 1, "a", false)}), earlier);
  EXPECT_EQ(context.control_profile_meta, earlier.control_profile_meta);
  EXPECT_EQ(context.selected_control_key, "old");
}

}  // namespace
}  // namespace kv::test
