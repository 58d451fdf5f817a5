#include <gtest/gtest.h>

#include "base/compiled_regex.h"
#include "config/config.h"
#include "support/sandbox.h"

namespace kv {
namespace {

AppState with_document(const char* json) {
  AppState state;
  state.config = *parse_json(json);
  return state;
}

TEST(ConfigReaders, MissingOrMistypedValuesGiveTheDefault) {
  for (const char* doc : {"null", "[]", R"({"Cache":5})", R"({"Cache":{}})", R"({"Other":{"X":1}})"}) {
    SCOPED_TRACE(doc);
    const AppState s = with_document(doc);
    EXPECT_EQ(config_get_int(s, {"Cache", "X"}, 7), 7);
    EXPECT_EQ(config_get_number(s, {"Cache", "X"}, 1.5), 1.5);
    EXPECT_TRUE(config_get_bool(s, {"Cache", "X"}, true));
    EXPECT_EQ(config_get_string(s, {"Cache", "X"}, "d"), "d");
    EXPECT_TRUE(config_get_string_list(s, {"Cache", "X"}).empty());
  }
}

TEST(ConfigReaders, EachReaderTakesOnlyItsKindOfValue) {
  const AppState s = with_document(R"({"S":{
      "five":5, "fivef":5.0, "neg":-3, "huge":18446744073709551615, "zero":0, "seven":7, "one_f":1.0,
      "text":"true", "empty":"", "list":["a", 1, "b", null, "a", ""]}})");
  EXPECT_EQ(config_get_int(s, {"S", "five"}, 9), 5);
  EXPECT_EQ(config_get_int(s, {"S", "fivef"}, 9), 9);
  EXPECT_EQ(config_get_int(s, {"S", "neg"}, 9), -3);
  EXPECT_EQ(config_get_int(s, {"S", "huge"}, 9), 9);
  EXPECT_EQ(config_get_number(s, {"S", "five"}, 0), 5.0);
  EXPECT_EQ(config_get_number(s, {"S", "text"}, 2.5), 2.5);
  EXPECT_FALSE(config_get_bool(s, {"S", "zero"}, true));
  EXPECT_TRUE(config_get_bool(s, {"S", "seven"}, false));
  EXPECT_TRUE(config_get_bool(s, {"S", "neg"}, false));
  EXPECT_FALSE(config_get_bool(s, {"S", "one_f"}, false));
  EXPECT_FALSE(config_get_bool(s, {"S", "text"}, false));
  EXPECT_EQ(config_get_string(s, {"S", "empty"}, "default"), "");
  EXPECT_EQ(config_get_string(s, {"S", "five"}, "default"), "default");
  EXPECT_EQ(config_get_string_list(s, {"S", "list"}), (std::vector<std::string>{"a", "b", "a", ""}));
}

