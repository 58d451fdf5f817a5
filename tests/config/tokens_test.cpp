// Match tokens: the control types their rules test, scores and bucket order.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "config/apply.h"
#include "support/table_dump.h"

namespace kv {
namespace {

class ConfigTokensTest : public test::AppliedDocument {
 protected:
  std::vector<std::string> types_of(const std::string& name) const {
    for (const auto& [type, bucket] : state.gate_token_buckets)
      for (const CompiledToken& token : *bucket)
        if (token.name == name) return token.control_types;
    return {"<absent>"};
  }
  std::vector<std::string> bucket_names(const std::string& type) const {
    std::vector<std::string> names;
    for (const CompiledToken& token : *state.gate_token_buckets.at(type)) names.push_back(token.name);
    return names;
  }
};

TEST_F(ConfigTokensTest, ControlTypesOfRules) {
  struct Row {
    const char* match;
    std::vector<std::string> types;
  };
  const Row rows[] = {
      {R"({"mode":"any","conditions":[{"field":"type","value":"button"},{"field":"type","values":["slider","button"]}]})",
       {"button", "slider"}},
      {R"({"mode":"deny","conditions":[{"field":"type","value":"edit"}]})", {"group"}},
      {R"({"mode":"all","conditions":[{"mode":"deny","conditions":[{"field":"type","value":"edit"}]},
                                      {"field":"type","value":"slider"}]})",
       {"slider"}},
      {R"({"conditions":[{"field":"type","value":"slider"}]})", {"group"}},
      {R"({"field":"Type","value":"slider"})", {"group"}},
      {R"({"field":"type","value":"Slider","values":["", 3]})", {"Slider", ""}},
      {R"({"token":"B"})", {"image"}},
      {R"({"tokens":[7,"Missing","B"]})", {"image"}},
      {R"({"tokens":"B","field":"type","value":"list"})", {"list"}},
      {R"(["not an object"])", {"group"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.match);
    apply(std::string(R"({"MatchTokens":{"B":{"op":"x","field":"type","value":"image"},"A":{"match":)") + row.match +
          "}}}");
    EXPECT_EQ(types_of("A"), row.types);
    EXPECT_EQ(types_of("B"), std::vector<std::string>{"group"});  // only "match" is walked at the top
  }
}

TEST_F(ConfigTokensTest, ResolveTakesMatchBeforeTheEntry) {
  const Json document = Json::parse(R"({"MatchTokens":{"Both":{"match":5,"op":"all"},"Entry":{"tokens":[]},
                                         "None":{"score":1},"Text":"x"}})");
  EXPECT_EQ(resolve_match_token(document, "Both"), Json(5));
  EXPECT_EQ(resolve_match_token(document, "Entry"), Json::parse(R"({"tokens":[]})"));
  EXPECT_FALSE(resolve_match_token(document, "None"));
  EXPECT_FALSE(resolve_match_token(document, "Text"));
  EXPECT_FALSE(resolve_match_token(document, "Missing"));
  EXPECT_FALSE(resolve_match_token(Json::array(), "Both"));
}

TEST_F(ConfigTokensTest, Scores) {
  struct Row {
    Json score;
    double expected;
  };
  const Row rows[] = {{7, 7},     {-2, -2},    {2.5, 2.5},     {"=12", 12},        {" =12 ", 12},
                      {"+3", 3},  {"= 12", 0}, {"abc", 0},     {true, 0},          {"1e2", 100},
                      {".5", 0},  {"5.", 0},   {"0.25", 0.25}, {"-1.5e-1", -0.15}, {"1e", 0},
                      {"inf", 0}, {"==1", 0},  {"", 0},        {"1e999", 0},       {nullptr, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.score.dump());
    EXPECT_DOUBLE_EQ(parse_token_score(row.score), row.expected);
  }
}

TEST_F(ConfigTokensTest, BucketsAreOrderedByScoreThenDocumentOrder) {
  apply(R"({"MatchTokens":{
    "first5": {"score": 5, "match": {"field":"type","value":"slider"}},
    "ten": {"score": "=10", "match": {"field":"type","values":["slider","button"]}},
    "second5": {"score": 5, "match": {"field":"type","value":"slider"}},
    "plain": {"passonly": true},
    "text": "skipped"
  }})");
  EXPECT_EQ(bucket_names("slider"), (std::vector<std::string>{"ten", "first5", "second5"}));
  EXPECT_EQ(bucket_names("button"), std::vector<std::string>{"ten"});
  EXPECT_EQ(bucket_names("group"), std::vector<std::string>{"plain"});
  EXPECT_EQ(state.gate_token_buckets.at("group")->front().entry, Json::parse(R"({"passonly": true})"));
  EXPECT_EQ(state.gate_token_buckets.size(), 3u);

  apply(R"({"MatchTokens": []})");
  EXPECT_TRUE(state.gate_token_buckets.empty());
}

