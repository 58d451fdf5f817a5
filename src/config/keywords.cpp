#include "config/keywords.h"

#include <unordered_set>

#include "config/config.h"
#include "config/debug.h"
#include "config/state.h"
#include "base/text.h"

namespace kv {

namespace {

Json* keywords_object(Json& document) {
  if (!document.is_object()) return nullptr;
  const auto it = document.find("Keywords");
  if (it == document.end() || !it->is_object()) return nullptr;
  return &*it;
}

std::string lower_text_or_empty(const Json& value) {
  return value.is_string() ? text::ascii_lower(value.get_ref<const std::string&>()) : std::string();
}

AndGroup lower_group(const Json& array) {
  AndGroup group;
  group.reserve(array.size());
  for (const Json& member : array) group.push_back(lower_text_or_empty(member));
  return group;
}

void append_items(const Json& keywords, std::string_view list_name, std::vector<Json>& out) {
  const auto it = keywords.find(list_name);
  if (it == keywords.end() || !it->is_array()) return;
  out.insert(out.end(), it->begin(), it->end());
}

struct ListSize {
  std::size_t terms = 0;
  std::size_t bytes = 0;
};

// Every item is a term, an AND-group one per member (an empty one still
// takes an entry in the tables kept item for item).
ListSize list_size(const Json& list) {
  ListSize size;
  const auto add = [&](const Json& term) {
    ++size.terms;
    if (term.is_string()) size.bytes += term.get_ref<const std::string&>().size();
  };
  for (const Json& item : list) {
    if (!item.is_array() || item.empty()) {
      add(item);
    } else {
      for (const Json& member : item) add(member);
    }
  }
  return size;
}

// Whether the list fits its own bounds and what the lists before it left of
// the document's; a list that fits is added to `spent`.
bool within_bounds(const std::string& name, const Json& list, ListSize& spent) {
  const ListSize size = list_size(list);
  if (size.terms <= kMaxKeywordListTerms && size.bytes <= kMaxKeywordListBytes &&
      size.terms <= kMaxKeywordTerms - spent.terms && size.bytes <= kMaxKeywordBytes - spent.bytes) {
    spent.terms += size.terms;
    spent.bytes += size.bytes;
    return true;
  }
  app_log("RulesDocument|keyword-list-left-out|list=" + log_field(name) + "|terms=" + std::to_string(size.terms) +
              "|bytes=" + std::to_string(size.bytes) + "|max-terms=" + std::to_string(kMaxKeywordListTerms) +
              "|max-bytes=" + std::to_string(kMaxKeywordListBytes) + "|document-terms=" + std::to_string(spent.terms) +
              "|document-bytes=" + std::to_string(spent.bytes) + "|max-document-terms=" +
              std::to_string(kMaxKeywordTerms) + "|max-document-bytes=" + std::to_string(kMaxKeywordBytes),
          "ERROR");
  return false;
}

// The items of a lowered list as words.
std::vector<KeywordItem> word_items(const Json& lowered) {
  std::vector<KeywordItem> items;
  for (const Json& item : lowered) {
    KeywordItem phrases;
    for (const Json& member : item.is_array() ? item : Json::array({item})) {
      if (!member.is_string()) continue;
      KeywordPhrase words = text::words(member.get_ref<const std::string&>());
      if (!words.empty()) phrases.push_back(std::move(words));
    }
    if (!phrases.empty()) items.push_back(std::move(phrases));
  }
  return items;
}

// Replaces a member where it stands, else appends it as the last member.
void put_list(Json& keywords, const std::string& name, std::vector<Json> items) {
  keywords[name] = Json(std::move(items));
}

}  // namespace

std::vector<Json> dedupe_string_list(const std::vector<Json>& items) {
  std::vector<Json> out;
  std::unordered_set<std::string> seen;
  for (const Json& item : items) {
    if (!item.is_string()) continue;
    const std::string& written = item.get_ref<const std::string&>();
    const std::string_view trimmed = text::trim_view(written);
    if (trimmed.empty()) continue;
    if (!seen.insert(text::ascii_lower(trimmed)).second) continue;
    out.emplace_back(written);
  }
  return out;
}

void build_video_control_lists(AppState& state) {
  Json* keywords = keywords_object(state.config);
  if (!keywords) return;
  std::vector<Json> non_seek;
  for (std::string_view name : {"VideoControlPlayPause", "VideoControlVolume", "VideoControlOther"})
    append_items(*keywords, name, non_seek);
  put_list(*keywords, "VideoControlNonSeek", dedupe_string_list(non_seek));
  std::vector<Json> all;
  append_items(*keywords, "VideoControlSeek", all);
  append_items(*keywords, "VideoControlNonSeek", all);
  put_list(*keywords, "VideoControl", dedupe_string_list(all));
}

void build_keyword_index(AppState& state) {
  KeywordIndex& index = state.keyword_index;
  index.keyword_lists.clear();
  index.keyword_terms.clear();
  index.keyword_alternations.clear();
  index.keyword_and_groups.clear();
  index.keyword_regexes.clear();
  index.keyword_words.clear();
  const Json* keywords = keywords_object(state.config);
  if (!keywords) return;
  const std::string escape_set = config_get_string(state, ConfigKey{"Regex", "RegexEscapeChars"}, "");

  ListSize spent;
  for (const auto& [name, list] : keywords->items()) {
    if (!list.is_array() || !within_bounds(name, list, spent)) continue;
    Json lowered = Json::array();
    std::vector<std::string> terms;
    std::string alternation;
    std::vector<AndGroup> groups;
    for (const Json& item : list) {
      if (item.is_string()) {
        std::string lower = text::ascii_lower(item.get_ref<const std::string&>());
        terms.push_back(lower);
        lowered.push_back(lower);
        if (!lower.empty()) {
          alternation += alternation.empty() ? "(" : "|";
          alternation += escape_regex_chars(lower, escape_set);
        }
      } else if (item.is_array()) {
        AndGroup group = lower_group(item);
        terms.insert(terms.end(), group.begin(), group.end());
        lowered.push_back(group);
        if (!group.empty()) groups.push_back(std::move(group));
      } else {
        terms.emplace_back();
        lowered.push_back("");
      }
    }
    index.keyword_words.emplace(name, std::make_shared<const std::vector<KeywordItem>>(word_items(lowered)));
    index.keyword_lists.emplace(name, std::move(lowered));
    index.keyword_terms.emplace(name, std::make_shared<const std::vector<std::string>>(std::move(terms)));
    if (!alternation.empty()) {
      alternation += ")";
      if (auto compiled = Regex::compile("(?i)" + alternation)) index.keyword_regexes.emplace(name, *compiled);
      index.keyword_alternations.emplace(name, std::move(alternation));
    }
    if (!groups.empty())
      index.keyword_and_groups.emplace(name, std::make_shared<const std::vector<AndGroup>>(std::move(groups)));
  }
}

void build_english_keyword_patterns(AppState& state) {
  KeywordIndex& index = state.keyword_index;
  index.keyword_word_patterns.clear();
  index.keyword_word_regexes.clear();
  const std::string english = config_get_string(state, ConfigKey{"Regex", "EnglishKeyword"}, "");
  if (english.empty()) {
    index.english_keyword_regex.reset();
    return;
  }
  index.english_keyword_regex = Regex::compile(english);
  const std::string escape_set = config_get_string(state, ConfigKey{"Regex", "RegexEscapeChars"}, "");
  for (const auto& [name, list] : index.keyword_lists) {
    std::vector<std::string> patterns;
    std::vector<std::optional<Regex>> regexes;
    patterns.reserve(list.size());
    regexes.reserve(list.size());
    for (const Json& item : list) {
      if (item.is_string() && index.english_keyword_regex &&
          index.english_keyword_regex->is_match(item.get_ref<const std::string&>())) {
        std::string pattern =
            "(?i)(^|[^a-z])" + escape_regex_chars(item.get_ref<const std::string&>(), escape_set) + "([^a-z]|$)";
        regexes.push_back(Regex::compile(pattern));
        patterns.push_back(std::move(pattern));
      } else {
        patterns.emplace_back();
        regexes.emplace_back();
      }
    }
    index.keyword_word_patterns.emplace(name, std::make_shared<const std::vector<std::string>>(std::move(patterns)));
    index.keyword_word_regexes.emplace(name,
                                       std::make_shared<const std::vector<std::optional<Regex>>>(std::move(regexes)));
  }
}

}  // namespace kv