TEST(ConfigReaders, StringPathsReachOneLevelDeeper) {
  const AppState s = with_document(R"({"Ui":{"Links":{"Website":"https://x.example"},"Flat":"y"}})");
  EXPECT_EQ(config_get_string(s, {"Ui", "Links", "Website"}, "d"), "https://x.example");
  EXPECT_EQ(config_get_string(s, {"Ui", "Flat", "Website"}, "d"), "d");
}

TEST(ConfigReaders, MetaStringsAreTrimmedTexts) {
  const Json doc = *parse_json(R"({"$meta":{"AppVersion":"  5.31.0 \t","ConfigVersion":3}})");
  EXPECT_EQ(config_meta_string(doc, "AppVersion"), "5.31.0");
  EXPECT_EQ(config_meta_string(doc, "ConfigVersion"), "");
  EXPECT_EQ(config_meta_string(Json(), "AppVersion"), "");
}

TEST(RegexText, EscapingPutsABackslashBeforeMembersOfTheSetOnly) {
  EXPECT_EQ(escape_regex_chars("a.b+c\\d", ".+"), "a\\.b\\+c\\d");
  EXPECT_EQ(escape_regex_chars("a.b", ""), "a.b");
  EXPECT_EQ(escape_regex_chars("\xC3\xA9t\xC3\xA9.", "\xC3\xA9"), "\\\xC3\xA9t\\\xC3\xA9.");
}

TEST(RegexText, OptionPrefixBecomesInlineFlags) {
  const struct {
    const char* pattern;
    const char* expected;
  } cases[] = {{"i)abc", "(?i)abc"}, {"s)a.b", "(?s)a.b"},   {"mi)x", "(?im)x"}, {"im)x", "(?im)x"},
               {"m)^x", "(?m)^x"},   {"I)abc", "(?i)I)abc"}, {"x", "(?i)x"},     {"", "(?i)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(regex_with_option_prefix(c.pattern), c.expected);
  }
}

TEST(RegexText, DocumentPatternsCompileWithTheirFlags) {
  if (!Regex::engine_available()) GTEST_SKIP() << "no regex engine on this system";
  EXPECT_FALSE(compile_document_regex(""));
  EXPECT_FALSE(compile_document_regex("(unclosed"));
  EXPECT_TRUE(compile_document_regex("video")->is_match("A VIDEO player"));
  EXPECT_FALSE(compile_document_regex("s)video")->is_match("A VIDEO player"));
  EXPECT_TRUE(compile_document_regex("m)^b$")->is_match("a\nb\nc"));
  EXPECT_TRUE(compile_document_regex("\\p{Han}+")->is_match("\xE8\xA7\x86\xE9\xA2\x91"));
  const auto groups = compile_document_regex(R"((\d+):(\d+)(x)?)")->captures("at 12:05 now");
  ASSERT_TRUE(groups);
  EXPECT_EQ((*groups)[0], "12:05");
  EXPECT_EQ((*groups)[2], "05");
  EXPECT_FALSE((*groups)[3].has_value());
  EXPECT_EQ(compile_document_regex(R"(\d+)")->find_all("1 22 333"), (std::vector<std::string>{"1", "22", "333"}));
}

TEST(RegexText, RunawayBacktrackingIsStoppedByTheTimeLimit) {
  if (!Regex::engine_available()) GTEST_SKIP() << "no regex engine on this system";
  const auto re = Regex::compile("^(a+)+$");
  ASSERT_TRUE(re);
  const auto start = test::thread_cpu_time();
  EXPECT_FALSE(re->is_match(std::string(40, 'a') + "!"));
  EXPECT_LT(test::thread_cpu_time() - start, std::chrono::seconds(5));
  EXPECT_TRUE(re->is_match("aaaa"));  // the matcher is usable again
}

// A pattern skips the engine on an ASCII text that holds none of the words
// every match needs. Each row, and every pattern of the built-in document,
// finds on every text exactly what the same pattern finds when it has an
// alternative that never matches (which turns the quick test off).
TEST(RegexText, TheQuickWordTestFindsWhatTheEngineFinds) {
  if (!Regex::engine_available()) GTEST_SKIP() << "no regex engine on this system";
  struct Row {
    const char* pattern;
    const char* text;
    const char* found;  // nullptr: no match
  };
  const Row rows[] = {
      {"(volume|mute)", "Mute (m)", "Mute"},
      {"(volume|mute)", "play button", nullptr},
      {"(^|[^a-z])(controls?|control[ _-]?bar)([^a-z]|$)", "vjs-CONTROL-bar", "-CONTROL-"},
      {"music(?![ _-]?video)", "Music video", nullptr},
      {"music(?![ _-]?video)", "MUSIC player", "MUSIC"},
      {"(ab)?cd", "xCD", "CD"},
      {"a{2}b", "AAB", "AAB"},
      {"x(ab|cd)*y", "XY", "XY"},
      {"(ab|cd)+", "ABAB", "ABAB"},
      {"\\x41bc", "abc", "abc"},
      {"\\cAb", "\001b", "\001b"},
      {"[]a]b", "]b", "]b"},
      {"[a-z|]x", "|x", "|x"},
      {"(?:sound|音量)", "SOUND", "SOUND"},
      {"(音量|静音)", "mute", nullptr},
      {"(音量|静音)", "音量", "音量"},
      {"straße", "STRASSE", "STRASSE"},  // full folding: ß is ss
      {"K", "k", "k"},                   // the Kelvin sign folds to k
      {"ﬁle", "FILE", "FILE"},
      {"ﬀ", "FF", "FF"},        // the first ligature of the folding range
      {"ﬆop", "STOP", "STOP"},  // and its last
      {"ſip", "SIP", "SIP"},
      {"ẞ", "SS", "SS"},
      {"x?yz", "YZ", "YZ"},  // an optional first character is no required text
      {"s)Play", "play", nullptr},
      {"(?i)play|pause", "PAUSE", "PAUSE"},
      {"play|pause", "PAUSE", "PAUSE"},
      {"(volume|mute)|play", "PLAY", "PLAY"},
      {"x(ab|cd)y|z", "Z", "Z"},
      {"(?x) p l a y", "PLAY", "PLAY"},
  };
  auto agree = [](const std::string& pattern, const std::string& text) {
    const auto quick = Regex::compile(pattern);
    const auto plain = Regex::compile(pattern + "|(?!)");
    ASSERT_TRUE(quick && plain) << pattern;
    const auto found = quick->captures(text);
    const auto expected = plain->captures(text);
    EXPECT_EQ(found.has_value(), expected.has_value()) << pattern << " on " << text;
    if (found && expected) {
      EXPECT_EQ((*found)[0], (*expected)[0]) << pattern << " on " << text;
    }
    EXPECT_EQ(quick->is_match(text), plain->is_match(text)) << pattern << " on " << text;
    EXPECT_EQ(quick->find_all(text), plain->find_all(text)) << pattern << " on " << text;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " on " + row.text);
    const auto re = compile_document_regex(row.pattern);
    ASSERT_TRUE(re);
    const auto groups = re->captures(row.text);
    EXPECT_EQ(groups.has_value(), row.found != nullptr);
    if (groups && row.found) {
      EXPECT_EQ((*groups)[0], row.found);
    }
    agree(regex_with_option_prefix(row.pattern), row.text);
  }
  const char* texts[] = {"ytp-progress-bar | progress | Seek slider | slider",
                         "vjs-play-control |  | Pause | button",
                         "VIDEO-PLAYER__poster | player | Watch 3:12 / 14:05 | group",
                         "plyr__controls | | Mute, Volume | toolbar",
                         "Fast forward 10 seconds",
                         "Photo gallery slide 2 of 9",
                         "podcast-episode | | Now playing | region",
                         "audio player",
                         "Lautstärke | | Ton aus | button",
                         "音量"};
  const Json document = Json::parse(test::load_rules_json());
  for (const auto& [name, pattern] : document["Regex"].items()) {
    if (!pattern.is_string() || name == "RegexEscapeChars") continue;
    SCOPED_TRACE(name);
    for (const char* text : texts) agree(regex_with_option_prefix(pattern.get<std::string>()), text);
  }
}

}  // namespace
}  // namespace kv