// The walk as written, without memo or budget: the reference for what the
// compiled buckets must hold on documents small enough for it.
void plain_walk(const Json& rule, std::vector<std::string>& types, bool in_deny, const Json& document, int depth) {
  if (in_deny || depth > 16 || !rule.is_object()) return;
  const auto follow = [&](const Json& name) {
    if (!name.is_string()) return;
    if (const auto resolved = resolve_match_token(document, name.get<std::string>()))
      plain_walk(*resolved, types, false, document, depth + 1);
  };
  if (rule.contains("token")) return follow(rule["token"]);
  if (rule.contains("tokens") && rule["tokens"].is_array()) {
    for (const Json& name : rule["tokens"]) follow(name);
    return;
  }
  if (rule.contains("mode") && rule["mode"].is_string()) {
    if (rule.contains("conditions") && rule["conditions"].is_array())
      for (const Json& child : rule["conditions"])
        plain_walk(child, types, rule["mode"] == "deny", document, depth + 1);
    return;
  }
  if (rule.value("field", Json()) != "type") return;
  std::vector<Json> found;
  if (rule.contains("value")) found.push_back(rule["value"]);
  if (rule.contains("values") && rule["values"].is_array())
    found.insert(found.end(), rule["values"].begin(), rule["values"].end());
  for (const Json& type : found)
    if (type.is_string() && std::find(types.begin(), types.end(), type.get<std::string>()) == types.end())
      types.push_back(type.get<std::string>());
}

TEST_F(ConfigTokensTest, ReferenceCyclesEnd) {
  // Mutual references end at the depth limit.
  apply(R"({"MatchTokens":{"A":{"match":{"token":"B"}},"B":{"match":{"token":"A"}}}})");
  EXPECT_EQ(types_of("A"), std::vector<std::string>{"group"});
  EXPECT_EQ(types_of("B"), std::vector<std::string>{"group"});

  // A chain deeper than the limit loses only what lies beyond it.
  const auto token_name = [](int i) {
    std::string name = "T";
    name += std::to_string(i);
    return name;
  };
  Json chain = Json::object();
  for (int i = 0; i < 20; ++i) chain[token_name(i)] = {{"match", {{"token", token_name(i + 1)}}}};
  chain["T20"] = {{"match", {{"field", "type"}, {"value", "deep"}}}};
  state.config = {{"MatchTokens", chain}};
  apply_config(state);
  EXPECT_EQ(types_of("T0"), std::vector<std::string>{"group"});
  EXPECT_EQ(types_of("T3"), std::vector<std::string>{"group"});  // T20's rule at depth 17
  EXPECT_EQ(types_of("T4"), std::vector<std::string>{"deep"});   // T20's rule at depth 16
}

TEST_F(ConfigTokensTest, FanOutGivesWhatThePlainWalkGives) {
  // Tokens that reach each other along paths of different lengths, through
  // deny groups and a chain whose end lies near the depth limit, so that what
  // a token adds depends on the depth it is met at.
  Json tokens = Json::parse(R"({
    "A": {"match": {"tokens": ["B", "C", "D"]}},
    "B": {"match": {"mode": "any", "conditions": [{"tokens": ["C", "A"]}, {"field": "type", "value": "b"}]}},
    "C": {"match": {"token": "D"}},
    "D": {"match": {"mode": "all", "conditions": [{"tokens": ["E", "B"]},
                                                  {"mode": "deny", "conditions": [{"token": "F"}]}]}},
    "E": {"match": {"tokens": ["F", "L0"]}},
    "F": {"match": {"field": "type", "values": ["f", "b"]}}
  })");
  for (int i = 0; i < 14; ++i) tokens["L" + std::to_string(i)] = {{"match", {{"token", "L" + std::to_string(i + 1)}}}};
  tokens["L14"] = {{"match", {{"field", "type"}, {"value", "deep"}}}};
  state.config = {{"MatchTokens", tokens}};
  apply_config(state);
  std::size_t with_deep = 0;
  for (const auto& [name, entry] : tokens.items()) {
    SCOPED_TRACE(name);
    std::vector<std::string> expected;
    plain_walk(entry["match"], expected, false, state.config, 0);
    if (expected.empty()) expected.emplace_back("group");
    EXPECT_EQ(types_of(name), expected);
    with_deep += std::count(expected.begin(), expected.end(), "deep");
  }
  // The depth limit cuts the chain for some tokens and not for others.
  EXPECT_GT(with_deep, 1u);
  EXPECT_LT(with_deep, tokens.size() - 1);
}

TEST_F(ConfigTokensTest, HostileReferencesApplyQuickly) {
  const auto cheap = [&](const Json& tokens) {
    state.config = {{"MatchTokens", tokens}};
    const auto start = test::thread_cpu_time();
    apply_config(state);
    return test::thread_cpu_time() - start < std::chrono::seconds(2);
  };
  // Each token lists itself many times: a plain walk would take 20^16 steps.
  Json pair = Json::object();
  for (const char* name : {"X", "Y"}) {
    Json list = Json::array();
    for (int i = 0; i < 20; ++i) list.push_back(i % 2 ? "X" : "Y");
    pair[name] = {
        {"match", {{"mode", "any"}, {"conditions", {{{"tokens", list}}, {{"field", "type"}, {"value", name}}}}}}};
  }
  EXPECT_TRUE(cheap(pair));
  EXPECT_EQ(types_of("X"), (std::vector<std::string>{"Y", "X"}));

  // Tokens that all list each other, with and without a type of their own.
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed);
    const int count = typed ? 40 : 80;
    Json names = Json::array();
    for (int i = 0; i < count; ++i) names.push_back("T" + std::to_string(i));
    Json all = Json::object();
    for (const Json& name : names) {
      Json match = {{"tokens", names}};
      if (typed) match = {{"mode", "any"}, {"conditions", {match, {{"field", "type"}, {"value", name}}}}};
      all[name.get<std::string>()] = {{"match", match}};
    }
    EXPECT_TRUE(cheap(all));
    // The last token walked still sees every type.
    EXPECT_EQ(types_of(names.back()).size(), typed ? 40u : 1u);
  }
}

}  // namespace
}  // namespace kv
