// Keyword lists: the derived video-control lists and the compiled index.
#include <gtest/gtest.h>

#include "base/compiled_regex.h"
#include "config/apply.h"
#include "support/table_dump.h"

namespace kv {
namespace {

class ConfigKeywordsTest : public test::AppliedDocument {
 protected:
  const KeywordIndex& index() const { return state.keyword_index; }
};

TEST_F(ConfigKeywordsTest, DedupeKeepsFirstWrittenFormOfTexts) {
  const std::vector<Json> items = {"Play", " play ", 3, "", "  ", "Pause", "PLAY", nullptr, "Ä", "ä"};
  EXPECT_EQ(Json(dedupe_string_list(items)), Json::parse(R"(["Play", "Pause", "Ä", "ä"])"));
}

TEST_F(ConfigKeywordsTest, VideoControlListsAreDerivedInPlace) {
  apply(R"({"Keywords": {
    "VideoControlNonSeek": ["stale"],
    "VideoControlPlayPause": ["Play", " play ", "Pause"],
    "VideoControlVolume": ["mute", "PLAY", 3],
    "VideoControlSeek": ["seek", "Mute "],
    "Other": "not a list"
  }})");
  const Json& keywords = state.config["Keywords"];
  EXPECT_EQ(keywords.begin().key(), "VideoControlNonSeek");  // replaced where it stood
  EXPECT_EQ(keywords["VideoControlNonSeek"], Json::parse(R"(["Play", "Pause", "mute"])"));
  EXPECT_EQ(keywords["VideoControl"], Json::parse(R"(["seek", "Mute ", "Play", "Pause"])"));
  EXPECT_EQ((--keywords.end()).key(), "VideoControl");
  EXPECT_FALSE(index().keyword_lists.contains("Other"));

  const Json before = state.config;
  apply_config(state);
  EXPECT_EQ(state.config, before);
}

TEST_F(ConfigKeywordsTest, KeywordsThatIsNoObjectGivesEmptyTables) {
  for (const char* document : {R"({"Keywords": ["a"]})", R"({"Keywords": "a"})", R"({})"}) {
    SCOPED_TRACE(document);
    apply(document);
    EXPECT_TRUE(index().keyword_lists.empty());
    EXPECT_TRUE(index().keyword_terms.empty());
    EXPECT_TRUE(index().keyword_alternations.empty());
    EXPECT_FALSE(state.config.contains("Keywords") && state.config["Keywords"].is_object());
  }
}

TEST_F(ConfigKeywordsTest, MixedItemsCompileItemByItem) {
  apply(R"({"Keywords": {"L": ["Full Screen", ["Picture", 7], 5, "", [], "Ärger"], "Groups": [["a", "B"]]}})");
  EXPECT_EQ(index().keyword_lists.at("L"), Json::parse(R"(["full screen", ["picture", ""], "", "", [], "Ärger"])"));
  EXPECT_EQ(*index().keyword_terms.at("L"), (std::vector<std::string>{"full screen", "picture", "", "", "", "Ärger"}));
  EXPECT_EQ(index().keyword_alternations.at("L"), "(full screen|Ärger)");
  EXPECT_EQ(*index().keyword_and_groups.at("L"), (std::vector<AndGroup>{{"picture", ""}}));
  EXPECT_EQ(*index().keyword_and_groups.at("Groups"), (std::vector<AndGroup>{{"a", "b"}}));
  EXPECT_FALSE(index().keyword_alternations.contains("Groups"));
  EXPECT_FALSE(index().keyword_regexes.contains("Groups"));
  if (!Regex::engine_available()) return;
  EXPECT_EQ(index().keyword_regexes.at("L").pattern(), "(?i)(full screen|Ärger)");
  EXPECT_TRUE(index().keyword_regexes.at("L").is_match("Exit FULL SCREEN"));
}

TEST_F(ConfigKeywordsTest, TermsThatBreakTheSyntaxKeepOnlyTheAlternation) {
  if (!Regex::engine_available()) GTEST_SKIP() << "no regex engine";
  apply(R"({"Keywords": {"Raw": ["a(b", "c"], "Escaped": ["a(b", "1+1"]}, "Regex": {"RegexEscapeChars": ""}})");
  EXPECT_EQ(index().keyword_alternations.at("Raw"), "(a(b|c)");
  EXPECT_FALSE(index().keyword_regexes.contains("Raw"));

  apply(R"({"Keywords": {"Escaped": ["a(b", "1+1"]}, "Regex": {"RegexEscapeChars": "()+"}})");
  EXPECT_EQ(index().keyword_alternations.at("Escaped"), "(a\\(b|1\\+1)");
  ASSERT_TRUE(index().keyword_regexes.contains("Escaped"));
  EXPECT_TRUE(index().keyword_regexes.at("Escaped").is_match("x 1+1 y"));
}

TEST_F(ConfigKeywordsTest, EnglishKeywordWordPatterns) {
  if (!Regex::engine_available()) GTEST_SKIP() << "no regex engine";
  apply(R"({"Keywords": {"L": ["Fast Forward", ["a", "b"], "rewind", "вперёд", 4]},
            "Regex": {"EnglishKeyword": "^[a-z ]+$"}})");
  ASSERT_TRUE(index().english_keyword_regex);
  EXPECT_EQ(
      *index().keyword_word_patterns.at("L"),
      (std::vector<std::string>{"(?i)(^|[^a-z])fast forward([^a-z]|$)", "", "(?i)(^|[^a-z])rewind([^a-z]|$)", "", ""}));
  const auto& regexes = *index().keyword_word_regexes.at("L");
  ASSERT_EQ(regexes.size(), 5u);
  ASSERT_TRUE(regexes[2]);
  EXPECT_TRUE(regexes[2]->is_match("Rewind 10s"));
  EXPECT_FALSE(regexes[2]->is_match("rewinding"));
  EXPECT_FALSE(regexes[1]);

  // An empty item is tested like any other.
  apply(R"({"Keywords": {"L": ["", "x"]}, "Regex": {"EnglishKeyword": "^[a-z]*$"}})");
  EXPECT_EQ(*index().keyword_word_patterns.at("L"),
            (std::vector<std::string>{"(?i)(^|[^a-z])([^a-z]|$)", "(?i)(^|[^a-z])x([^a-z]|$)"}));

  // Invalid: every entry empty. Empty: no tables at all, even after a valid one.
  apply(R"({"Keywords": {"L": ["rewind"]}, "Regex": {"EnglishKeyword": "("}})");
  EXPECT_FALSE(index().english_keyword_regex);
  EXPECT_EQ(*index().keyword_word_patterns.at("L"), std::vector<std::string>{""});
  EXPECT_FALSE(index().keyword_word_regexes.at("L")->at(0));
  apply(R"({"Keywords": {"L": ["rewind"]}})");
  EXPECT_FALSE(index().english_keyword_regex);
  EXPECT_TRUE(index().keyword_word_patterns.empty());
  EXPECT_TRUE(index().keyword_word_regexes.empty());
}

}  // namespace
}  // namespace kv
