#include <gtest/gtest.h>

#include "base/json.h"

namespace kv {

TEST(Json, KeepsKeyOrderAndThreeNumberKinds) {
  auto doc = parse_json(R"({"z":1,"a":-2,"m":2.5,"k":5.0})");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->dump(), R"({"z":1,"a":-2,"m":2.5,"k":5.0})");
  EXPECT_TRUE((*doc)["z"].is_number_unsigned());
  EXPECT_TRUE((*doc)["a"].is_number_integer() && !(*doc)["a"].is_number_unsigned());
  EXPECT_TRUE((*doc)["k"].is_number_float());
}

TEST(Json, RejectsWhatTheStrictReaderMust) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF{}"},
      {"trailing junk", "{} x"},
      {"second value", "{}{}"},
      {"truncated", "{\"a\":"},
      {"invalid UTF-8 in a string", "{\"a\":\"\xFF\"}"},
      {"128 levels", std::string(128, '[') + std::string(128, ']')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = parse_json(c.text);
    EXPECT_FALSE(doc);
    if (!doc) {
      EXPECT_FALSE(doc.error().empty());
    }
  }
}

// Every refusal names where it happened as the reader's own errors do.
TEST(Json, ErrorsGiveLineAndColumn) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"[1,\n  x]", "parse error at line 2, column 3: syntax error"},
      {std::string(128, '['), "parse error at line 1, column 128: nesting deeper than 127 levels"},
      {"{\"a\":\n  " + std::string(127, '['), "parse error at line 2, column 129: nesting deeper than 127 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 12));
    const auto doc = parse_json(c.text);
    ASSERT_FALSE(doc);
    EXPECT_TRUE(doc.error().starts_with(c.error)) << doc.error();
  }
}

TEST(Json, AcceptsWhiteSpaceAround127Levels) {
  EXPECT_TRUE(parse_json(" \n" + std::string(127, '[') + std::string(127, ']') + "\r\n\t"));
  // Brackets inside strings do not count as nesting.
  EXPECT_TRUE(parse_json("[\"" + std::string(300, '[') + "\"]"));
}

// The capture lists the level below among a level's children without its
// subtree, every other child with its own; look-alikes are told apart so.
TEST(Json, TheLevelBelowIsTheEntryWithoutASubtree) {
  const Json below = {{"type", "group"}, {"rect", {{"l", 0}, {"t", 0}, {"w", 640}, {"h", 360}}}};
  Json with_subtree = below;
  with_subtree["children"] = Json::array();
  const Json other = {{"type", "group"}, {"name", "controls"}};
  const struct {
    const char* what;
    Json children;
    std::size_t entry;
  } rows[] = {
      {"no list", Json("x"), 0},
      {"an empty list", Json::array(), 0},
      {"no entry alike", Json::array({other}), 1},
      {"the level below alone", Json::array({below}), 0},
      {"the look-alike with a subtree passed over", Json::array({with_subtree, below}), 1},
      {"two alike without a subtree: the first", Json::array({other, below, below}), 1},
      {"every alike with a subtree: the first", Json::array({other, with_subtree, with_subtree}), 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(level_below_entry(row.children, below), row.entry);
  }
}

}  // namespace kv
