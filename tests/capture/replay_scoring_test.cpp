// Token scoring of recorded nodes, slider classes and keyword-list terms.
#include "capture/replay_test_fixture.h"
#include "rules/score_test_fixture.h"

namespace kv::test {
namespace {

class ReplayScoring : public ReplayTest {
 protected:
  ReplayScoring() {
    apply_rules(Json::parse(R"({"MatchTokens": {
      "LooseSeekSliderToken": {"name": "LooseSeekSliderToken", "score": 2,
        "match": {"mode": "all", "conditions": [{"field": "type", "op": "equals", "value": "slider"},
                                                {"field": "name", "op": "contains", "value": "position"}]}},
      "PositionSliderToken": {"name": "PositionSliderToken", "score": 9,
        "match": {"mode": "all", "conditions": [{"field": "type", "op": "equals", "value": "slider"},
                                                {"field": "name", "op": "contains", "value": "clock"}]}},
      "AnySliderScoreToken": {"name": "AnySliderScoreToken", "score": 1,
                              "match": {"field": "type", "op": "equals", "value": "slider"}},
      "Alias": {"score": 5, "match": {"token": "SeekForwardTokens"}},
      "Untyped": {"name": "Untyped", "score": 7, "match": {"field": "class", "op": "contains", "value": "untyped"}}}})"));
  }
};

TEST_F(ReplayScoring, HittingTokenFillsItsSeekControlSlot) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* what;
    Json node;
    std::vector<std::string> filled;  // slots filled before the call
    bool hit;
    double score;
    std::vector<std::string> slots;  // forward, backward, strict, loose after the call
  };
  const Row rows[] = {
      {"empty type scores as group", node("", "untyped"), {}, true, 7, {"", "", "", ""}},
      {"a type without a bucket", node("spinner", "untyped"), {}, false, 0, {"", "", "", ""}},
      {"pass-only: no slot, no score", node("pane", "", "", "pass only"), {}, true, 0, {"", "", "", ""}},
      {"strict slider", node("slider", "progress-bar"), {}, true, 10, {"", "", "N", ""}},
      {"strict slider named like volume", node("slider", "progress-bar", "", "volume"), {}, true, 10, {"", "", "", ""}},
      {"loose slider", node("slider", "", "", "position"), {}, true, 2, {"", "", "", "N"}},
      {"a slider that reads the clock", node("slider", "", "", "clock"), {}, true, 9, {"", "", "N", ""}},
      {"loose slider after a strict one",
       node("slider", "", "", "position"),
       {"", "", "S", ""},
       true,
       2,
       {"", "", "S", ""}},
      {"any slider", node("slider"), {}, true, 1, {"", "", "", "N"}},
      {"any slider named like volume", node("slider", "", "", "mute"), {}, true, 1, {"", "", "", ""}},
      {"any slider after a loose one", node("slider"), {"", "", "", "L"}, true, 1, {"", "", "", "L"}},
      {"unnamed token referring to the forward list",
       node("button", "", "", "fast forward"),
       {},
       true,
       5,
       {"N", "", "", ""}},
      {"forward slot already filled",
       node("button", "", "", "fast forward"),
       {"F", "", "", ""},
       true,
       5,
       {"F", "", "", ""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Json n = row.node;
    n["rid"] = "N";
    const ReplayTree t = read_ui_tree_sample(sample_doc({n}));
    ReplayRecord record;
    std::optional<std::string>* slots[] = {&record.forward_button, &record.backward_button, &record.matched_seek_slider,
                                           &record.detected_loose_seek_slider};
    for (std::size_t i = 0; i < row.filled.size(); ++i)
      if (!row.filled[i].empty()) *slots[i] = row.filled[i];
    EXPECT_EQ(score_token_groups(t, record, "N", -1, "Clip", "browser.exe"), row.hit);
    EXPECT_EQ(record.video_score, row.score);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(slots[i]->value_or(""), row.slots[i]) << "slot " << i;
  }
}

TEST_F(ReplayScoring, SliderClasses) {
  struct Row {
    const char* what;
    Json node;
    const char* expected;
  };
  const Row rows[] = {
      {"volume wins over seek", node("slider", "", "", "seek volume"), "volume"},
      {"volume class", node("slider", "Vol-Knob"), "volume"},
      {"seek word in the value", node("slider", "", "", "", {{"value", "Progress 40%"}}), "seek"},
      {"strict seek name", node("slider", "", "", "Seek Bar"), "seek"},
      {"strict class", node("slider", "PROGRESS-BAR"), "seek"},
      {"neither", node("slider", "track", "", "brightness"), "unknown"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const ReplayTree t = read_ui_tree_sample(sample_doc({row.node}));
    EXPECT_EQ(replay_classify_slider(lookup_node(t, "L0")), row.expected);
  }
  // An empty term matches every text; capitals in the document match small letters.
  apply_rules(Json::parse(R"({"Keywords": {"VideoControlVolume": ["KNOB"], "VideoControlSeek": [""]}})"));
  const ReplayTree t = read_ui_tree_sample(sample_doc({node("slider", "knob"), node("slider", "track")}));
  EXPECT_EQ(replay_classify_slider(lookup_node(t, "L0")), "volume");
  EXPECT_EQ(replay_classify_slider(lookup_node(t, "L1")), "seek");
}

TEST_F(ReplayScoring, KeywordListTermsSkipGroups) {
  apply_rules(Json::parse(R"({"Keywords": {"Mixed": ["First", ["b", "c"], 5, "Second"]}})"));
  EXPECT_EQ(keyword_list_terms("Mixed"), (std::vector<std::string>{"first", "", "second"}));
  EXPECT_EQ(keyword_list_terms("Missing"), std::vector<std::string>{});
}

}  // namespace
}  // namespace kv::test
