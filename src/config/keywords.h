// Keyword lists of the rules document compiled for lookup by list name.
// Written only while a document is applied; readers take STATE, look a list up
// and may keep the shared lists and compiled patterns after releasing it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/compiled_regex.h"
#include "base/json.h"

namespace kv {

struct AppState;

using SharedStrings = std::shared_ptr<const std::vector<std::string>>;
// One AND-group: every member must occur.
using AndGroup = std::vector<std::string>;
using SharedAndGroups = std::shared_ptr<const std::vector<AndGroup>>;
using SharedRegexList = std::shared_ptr<const std::vector<std::optional<Regex>>>;

// Every element a pass meets is tested against the lists its rules name, term
// by term, and each term may get a pattern of its own: a list holding more
// terms (text items and members of AND-groups) or text bytes than these is
// left out of every table, as a member that is no list is, with an error line.
// The built-in lists stay below a hundred terms and 1 KiB.
inline constexpr std::size_t kMaxKeywordListTerms = 2048;
inline constexpr std::size_t kMaxKeywordListBytes = 64 * 1024;
// The lists of one document together, in document order (the derived lists
// VideoControlNonSeek and VideoControl last): a term costs its tables some
// kilobytes (a word pattern each), so the lists past these are left out
// alike. The built-in lists hold about 500 terms and 5 KiB.
inline constexpr std::size_t kMaxKeywordTerms = 4096;
inline constexpr std::size_t kMaxKeywordBytes = 128 * 1024;

// An item of a list as words (text::words), for tests of whole words: each
// text of the item (the item, or each member of an AND-group) is a phrase;
// the item occurs where all of its phrases do.
using KeywordPhrase = std::vector<std::string>;
using KeywordItem = std::vector<KeywordPhrase>;
using SharedKeywordItems = std::shared_ptr<const std::vector<KeywordItem>>;

// Every table is keyed by the exact list name of the document's Keywords.
struct KeywordIndex {
  // The list item for item: texts ASCII lower-cased, arrays as arrays of
  // lower-cased members, anything else the empty text. Readers copy these.
  std::map<std::string, Json, std::less<>> keyword_lists;
  // Every text item and array member, lower-cased, duplicates kept.
  std::map<std::string, SharedStrings, std::less<>> keyword_terms;
  // "(" + escaped non-empty text items joined by "|" + ")".
  std::map<std::string, std::string, std::less<>> keyword_alternations;
  // "(?i)" + the alternation; only for lists whose alternation compiled.
  std::map<std::string, Regex, std::less<>> keyword_regexes;
  // Only non-empty groups; only lists that have one.
  std::map<std::string, SharedAndGroups, std::less<>> keyword_and_groups;
  // The items of keyword_lists as words; items without a word left out.
  std::map<std::string, SharedKeywordItems, std::less<>> keyword_words;
  // Regex.EnglishKeyword compiled exactly as written.
  std::optional<Regex> english_keyword_regex;
  // Index for index with keyword_lists: the word-boundary pattern of an item
  // that english_keyword_regex matches, else the empty text.
  std::map<std::string, SharedStrings, std::less<>> keyword_word_patterns;
  // Index for index: the compiled word-boundary pattern, or none.
  std::map<std::string, SharedRegexList, std::less<>> keyword_word_regexes;
};

// The text items, trimmed for comparison, first occurrence kept as written;
// later items equal after trimming and ASCII lower-casing are dropped.
std::vector<Json> dedupe_string_list(const std::vector<Json>& items);

// Writes the derived lists VideoControlNonSeek and VideoControl into the
// document's Keywords object. The caller holds STATE.
void build_video_control_lists(AppState& state);
// Rebuilds keyword_lists, keyword_terms, alternations, regexes, AND-groups and words.
void build_keyword_index(AppState& state);
// Rebuilds english_keyword_regex and the per-item word patterns.
void build_english_keyword_patterns(AppState& state);

}  // namespace kv
