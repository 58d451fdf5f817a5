// Match tokens: the control types their rules test, scores and bucket order.
#include <gtest/gtest.h>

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

TEST_F(ConfigTokensTest, ReferenceCyclesEndAndFanOutStaysCheap) {
  // Mutual references end at the depth limit.
  apply(R"({"MatchTokens":{"A":{"match":{"token":"B"}},"B":{"match":{"token":"A"}}}})");
  EXPECT_EQ(types_of("A"), std::vector<std::string>{"group"});
  EXPECT_EQ(types_of("B"), std::vector<std::string>{"group"});

  // Each token lists itself many times: a naive walk would take 20^16 steps.
  Json tokens = Json::object();
  for (const char* name : {"X", "Y"}) {
    Json list = Json::array();
    for (int i = 0; i < 20; ++i) list.push_back(i % 2 ? "X" : "Y");
    tokens[name] = {
        {"match", {{"mode", "any"}, {"conditions", {{{"tokens", list}}, {{"field", "type"}, {"value", name}}}}}}};
  }
  const auto start = std::chrono::steady_clock::now();
  state.config = {{"MatchTokens", tokens}};
  apply_config(state);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(types_of("X"), (std::vector<std::string>{"Y", "X"}));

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
  EXPECT_EQ(types_of("T4"), std::vector<std::string>{"deep"});  // T20's rule at depth 16
}

}  // namespace
}  // namespace kv
