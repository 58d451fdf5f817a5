// Score tokens, score arithmetic, bonus rules, the special seek action score,
// the gate bonus and the seek-control classifiers.
#include "config/detect_context.h"
#include "rules/score_test_fixture.h"

namespace kv::test {
namespace {

constexpr const char* kScoreDoc = R"json({
  "Regex": {"RegexEscapeChars": "().+", "EnglishKeyword": "^[a-z][a-z ]*$", "TimePair": "\\d{1,2}:\\d{2}\\s*/\\s*\\d{1,2}:\\d{2}",
            "PlayPauseWordBoundary": "(^|[^a-z])play([^a-z]|$)"},
  "GateBonus": {"KeywordLists": ["Film", "Site"], "KeywordScorePerHit": 3, "TimePairScore": 2},
  "VideoScore": {"HitThreshold": 10, "SpecialSeekActionScore": "+7",
                 "DepthProfiles": {"Near": {"DepthMin": 0, "DepthMax": 2}, "Frac": {"DepthMin": 1.5, "DepthMax": 3}}},
  "Keywords": {
    "Film": ["movie", "trailer", "видео"],
    "Site": ["clip", "movie"],
    "VideoControlVolume": ["volume", "mute"],
    "VideoControlSeekStrictClass": ["progress"],
    "VideoControlSeek": ["seek", "progress"],
    "VideoControlPlayPauseClass": ["playpausebtn"],
    "VideoControlOther": ["settings"],
    "NoFocusControl": ["focusless"],
    "VideoControlPlayPause": ["pause", "再生", 7]
  },
  "MatchTokens": {
    "StrictSeekSliderTokens": {"op": "contains", "field": "class", "value": "bar"},
    "SeekBackwardTokens": {"op": "contains", "field": "name", "value": "back"},
    "SeekForwardTokens": {"op": "contains", "field": "name", "value": "forward"},
    "LooseSeekSliderToken": {"op": "equals", "field": "type", "value": "slider"},
    "Pass": {"passonly": true, "match": {"op": "equals", "field": "type", "value": "slider"}},
    "Scoring": {"score": 4, "match": {"op": "equals", "field": "type", "value": "slider"}}
  }
})json";

// s1 seek slider, s2 volume slider, b1 forward button, b2 a button both ways,
// e0 an element without texts.
constexpr const char* kNodes = R"([
  {"type": "slider", "rid": "11", "name": "Seek", "class": "bar", "id": "progress", "value": "12:30"},
  {"type": "slider", "rid": "12", "name": "Volume", "class": "bar", "id": "vol", "value": "80"},
  {"type": "button", "rid": "13", "name": "Forward 10s", "class": "btn"},
  {"type": "button", "rid": "14", "name": "back and forward", "class": "btn"},
  {"rid": "15"},
  {"type": "button", "rid": "16", "name": "Play video", "class": "btn"},
  {"type": "button", "rid": "17", "name": "Play settings", "class": "btn"},
  {"type": "button", "rid": "18", "name": "x", "class": "PlayPauseBtn"},
  {"type": "slider", "rid": "19", "name": "position", "class": "track", "value": "Volume 40"},
  {"type": "group", "rid": "20", "class": "npauser"},
  {"type": "button", "rid": "21", "name": "Pause - k"},
  {"type": "button", "rid": "22", "name": "動画を再生"},
  {"type": "group", "rid": "23", "class": "apause"},
  {"type": "group", "rid": "24", "class": "pausez"},
  {"type": "button", "rid": "25", "name": "Pause - k"}
])";

Json token(const std::string& name, Json score,
           Json match = Json::parse(R"({"op":"equals","field":"type","value":"slider"})")) {
  return {{"name", name}, {"score", std::move(score)}, {"match", std::move(match)}};
}

class ScoreTest : public ScoringTest {
 protected:
  ScoreTest() {
    apply_doc(std::string_view(kScoreDoc));
    start_nodes(Json::parse(kNodes));
  }
  TokenHit score(const Json& t, const std::string& rid, std::int32_t depth = 0) {
    return score_token_on_element(ctx, t, find(rid), depth, "Title", "app.exe");
  }
  DetectContext ctx;
};

