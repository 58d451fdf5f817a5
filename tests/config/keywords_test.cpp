// Keyword lists: the derived video-control lists and the compiled index.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/compiled_regex.h"
#include "config/debug.h"
#include "config/state.h"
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

TEST_F(ConfigKeywordsTest, ListsPastTheirBoundsAreLeftOutWithAnErrorLine) {
  STATE.lock()->log_enabled = true;
  const auto words = [](std::size_t n, std::size_t bytes) {
    Json list = Json::array();
    for (std::size_t i = 0; i < n; ++i) list.push_back(std::string(bytes, 'a' + static_cast<char>(i % 26)));
    return list;
  };
  const std::size_t bytes_per_term = kMaxKeywordListBytes / 1024;
  const struct {
    const char* what;
    Json list;
    bool kept;
  } rows[] = {
      {"terms at the bound", words(kMaxKeywordListTerms, 1), true},
      {"one term more", words(kMaxKeywordListTerms + 1, 1), false},
      {"AND-group members count", Json::array({words(kMaxKeywordListTerms, 1), "x"}), false},
      {"empty items count", Json(std::vector<Json>(kMaxKeywordListTerms + 1, Json::array())), false},
      {"bytes at the bound", words(1024, bytes_per_term), true},
      {"one byte more",
       [&] {
         Json list = words(1024, bytes_per_term);
         list.push_back("z");
         return list;
       }(),
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string error_log = path_in_exe_dir("logs/error.log");
    std::filesystem::remove(error_log);
    state.config = {{"Keywords", {{"Big", row.list}, {"Small", {"play"}}}}};
    apply_config(state);
    EXPECT_EQ(index().keyword_lists.contains("Big"), row.kept);
    EXPECT_EQ(index().keyword_terms.contains("Big"), row.kept);
    // The rest of the document loads.
    EXPECT_EQ(index().keyword_lists.at("Small"), Json::array({"play"}));
    const std::string log = std::filesystem::exists(error_log) ? test::read_text(error_log) : "";
    EXPECT_EQ(log.find("ERROR - RulesDocument|keyword-list-left-out|list=Big|terms=") != std::string::npos, !row.kept)
        << log;
  }
}

// The lists together, in document order: a list that fits what those before
// it left of the document's bounds is kept, the first past them is left out
// with an error line, and a later one that still fits is kept.
TEST_F(ConfigKeywordsTest, ListsPastTheDocumentBoundsAreLeftOutWithAnErrorLine) {
  STATE.lock()->log_enabled = true;
  const auto words = [](std::size_t n, std::size_t bytes) {
    return Json(std::vector<Json>(n, std::string(bytes, 'w')));
  };
  // Full lists of terms of 31 bytes hold all but two terms of the document's
  // bounds and leave `left` bytes.
  constexpr std::size_t kTermBytes = 31;
  Json full = Json::object();
  for (std::size_t terms = kMaxKeywordTerms - 2, i = 0; terms > 0; ++i) {
    const std::size_t n = std::min(terms, kMaxKeywordListTerms);
    full["Full" + std::to_string(i)] = words(n, kTermBytes);
    terms -= n;
  }
  const std::size_t left = kMaxKeywordBytes - (kMaxKeywordTerms - 2) * kTermBytes;
  const struct {
    const char* what;
    Json last;
    bool kept;
  } rows[] = {
      {"terms at the bound", words(2, 1), true},
      {"one term more", words(3, 1), false},
      {"bytes at the bound", Json::array({std::string(left / 2, 'w'), std::string(left - left / 2, 'w')}), true},
      {"one byte more", Json::array({std::string(left / 2, 'w'), std::string(left - left / 2 + 1, 'w')}), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string error_log = path_in_exe_dir("logs/error.log");
    std::filesystem::remove(error_log);
    Json keywords = full;
    keywords["Last"] = row.last;
    keywords["Empty"] = Json::array();  // fits whatever is left
    state.config = {{"Keywords", keywords}};
    apply_config(state);
    EXPECT_TRUE(index().keyword_lists.contains("Full0"));
    EXPECT_EQ(index().keyword_lists.contains("Last"), row.kept);
    EXPECT_EQ(index().keyword_words.contains("Last"), row.kept);
    EXPECT_TRUE(index().keyword_lists.contains("Empty"));
    const std::string log = std::filesystem::exists(error_log) ? test::read_text(error_log) : "";
    EXPECT_EQ(log.find("ERROR - RulesDocument|keyword-list-left-out|list=Last|") != std::string::npos, !row.kept)
        << log;
    EXPECT_EQ(log.find("|max-document-terms=" + std::to_string(kMaxKeywordTerms) +
                       "|max-document-bytes=" + std::to_string(kMaxKeywordBytes)) != std::string::npos,
              !row.kept);
  }
}

// Each item as its words, for whole-word tests: every text of an AND-group
// is a phrase, a list is lower-cased before it is split (no case change is
// left to end a word), and an item without a word is dropped.
TEST_F(ConfigKeywordsTest, ItemsAreCompiledAsWords) {
  apply(R"({"Keywords": {"L": ["Photo Gallery", "photoGallery", ["Slide", "show-2"], "--", 5, ["", "音量 調整"]]}})");
  using Items = std::vector<KeywordItem>;
  EXPECT_EQ(*index().keyword_words.at("L"),
            (Items{{{"photo", "gallery"}}, {{"photogallery"}}, {{"slide"}, {"show", "2"}}, {{"音量", "調整"}}}));
}

// A list that would compile a pattern per item costs no more than its bound.
TEST_F(ConfigKeywordsTest, HostileListIsRefusedInBoundedTime) {
  Json list = Json::array();
  for (int i = 0; i < 50000; ++i) list.push_back("word" + std::to_string(i));
  state.config = {{"Keywords", {{"Huge", std::move(list)}}}, {"Regex", {{"EnglishKeyword", "^[a-z0-9]+$"}}}};
  const auto start = test::thread_cpu_time();
  apply_config(state);
  EXPECT_LT(test::thread_cpu_time() - start, std::chrono::seconds(2));
  EXPECT_FALSE(index().keyword_lists.contains("Huge"));
  EXPECT_FALSE(index().keyword_word_regexes.contains("Huge"));
}

}  // namespace
}  // namespace kv