TEST_F(ScoreTest, ScoreExpressions) {
  struct Row {
    const char* text;
    double total;
    const char* op;
    double delta;
    double new_total;
  };
  const Row rows[] = {
      {"", 3, "add", 0, 3},    {"+10", 3, "add", 10, 13}, {" =20 ", 12, "set", 8, 20}, {"= -2.5", 1, "set", -3.5, -2.5},
      {"abc", 3, "add", 0, 3}, {"10abc", 3, "add", 0, 3}, {"=", 5, "set", -5, 0},      {"1e3", 0, "add", 1000, 1000},
      {"inf", 3, "add", 0, 3}, {"=nan", 3, "set", -3, 0}, {"1e999", 3, "add", 0, 3},   {"-infinity", 3, "add", 0, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const ScoreDelta d = parse_score_expr(row.text, row.total);
    EXPECT_EQ(d.op, row.op);
    EXPECT_EQ(d.delta, row.delta);
    EXPECT_EQ(d.total, row.new_total);
  }
  EXPECT_EQ(format_score_number(3), "3");
  EXPECT_EQ(format_score_number(2.5), "2.5");
  EXPECT_EQ(format_score_number(1e20), "100000000000000000000");
}

TEST_F(ScoreTest, PerElementOnlyTheLargestContributionCounts) {
  EXPECT_TRUE(score(token("Tok", 5), "11").hit);
  EXPECT_FALSE(score(token("Tok2", 9), "11").hit);  // the element already scored
  apply_score_line(ctx, "Special", "+8", "x", find("11"));
  apply_score_line(ctx, "Equal", "+8", "x", find("11"));  // no larger: no line
  apply_score_line(ctx, "Late", "+3", "y", find("11"));
  apply_score_line(ctx, "Bonus", "0", "bonus-rule", UiaElement());
  EXPECT_EQ(ctx.video_score, 8);
  EXPECT_EQ(ctx.score_lines, (std::vector<std::string>{"Tok | score=5 | total=5 | detail=type equals slider",
                                                       "Special | score=+8 | total=8 | detail=x",
                                                       "Bonus | score=0 | total=8 | detail=bonus-rule"}));
  EXPECT_EQ(ctx.counted_elements, (std::map<std::string, bool>{{"slider|seek|bar|progress", true}}));
  EXPECT_EQ(ctx.scored_token, "Tok");
  EXPECT_EQ(key_of(ctx.scored_element), "11");
}

TEST_F(ScoreTest, TokenScoresAndRecords) {
  struct Row {
    const char* what;
    Json token;
    double start;
    double total;
    std::vector<std::string> lines;
  };
  const Json by_type = Json::parse(R"({"op":"equals","field":"type","value":"slider"})");
  const Row rows[] = {
      {"set", token("T", "=20"), 12, 20, {"T | score==20 | total=20 | detail=type equals slider"}},
      {"real", token("T", 2.5), 0, 2.5, {"T | score=2.5 | total=2.5 | detail=type equals slider"}},
      {"boolean", token("T", true), 1, 1, {"T | score=0 | total=1 | detail=type equals slider"}},
      {"object", token("T", Json::object()), 1, 1, {"T | score=0 | total=1 | detail=type equals slider"}},
      {"empty name", token("", "+1"), 0, 1, {" | score=+1 | total=1 | detail=type equals slider"}},
      {"unnamed",
       Json{{"score", 1}, {"match", by_type}},
       0,
       1,
       {"unnamed-token | score=1 | total=1 | detail=type equals slider"}},
      {"grouped match",
       token("G", 1, Json{{"conditions", Json::array({by_type})}}),
       0,
       1,
       {"G | score=1 | total=1 | detail=type equals slider"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ctx = DetectContext{};
    ctx.video_score = row.start;
    EXPECT_TRUE(score(row.token, "11").hit);
    EXPECT_EQ(ctx.video_score, row.total);
    EXPECT_EQ(ctx.score_lines, row.lines);
  }
  ctx = DetectContext{};
  EXPECT_TRUE(score(token("", 1, Json::parse(R"({"op":"contains","field":"name","value":"seek"})")), "11").hit);
  EXPECT_EQ(ctx.used_terms, UsedTermSet{"|contains|seek"});  // the empty name is the scope
}

TEST_F(ScoreTest, TokensThatMissOrOnlyPass) {
  struct Row {
    const char* what;
    Json token;
    std::int32_t depth;
  };
  const Row misses[] = {
      {"not an object", Json::array(), 0},
      {"switched off",
       Json{{"enabled", false}, {"score", 1}, {"match", {{"op", "equals"}, {"field", "type"}, {"value", "slider"}}}},
       0},
      {"depth outside",
       Json{{"DepthProfile", "Near"},
            {"score", 1},
            {"match", {{"op", "equals"}, {"field", "type"}, {"value", "slider"}}}},
       3},
      {"match not an object", Json{{"score", 1}, {"match", "x"}}, 0},
      {"no hit", token("T", 1, Json::parse(R"({"op":"equals","field":"type","value":"button"})")), 0},
  };
  for (const Row& row : misses) {
    SCOPED_TRACE(row.what);
    EXPECT_FALSE(score(row.token, "11", row.depth).hit);
  }
  Json pass = token("P", 5);
  pass["passonly"] = true;
  pass["categoryKey"] = "c";
  EXPECT_TRUE(score(pass, "11").hit);
  EXPECT_EQ(ctx.video_score, 0);
  EXPECT_TRUE(ctx.counted_elements.empty() && ctx.hit_categories.empty() && ctx.score_lines.empty());
  EXPECT_TRUE(token_is_pass_only("Pass"));
  EXPECT_FALSE(token_is_pass_only("Scoring"));
  EXPECT_FALSE(token_is_pass_only(""));

  // Two buttons of the same type and name but no class or id are one
  // control met twice (the FindAll meets the pointer's chain again).
  ctx = DetectContext{};
  const Json button = token("Button", 3, Json::parse(R"({"op":"equals","field":"type","value":"button"})"));
  EXPECT_TRUE(score(button, "21").hit);
  EXPECT_FALSE(score(button, "25").hit);
  EXPECT_EQ(ctx.video_score, 3);

  // An element without texts is keyed by its runtime id.
  EXPECT_EQ(element_score_key(find("15")), "15");
  EXPECT_TRUE(score(token("Any", 1, Json::parse(R"({"op":"equals","field":"name","value":""})")), "15").hit);
  EXPECT_TRUE(element_score_excluded(ctx, find("15")));
}

TEST_F(ScoreTest, CategoriesFlagsAndDedupe) {
  Json first = token("A", 3);
  first["categoryKey"] = "cat";
  first["dedupeByCategory"] = true;
  first["setFlags"] = Json::array({"f1", 7, ""});
  Json second = first;
  second["name"] = "B";
  second["setFlags"] = Json::array({"f2"});
  EXPECT_TRUE(score(first, "11").hit);
  EXPECT_TRUE(score(second, "19").hit);
  EXPECT_EQ(ctx.video_score, 3);
  EXPECT_EQ(ctx.counted_elements.size(), 2u);
  EXPECT_EQ(ctx.hit_categories, std::set<std::string>{"cat"});
  EXPECT_EQ(ctx.score_flags, (std::set<std::string>{"", "f1", "f2"}));
  // The replay stops at the category as the live pass does.
  ReplayScoringRecord record;
  const LevelSnapshot seek{"41", "bar", "progress", "seek", "slider", "", "", std::nullopt};
  const LevelSnapshot track{"42", "track", "", "position", "slider", "", "", std::nullopt};
  EXPECT_TRUE(score_token_on_level(record, first, "41", seek, 0, "", "").hit);
  EXPECT_TRUE(score_token_on_level(record, second, "42", track, 0, "", "").hit);
  EXPECT_EQ(record.video_score, ctx.video_score);
  EXPECT_EQ(record.score_lines.size(), 1u);
  EXPECT_EQ(record.score_flags, ctx.score_flags);

  // A token that builds on other evidence counts only once a token set one of its flags.
  Json box = token("Box", 4);
  box["needsFlags"] = Json::array({"f3", "f4"});
  EXPECT_FALSE(score(box, "12").hit);
  EXPECT_EQ(ctx.video_score, 3);
  ctx.score_flags.insert("f4");
  EXPECT_TRUE(score(box, "12").hit);
  EXPECT_EQ(ctx.video_score, 7);
}

TEST_F(ScoreTest, SeekSlotsAndSliderCandidates) {
  KV_NEEDS_REGEX();  // the volume test reads a keyword list
  const Json by_name = Json::parse(R"({"op":"contains","field":"name","value":"o"})");
  EXPECT_TRUE(score(token("SeekForwardTokens", 1, by_name), "13").hit);
  EXPECT_TRUE(score(token("X", 1, Json{{"token", "SeekForwardTokens"}}), "14").hit);
  EXPECT_EQ(key_of(ctx.forward_action), "13");  // an occupied slot is kept
  EXPECT_FALSE(ctx.backward_action);

  // The first slider rule that names the token decides: a strict volume slider is refused, no loose is tried.
  EXPECT_TRUE(score(token("StrictSeekSliderTokens", 1, Json{{"token", "LooseSeekSliderToken"}}), "12").hit);
  EXPECT_FALSE(ctx.seek_slider);
  EXPECT_FALSE(ctx.loose_slider);
  EXPECT_TRUE(score(token("AnySliderScoreToken", 1), "19").hit);  // its value says volume: only the value
  EXPECT_EQ(key_of(ctx.loose_slider), "19");
  EXPECT_EQ(ctx.loose_slider_kind, "any-slider-score-token");
  EXPECT_EQ(ctx.loose_slider_source, "type equals slider");
  EXPECT_TRUE(score(token("StrictSeekSliderTokens", 1), "11").hit);
  EXPECT_EQ(key_of(ctx.seek_slider), "11");
  EXPECT_EQ(ctx.seek_slider_reason, "strict-direct");
}

TEST_F(ScoreTest, DepthProfilesAndHitThreshold) {
  struct Row {
    const char* profile;
    std::int32_t depth;
    bool admits;
  };
  const Row rows[] = {{"Near", 2, true},       {"Near", 3, false}, {"Near", -1, false},     {"Frac", -9999, true},
                      {"Frac", -10000, false}, {"Frac", 4, false}, {"Missing", 9999, true}, {"Missing", 10000, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.profile) + " " + std::to_string(row.depth));
    EXPECT_EQ(depth_profile_bounds(STATE.lock()->config, row.profile).admits(row.depth), row.admits);
  }
  ctx.min_hit_score = 20;
  ctx.video_score = 15;
  EXPECT_FALSE(video_score_hit(ctx));
  ctx.video_score = 20;
  EXPECT_TRUE(video_score_hit(ctx));
  EXPECT_TRUE(ctx.video_hit);
  ctx.min_hit_score = 0;
  ctx.video_score = 9.5;
  EXPECT_FALSE(video_score_hit(ctx));
}

TEST_F(ScoreTest, TypeBucketScoresTheFirstHittingToken) {
  EXPECT_TRUE(score_element_type_bucket(ctx, find("11"), 0, "", ""));
  EXPECT_EQ(ctx.score_lines, std::vector<std::string>{"unnamed-token | score=4 | total=4 | detail=type equals slider"});
  EXPECT_FALSE(score_element_type_bucket(ctx, find("11"), 0, "", ""));  // already counted
  EXPECT_FALSE(score_element_type_bucket(ctx, find("13"), 0, "", ""));
}

// A recorded element is known by its texts, as the live pass knows it: met
// again under another recorded node (the FindAll meets the levels the gate
// scored) it scores no more. One without any text is known by its node.
TEST_F(ScoreTest, ReplayLevelScoring) {
  ReplayScoringRecord record;
  const LevelSnapshot other{"41", "bar", "progress", "volume", "slider", "", "", std::nullopt};
  EXPECT_TRUE(score_token_on_level(record, token("Z", "+0"), "41", other, 0, "", "").hit);
  EXPECT_TRUE(record.score_lines.empty());  // a change of 0 writes no line
  const LevelSnapshot level{"42", "bar", "progress", "seek", "slider", "", "", std::nullopt};
  EXPECT_TRUE(score_token_on_level(record, token("T", 2.26), "42", level, 0, "", "").hit);
  EXPECT_FALSE(score_token_on_level(record, token("U", 5), "42", level, 0, "", "").hit);
  LevelSnapshot again = level;
  again.runtime_key = "chain2ch3";
  EXPECT_FALSE(score_token_on_level(record, token("U", 5), "chain2ch3", again, 0, "", "").hit);
  EXPECT_EQ(record.score_lines, std::vector<std::string>{"T | score=2.3 | total=2.3 | detail=type equals slider"});
  EXPECT_EQ(record.scored_token, "T");

  Json box = token("Box", 4);
  box["needsFlags"] = Json::array({"video"});
  const LevelSnapshot around{"43", "box", "", "", "slider", "", "", std::nullopt};
  EXPECT_FALSE(score_token_on_level(record, box, "43", around, 0, "", "").hit);
  record.score_flags.insert("video");
  EXPECT_TRUE(score_token_on_level(record, box, "43", around, 0, "", "").hit);
}

// A bar across the frame under the pointer, whose own element is that
// picture, makes the frame count once as a picture (VideoScore.BarredFrameScore),
// live and in the replay alike. Nothing without the setting, on a frame the
// pointer's element is not, after a picture token scored, or from a token
// that sets no bar.
TEST_F(ScoreTest, ABarAcrossTheFrameUnderThePointerMakesItAPicture) {
  Json bar = token("Bar", 6);
  bar["categoryKey"] = "seek-slider";
  bar["setFlags"] = Json::array({"bar"});
  Json clock = bar;
  clock["name"] = "Clock";
  clock["setFlags"] = Json::array({"player-frame"});
  Json layer = token("Layer", 6);
  layer["categoryKey"] = "picture";
  layer["dedupeByCategory"] = true;
  const struct {
    const char* what;
    Json setting;
    bool frame;        // no picture token admitted one: the frame stands for it
    bool layer_frame;  // the pointer's own element is the frame's picture
    const Json* before;
    const Json* scoring;
    double total;
  } rows[] = {
      {"a bar across the pointer's frame", "+6", true, true, nullptr, &bar, 12},
      {"no setting", nullptr, true, true, nullptr, &bar, 6},
      {"a setting that is no text", 6, true, true, nullptr, &bar, 6},
      {"a frame the pointer's element is not", "+6", true, false, nullptr, &bar, 6},
      {"an admitted picture", "+6", false, true, nullptr, &bar, 6},
      {"a picture token scored first", "+6", true, true, &layer, &bar, 12},
      {"a token that sets no bar", "+6", true, true, nullptr, &clock, 6},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Json doc = Json::parse(kScoreDoc);
    if (!row.setting.is_null()) doc["VideoScore"]["BarredFrameScore"] = row.setting;
    apply_doc(doc);
    const PassPicture frame{ElementRect{true, 0, 0, 960, 540}, row.frame, {}, false, false, row.layer_frame};
    ctx = DetectContext{};
    ctx.picture = frame;
    ReplayScoringRecord record;
    record.picture = frame;
    if (row.before) {
      ASSERT_TRUE(score(*row.before, "12").hit);
      ASSERT_TRUE(score_token_on_level(record, *row.before, "b",
                                       LevelSnapshot{"b", "", "", "volume", "slider", "", "", std::nullopt}, 0, "", "")
                      .hit);
    }
    ASSERT_TRUE(score(*row.scoring, "11").hit);
    ASSERT_TRUE(score_token_on_level(record, *row.scoring, "s",
                                     LevelSnapshot{"s", "bar", "", "seek", "slider", "", "", std::nullopt}, 0, "", "")
                    .hit);
    EXPECT_EQ(ctx.video_score, row.total);
    EXPECT_EQ(record.video_score, row.total);
    const bool counted = row.total > 6 && !row.before;
    EXPECT_EQ(ctx.score_flags.count("picture"), counted ? 1u : 0u);
    EXPECT_EQ(record.score_flags, ctx.score_flags);
    EXPECT_EQ(record.hit_categories, ctx.hit_categories);
    if (counted) {
      EXPECT_EQ(ctx.score_lines.back(), "BarredFrame | score=+6 | total=12 | detail=Bar");
      EXPECT_EQ(record.score_lines.back(), "BarredFrame | score=6.0 | total=12.0 | detail=Bar");
      // Once: a second bar adds its own score only.
      ASSERT_TRUE(score(bar, "19").hit);
      EXPECT_EQ(ctx.video_score, 18);
    }
  }
}

// A picture admitted after the pass only had the player's frame takes the
// frame's place for the bottom layouts; the first admitted picture then stays.
TEST_F(ScoreTest, AnAdmittedPictureReplacesOnlyAFrame) {
  Json poster = token("Poster", 5, Json::parse(R"({"op":"equals","field":"type","value":"group"})"));
  poster["layout"] = "picture";
  auto group_of = [](std::string cls, std::int32_t w, std::int32_t h) {
    return LevelSnapshot{"", std::move(cls), "", "", "group", "", "", ElementRect{true, 0, 0, w, h}};
  };
  ReplayScoringRecord record;
  record.picture.rect = ElementRect{true, 0, 0, 960, 540};
  record.picture.frame = true;
  ASSERT_TRUE(score_token_on_level(record, poster, "a", group_of("a", 961, 541), 0, "", "").hit);
  EXPECT_EQ(record.picture.rect->right, 961);
  EXPECT_FALSE(record.picture.frame);
  ASSERT_TRUE(score_token_on_level(record, poster, "b", group_of("b", 962, 542), 0, "", "").hit);
  EXPECT_EQ(record.picture.rect->right, 961);

  // Under a mini-player docked in the viewport's corner, its video is the
  // picture though smaller than a player's; a picture out of it is the
  // player's place in the page, which it left.
  const auto placed = [](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    return LevelSnapshot{"", "", "", "", "group", "", "", ElementRect{true, l, t, r, b}};
  };
  const struct {
    const char* what;
    LevelSnapshot video;
    bool admitted;
  } docked[] = {
      {"its video", placed(1496, 791, 1896, 1016), true},
      {"320 by 180 within it", placed(1500, 800, 1820, 980), true},
      {"a pixel lower", placed(1500, 800, 1820, 979), false},
      {"a player-sized picture in the column", placed(24, -744, 985, -202), false},
      {"reaching out of it", placed(1490, 791, 1896, 1016), false},
  };
  for (const auto& row : docked) {
    SCOPED_TRACE(row.what);
    ReplayScoringRecord under;
    under.picture = {ElementRect{true, 1496, 791, 1896, 1016}, true, {}, true};
    EXPECT_EQ(score_token_on_level(under, poster, "v", row.video, 0, "", "").hit, row.admitted);
    EXPECT_EQ(under.picture.frame, !row.admitted);
    // Firefox's video element, a plain group known by the toggle inside it, the same.
    ReplayScoringRecord toggled;
    toggled.picture = {ElementRect{true, 1496, 791, 1896, 1016}, true, {}, true};
    take_recorded_holder_as_picture(toggled, row.video);
    EXPECT_EQ(toggled.picture.frame, !row.admitted);
  }
  // A toggle's holder never replaces a picture already admitted.
  ReplayScoringRecord admitted;
  admitted.picture = {ElementRect{true, 0, 0, 960, 540}, false, "p"};
  take_recorded_holder_as_picture(admitted,
                                  LevelSnapshot{"h", "", "", "", "group", "", "", ElementRect{true, 0, 0, 961, 541}});
  EXPECT_EQ(admitted.picture.element, "p");
}

class BonusTest : public ScoreTest {
 protected:
  void rules(const Json& list) {
    apply_doc(Json{{"VideoScore", {{"BonusRulesScores", list}, {"SpecialSeekActionScore", special_}}}});
  }
  void categories(int n) {
    for (int i = 0; i < n; ++i) ctx.hit_categories.insert(std::to_string(i));
  }
  std::string special_ = "+7";
};

TEST_F(BonusTest, CategoryRules) {
  rules(Json::parse(R"([{"name":"Two","categoryCountAtLeast":2,"score":"+5"},
                        {"name":"Four","categoryCountAtLeast":4,"score":"+10"},
                        {"name":"Frac","categoryCountAtLeast":1.5,"allFlags":[],"score":"+1"}, "x"])"));
  categories(3);
  apply_bonus_rules(ctx);
  EXPECT_EQ(ctx.video_score, 6);  // "Two", and "Frac" as a flag rule
  apply_bonus_rules(ctx);
  EXPECT_EQ(ctx.video_score, 6);
  categories(4);
  apply_bonus_rules(ctx);
  EXPECT_EQ(ctx.video_score, 16);
  EXPECT_EQ(ctx.applied_bonus_rules, (std::set<std::string>{"Four", "Frac", "Two"}));

  ctx = DetectContext{};
  categories(4);
  apply_bonus_rules(ctx);
  EXPECT_EQ(ctx.score_lines, (std::vector<std::string>{"Frac | score=+1 | total=1 | detail=bonus-rule",
                                                       "Four | score=+10 | total=11 | detail=bonus-rule"}));

  // An empty-named best rule applies nothing and keeps lower thresholds out.
  rules(Json::parse(
      R"([{"name":"Two","categoryCountAtLeast":2,"score":"+5"},{"name":"","categoryCountAtLeast":3,"score":"+9"},
                        {"name":"Neg","categoryCountAtLeast":-1,"score":"+9"},{"enabled":false,"name":"Off","allFlags":[]}])"));
  ctx = DetectContext{};
  categories(3);
  apply_bonus_rules(ctx);
  EXPECT_EQ(ctx.video_score, 0);

  // Of two rules with the same threshold the first one listed applies.
  rules(Json::parse(R"([{"name":"First","categoryCountAtLeast":2,"score":"+5"},
                        {"name":"Second","categoryCountAtLeast":2,"score":"+7"}])"));
  ctx = DetectContext{};
  categories(2);
  apply_bonus_rules(ctx);
  EXPECT_EQ(ctx.applied_bonus_rules, std::set<std::string>{"First"});
}

TEST_F(BonusTest, FlagRules) {
  rules(Json::parse(R"([{"name":"Both","allFlags":["a","b",3],"score":"+4"},{"name":"NoFlags","score":"+1"},
                        {"name":"Number","allFlags":[],"score":5},{"enabled":"no","name":"Odd","allFlags":[],"score":"+2"}])"));
  apply_bonus_rules(ctx);
  EXPECT_EQ(ctx.video_score, 2);
  EXPECT_EQ(ctx.score_lines, (std::vector<std::string>{"Number | score=0 | total=0 | detail=bonus-rule",
                                                       "Odd | score=+2 | total=2 | detail=bonus-rule"}));
  ctx.score_flags = {"a"};
  apply_bonus_rules(ctx);
  EXPECT_EQ(ctx.video_score, 2);
  ctx.score_flags = {"a", "b"};
  apply_bonus_rules(ctx);
  EXPECT_EQ(ctx.video_score, 6);
  EXPECT_EQ(ctx.applied_bonus_rules.count("NoFlags"), 0u);
}

TEST_F(BonusTest, SpecialSeekActionScoresOncePerContext) {
  rules(Json::array());
  apply_special_seek_action_score(ctx, find("11"));
  EXPECT_EQ(ctx.video_score, 0);  // no control profile
  ctx.control_profile_meta = Json{{"specialSeekAction", "arrows"}};
  ctx.video_score = 3;
  apply_special_seek_action_score(ctx, find("11"));
  apply_special_seek_action_score(ctx, find("13"));
  EXPECT_EQ(ctx.video_score, 10);
  EXPECT_EQ(ctx.special_seek_action, "arrows");
  EXPECT_EQ(ctx.score_lines,
            std::vector<std::string>{"SpecialSeekActionHit | score=+7 | total=10 | detail=specialSeekAction=arrows"});

  special_ = "=50";
  rules(Json::array());
  ctx = DetectContext{};
  ctx.control_profile_meta = Json{{"specialSeekAction", "arrows"}};
  ctx.video_score = 3;
  apply_special_seek_action_score(ctx, UiaElement());
  EXPECT_EQ(ctx.video_score, 50);
}

TEST_F(ScoreTest, GateBonus) {
  KV_NEEDS_REGEX();
  struct Row {
    const char* what;
    double base;
    double threshold;
    const char* text;
    double bonus;
    const char* detail;
  };
  const Row rows[] = {
      {"whole words only", 0, 0, "Moviemaker trailer", 3, "Film:1x3=3"},
      {"other scripts as substrings", 0, 0, "СмотретьВидео", 3, "Film:1x3=3"},
      {"each keyword once, a term in two lists counts in both", 0, 0, "Movie movie clip", 9, "Film:1x3=3 + Site:2x3=6"},
      {"stops at the hit threshold", 8, 0, "movie trailer clip", 6, "Film:2x3=6"},
      {"base above stop: first list counts", 20, 0, "movie clip", 3, "Film:1x3=3"},
      {"caller's threshold raises the stop", 8, 30, "movie trailer clip", 12, "Film:2x3=6 + Site:2x3=6"},
      {"time pair", 0, 0, "Episode 1:02 / 23:45", 2, "timePair:2"},
      {"no time pair at stop", 10, 0, "1:02 / 23:45", 0, ""},
      {"empty text", 0, 0, "", 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const GateBonusResult r = gate_bonus(row.base, row.threshold, row.text);
    EXPECT_EQ(r.bonus, row.bonus);
    EXPECT_EQ(r.detail, row.detail);
  }
  {
    auto state = STATE.lock();
    state->config["GateBonus"]["KeywordScorePerHit"] = 0;
  }
  EXPECT_EQ(gate_bonus(0, 0, "movie 1:02 / 23:45").detail, "Film:1x0=0 + Site:1x0=0 + timePair:2");
  {
    auto state = STATE.lock();
    state->config["GateBonus"]["Enabled"] = false;
  }
  EXPECT_EQ(gate_bonus(0, 0, "movie").bonus, 0);
}

TEST_F(ScoreTest, SeekControls) {
  KV_NEEDS_REGEX();
  EXPECT_EQ(classify_seek_control(find("19")).reason, "reject:volume");
  EXPECT_FALSE(classify_seek_control(find("19")).is_seek);
  EXPECT_EQ(classify_seek_control(find("11")).reason, "keywords:VideoControlSeekStrictClass");
  EXPECT_EQ(classify_seek_control(find("13")).reason, "");

  EXPECT_EQ(strict_seek_slider_match(find("11")).detail,
            "tokens(any)\nhit: token:StrictSeekSliderTokens -> class contains bar\nmiss: None");
  EXPECT_FALSE(strict_seek_slider_match(find("13")).matched);

  EXPECT_EQ(classify_seek_button(find("14")).direction, "backward");
  EXPECT_EQ(classify_seek_button(find("13")).direction, "forward");
  EXPECT_EQ(classify_seek_button(find("11")).direction, "");

  struct Row {
    const char* rid;
    bool play_pause;
  };
  // A list's Latin word counts only as a word, as the player's class
  // "npauser" shows, a Latin letter on either side ("apause", "pausez") is
  // enough to refuse it; a word of a script without spaces counts where it
  // stands; an item that is no text (7) matches nothing.
  for (const Row& row : {Row{"16", true}, Row{"17", false}, Row{"18", true}, Row{"15", false}, Row{"11", false},
                         Row{"20", false}, Row{"21", true}, Row{"22", true}, Row{"23", false}, Row{"24", false}}) {
    SCOPED_TRACE(row.rid);
    EXPECT_EQ(is_play_pause_control(find(row.rid)), row.play_pause);
  }
  // A document whose play list is no list, or has none, names no play button.
  for (const Json& list : {Json("pause"), Json()}) {
    SCOPED_TRACE(list.dump());
    {
      auto state = STATE.lock();
      auto& lists = state->keyword_index.keyword_lists;
      if (list.is_null()) {
        lists.erase("VideoControlPlayPause");
      } else {
        lists["VideoControlPlayPause"] = list;
      }
    }
    for (const char* rid : {"21", "22"}) EXPECT_FALSE(is_play_pause_control(find(rid))) << rid;
  }

  EXPECT_FALSE(record_slider_candidate(ctx, find("12"), " STRICT ", "k", "s", "t"));  // a volume control
  EXPECT_FALSE(record_slider_candidate(ctx, find("12"), "lose", "k", "s", "t"));
  EXPECT_TRUE(record_slider_candidate(ctx, find("19"), "Loose", "k", "", "tok"));
  EXPECT_FALSE(record_slider_candidate(ctx, find("12"), "loose", "k", "s", ""));
  EXPECT_EQ(ctx.loose_slider_source, "None");
  EXPECT_EQ(ctx.loose_slider_token, "tok");
  EXPECT_TRUE(record_slider_candidate(ctx, find("11"), " STRICT ", "k", "s", "tok2"));
  EXPECT_EQ(ctx.seek_slider_token, "tok2");
  EXPECT_FALSE(record_slider_candidate(ctx, find("19"), "strict", "k", "s", ""));
  EXPECT_TRUE(set_seek_action_slot(ctx, find("13"), "FORWARD"));
  EXPECT_FALSE(set_seek_action_slot(ctx, find("14"), "forward"));
  EXPECT_FALSE(set_seek_action_slot(ctx, find("14"), "sideways"));
  EXPECT_TRUE(set_seek_action_slot(ctx, find("14"), " backward"));

  DetectContext strict_first;
  EXPECT_TRUE(record_slider_candidate(strict_first, find("11"), "strict", "k", "s", ""));
  EXPECT_FALSE(record_slider_candidate(strict_first, find("19"), "loose", "k", "s", ""));  // a strict one is known
  EXPECT_FALSE(strict_first.loose_slider);
}

// The picture under the pointer is the nearest level a picture token admits;
// without one, the nearest player-shaped group frames the bottom layouts.
TEST_F(ScoringTest, PictureUnderThePointerOrThePlayersFrame) {
  KV_NEEDS_REGEX();
  apply_doc(std::string_view(R"({"MatchTokens": {"Poster": {"name": "Poster", "score": 5, "layout": "picture",
      "match": {"mode": "all", "conditions": [{"field": "type", "op": "equals", "value": "group"},
                                              {"field": "class", "op": "contains", "value": "poster"}]}},
      "Plain": {"name": "Plain", "score": 5,
      "match": {"field": "class", "op": "contains", "value": "plain"}}}})"));
  auto level = [](std::string_view cls, std::string_view type, std::int32_t w, std::int32_t h) {
    return ChainLevel{texts(cls, "", "", type), ElementRect{true, 0, 0, w, h}};
  };
  struct Row {
    const char* what;
    std::vector<ChainLevel> levels;
    std::optional<std::int32_t> width;  // of the level chosen
    bool frame;
  };
  const Row rows[] = {
      {"an admitted picture above a frame",
       {level("bar", "group", 960, 40), level("x", "group", 960, 540), level("poster", "group", 961, 541)},
       961,
       false},
      {"the nearest player-shaped group",
       {level("bar", "group", 960, 40), level("x", "group", 960, 540), level("y", "group", 1000, 560)},
       960,
       true},
      {"exactly 1.2 times as wide", {level("x", "group", 600, 500)}, 600, true},
      {"a little taller", {level("x", "group", 599, 500)}, std::nullopt, false},
      {"exactly 2.5 times as wide", {level("x", "group", 1000, 400)}, 1000, true},
      {"a little wider", {level("x", "group", 1001, 400)}, std::nullopt, false},
      {"a page column", {level("main", "group", 1001, 1184)}, std::nullopt, false},
      {"a page", {level("", "document", 1920, 960)}, std::nullopt, false},
      {"too small", {level("x", "group", 380, 220)}, std::nullopt, false},
      {"a token without the picture layout", {level("plain", "group", 961, 541)}, 961, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const PictureUnderPointer picture = picture_among(row.levels);
    EXPECT_EQ(picture.rect ? std::optional(picture.rect->right) : std::nullopt, row.width);
    EXPECT_EQ(picture.frame, row.frame);
  }

  // A box with the frame's top and sides, a bar's height taller, is the
  // player around the frame and its controls strip; a group that fills its
  // document is the page's body.
  const struct {
    const char* what;
    std::vector<ChainLevel> levels;
    std::optional<std::int32_t> bottom;
  } boxes[] = {
      {"a strip of a fifth of the frame", {level("x", "group", 960, 480), level("y", "group", 960, 576)}, 576},
      {"a pixel more", {level("x", "group", 960, 480), level("y", "group", 960, 577)}, 480},
      {"sides a few pixels out", {level("x", "group", 960, 480), level("y", "group", 964, 540)}, 540},
      {"wider", {level("x", "group", 960, 480), level("y", "group", 965, 540)}, 480},
      {"the page's body", {level("x", "group", 1920, 960), level("", "document", 1920, 960)}, std::nullopt},
      {"a frame inside its document", {level("x", "group", 1910, 955), level("", "document", 1920, 960)}, 955},
      // The browser's frames around the page (groups through the MSAA proxy) hold it, frame nothing.
      {"the browser's frame around the page",
       {level("", "document", 1920, 955), level("", "pane", 1920, 955), level("", "group", 1920, 955)},
       std::nullopt},
      {"a group four pixels out of the page's edges",
       {level("", "document", 1920, 955), level("", "group", 1920, 959)},
       std::nullopt},
      {"a group five pixels out", {level("", "document", 1920, 955), level("", "group", 1920, 960)}, 960},
  };
  for (const auto& row : boxes) {
    SCOPED_TRACE(row.what);
    const PictureUnderPointer picture = picture_among(row.levels);
    EXPECT_EQ(picture.rect ? std::optional(picture.rect->bottom) : std::nullopt, row.bottom);
  }

  // A mini-player docked in the viewport's bottom corner is smaller than a
  // player's picture: it frames the bottom layouts when it lies out of the
  // box that holds it and the page's document puts it within 64 pixels of its
  // bottom edge and a side. The column it left frames nothing, nor is it a
  // picture: a picture token on it (the player's place, its class kept) is
  // not tried.
  auto placed = [](std::string_view type, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    return ChainLevel{texts("", "", "", type), ElementRect{true, l, t, r, b}};
  };
  const ChainLevel column = placed("group", 24, -893, 1024, 1204), page = placed("document", 0, 80, 1920, 1040);
  const struct {
    const char* what;
    ChainLevel box;
    ChainLevel holder;
    std::optional<std::int32_t> right;  // of the frame
  } docked[] = {
      {"docked in the corner, out of its column", placed("group", 1496, 791, 1896, 1016), column, 1896},
      {"64 pixels from the corner", placed("group", 1456, 751, 1856, 976), column, 1856},
      {"65 pixels from the side", placed("group", 1455, 751, 1855, 976), column, std::nullopt},
      {"65 pixels above the bottom", placed("group", 1456, 750, 1856, 975), column, std::nullopt},
      {"out of its place, a poster in the column",
       placed("group", 1496, 791, 1896, 1016),
       {texts("poster", "", "", "group"), ElementRect{true, 24, -744, 985, -202}},
       1896},
      {"at the left side", placed("group", 40, 791, 440, 1016), placed("group", 500, -893, 1500, 1204), 440},
      {"320 by 180", placed("group", 1560, 840, 1880, 1020), column, 1880},
      {"a pixel lower", placed("group", 1560, 841, 1880, 1020), column, 1024},
      {"upright", placed("group", 1660, 620, 1885, 1020), column, 1024},
      {"inside the list that holds it (a card)", placed("group", 1496, 791, 1896, 1016),
       placed("group", 24, 700, 1900, 1030), std::nullopt},
  };
  for (const auto& row : docked) {
    SCOPED_TRACE(row.what);
    const PictureUnderPointer picture = picture_among({row.box, row.holder, page});
    EXPECT_EQ(picture.rect ? std::optional(picture.rect->right) : std::nullopt, row.right);
    EXPECT_EQ(picture.docked, row.right == row.box.rect->right);
  }
  // Further up than a frame settles the search (a column shaped like an
  // upright player), the page's document is still read for a docked box.
  const PictureUnderPointer deep =
      picture_among({docked[0].box, placed("group", 24, -744, 985, -202), column, placed("group", 24, 160, 1464, 1020),
                     placed("group", 0, 80, 1920, 1040), placed("group", 0, 80, 1920, 1040),
                     placed("group", 0, 80, 1920, 1040), page});
  EXPECT_EQ(deep.rect ? std::optional(deep.rect->right) : std::nullopt, 1896);
  EXPECT_TRUE(deep.docked);
  // Level by level, nothing of the three is an admitted picture, and once the
  // document placed the box, the search is settled.
  PictureSearch placing;
  for (const ChainLevel& l : {docked[0].box, column, page}) EXPECT_FALSE(placing.add(l));
  EXPECT_TRUE(placing.settled(kPictureClimbNear + 1));
  // Only the page's document places it: a group with the box in its corner,
  // under a document that runs on below it, is the frame.
  const PictureUnderPointer unplaced =
      picture_among({docked[0].box, column, placed("group", 0, 80, 1920, 1040), placed("document", 0, 80, 1920, 1400)});
  EXPECT_EQ(unplaced.rect ? std::optional(unplaced.rect->right) : std::nullopt, 1920);
  EXPECT_FALSE(unplaced.docked);

  // Whether the pointer's own element is the frame's picture: the frame, or an
  // unnamed box of a picture's size the frame holds with at most a strip of
  // controls (a fifth of its height, and 4 pixels). A line of text or a still
  // on the frame, or a page column the frame is, is none.
  const auto named = [](std::string_view cls, std::string_view type, std::int32_t w, std::int32_t h) {
    return ChainLevel{texts(cls, "", "photo of the harbour", type), ElementRect{true, 0, 0, w, h}};
  };
  const struct {
    const char* what;
    std::vector<ChainLevel> levels;
    bool layer;
  } layers[] = {
      {"the frame itself", {level("x", "group", 961, 541)}, true},
      {"a layer with a strip below it", {level("x", "edit", 960, 480), level("y", "group", 960, 580)}, true},
      {"a pixel more", {level("x", "edit", 960, 480), level("y", "group", 960, 581)}, false},
      {"a line of text", {level("x", "text", 960, 40), level("y", "group", 960, 540)}, false},
      {"a named image: a still", {named("x", "image", 960, 540), level("y", "group", 960, 540)}, false},
      {"an admitted picture", {level("poster", "group", 961, 541)}, false},
      {"no frame", {level("main", "group", 1001, 1184)}, false},
  };
  for (const auto& row : layers) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(picture_among(row.levels).layer, row.layer);
  }

  // Level by level: a type no token tests goes on, the first admitted picture ends it and stays.
  PictureSearch search;
  EXPECT_FALSE(search.add(level("x", "pane", 960, 540)));
  EXPECT_TRUE(search.add(level("poster", "group", 961, 541)));
  EXPECT_TRUE(search.add(level("poster", "group", 1000, 560)));
  EXPECT_EQ(search.result().rect->right, 961);
  EXPECT_FALSE(search.result().frame);
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// A hit needs a picture: a video in the player's box, or a picture that shows
// no still and is admitted, or a box of a picture's size with a bar across it
// or a play layer or a control only a video has. What marks a video, and what
// one element says of the picture it lies on.
TEST_F(ScoringTest, AHitNeedsAPicture) {
  KV_NEEDS_REGEX();  // the toggle's names are a keyword list
  apply_doc(Json::parse(R"({"Keywords": {"VideoElementToggle": ["pop out this video"]}})"));
  const ElementRect picture{true, 0, 0, 960, 540};
  const PassPicture video{picture, false, "", false, true}, admitted{picture, false, "", false, false},
      frame{picture, true, "", false, false}, none{std::nullopt, false, "", false, false};
  struct Row {
    const char* what;
    PassPicture picture;
    bool still, bar;
    std::set<std::string> flags;
    bool has;
    bool covered = true;
  };
  const Row rows[] = {
      {"a video in the player's box, over a still", video, true, false, {}, true},
      {"no picture at all", none, false, true, {"bar"}, false},
      {"an admitted picture", admitted, false, false, {}, true},
      {"an admitted picture showing a still", admitted, true, false, {}, false},
      {"a bare box with a bar found across it", frame, false, true, {}, true},
      {"a bare box with a bar scored across it", frame, false, false, {"bar"}, true},
      {"a bare box with a play layer over it", frame, false, false, {"picture"}, true},
      {"a bare box with full screen", frame, false, false, {"fullscreen"}, true},
      {"a box under an unnamed image with a slider, a clock and a pause only",
       frame,
       false,
       false,
       {"seek-slider", "player-frame", "play-pause", "seek-backward"},
       false},
      {"a box that shows no image, a slider, a clock and a pause: a picture the tree leaves out",
       frame,
       false,
       false,
       {"seek-slider", "player-frame", "play-pause", "seek-backward"},
       true,
       false},
      {"a podcast card: its cover is a still", frame, true, true, {"bar"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(picture_missing(row.picture, {row.still, row.bar, row.covered}, row.flags) == nullptr, row.has);
  }

  EXPECT_EQ(video_mark("group", "video", "", ""), VideoMark::video);
  EXPECT_EQ(video_mark("group", "Video", "", ""), VideoMark::video);
  EXPECT_EQ(video_mark("button", "video", "", ""), VideoMark::none) << "a button is no video element";
  EXPECT_EQ(video_mark("button", "button", "pictureInPictureToggle", ""), VideoMark::toggle);
  EXPECT_EQ(video_mark("group", "", "", "pop out this video more screens are more fun."), VideoMark::toggle);
  EXPECT_EQ(video_mark("text", "", "", "pop out this video"), VideoMark::none) << "the toggle's own text";
  EXPECT_EQ(video_mark("group", "audio", "", ""), VideoMark::none);

  // Firefox's video element by the frame it draws: a pixel of rounding at most.
  const ElementRect box{true, 24, 160, 984, 700};
  const auto moved = [&](std::int32_t by) { return ElementRect{true, box.left + by, box.top, box.right, box.bottom}; };
  struct Framed {
    const char* what;
    FrameSide holder, image;
    bool video;
  };
  const Framed framed[] = {
      {"a focusable group its frame fills", {"group", "", true, box}, {"image", "", false, box}, true},
      {"a pixel of rounding", {"group", "", true, box}, {"image", "", false, moved(1)}, true},
      {"two pixels: another image", {"group", "", true, box}, {"image", "", false, moved(2)}, false},
      {"a plain box around a canvas or a poster", {"group", "", false, box}, {"image", "", false, box}, false},
      {"a named figure", {"group", "harbour", true, box}, {"image", "", false, box}, false},
      {"a named photo", {"group", "", true, box}, {"image", "harbour", false, box}, false},
      {"a focusable link around a thumbnail", {"hyperlink", "", true, box}, {"image", "", false, box}, false},
      {"a box without a rectangle", {"group", "", true, {}}, {"image", "", false, {}}, false},
  };
  for (const Framed& row : framed) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(frames_video_element(row.holder, row.image), row.video);
  }

  const LayoutSettings settings;
  struct Part {
    const char* what;
    const char* type;
    const char* name;
    ElementRect rect;
    bool still, bar, covered;
  };
  const Part parts[] = {
      {"a named cover", "image", "slow travel cover art", {true, 30, 30, 230, 230}, true, false, true},
      {"Firefox's unnamed frame of its video", "image", "", picture, false, false, true},
      {"an unnamed image a third of the picture's height", "image", "", {true, 0, 0, 180, 180}, false, false, true},
      {"an unnamed image just under a third", "image", "", {true, 0, 0, 179, 179}, false, false, false},
      {"a figure's image wider than the box: its alt text names a still",
       "image",
       "screenshots",
       {true, -40, 0, 1000, 540},
       true,
       false,
       true},
      {"an image beside the box", "image", "cover", {true, 970, 0, 1500, 540}, false, false, false},
      {"a canvas bar across the bottom", "image", "", {true, 80, 500, 880, 520}, false, true, false},
      {"a slider across the bottom", "slider", "seek", {true, 0, 510, 960, 530}, false, true, false},
      {"a control strip across the bottom", "group", "", {true, 0, 480, 960, 540}, false, true, false},
      {"a button is neither", "button", "play", {true, 0, 480, 960, 540}, false, false, false},
      {"an unreadable box", "slider", "seek", {false, 0, 510, 960, 530}, false, false, false},
  };
  for (const Part& row : parts) {
    SCOPED_TRACE(row.what);
    const PictureContents contents = picture_contents_of(row.type, row.name, row.rect, picture, settings);
    EXPECT_EQ(contents.still, row.still);
    EXPECT_EQ(contents.bar, row.bar);
    EXPECT_EQ(contents.covered, row.covered);
  }
}

}  // namespace
}  // namespace kv::test
