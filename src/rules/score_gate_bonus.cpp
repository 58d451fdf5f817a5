// The gate bonus: points for keywords of the configured lists found in a text,
// else for a time code pair.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/state.h"
#include "rules/score.h"
#include "base/text.h"

namespace kv {
namespace {

struct BonusSettings {
  bool enabled = true;
  std::vector<std::string> list_names;
  double per_hit = 3;
  double time_pair_score = 0;
  double hit_threshold = 10;
};

struct ListPatterns {
  SharedStrings word_patterns;
  SharedRegexList word_regexes;
  std::string escape_chars;
  std::optional<Regex> english_keyword;
};

bool term_found(const std::string& term, std::size_t position, const ListPatterns& p, const std::string& text) {
  const std::string* own =
      p.word_patterns && position < p.word_patterns->size() ? &(*p.word_patterns)[position] : nullptr;
  if (own && !own->empty()) {
    if (p.word_regexes && position < p.word_regexes->size() && (*p.word_regexes)[position])
      return (*p.word_regexes)[position]->is_match(text);
    const auto compiled = Regex::compile(*own);
    return compiled && compiled->is_match(text);
  }
  if (p.english_keyword && p.english_keyword->is_match(term)) {
    const auto compiled = Regex::compile("(?i)(^|[^a-z])" + escape_regex_chars(term, p.escape_chars) + "([^a-z]|$)");
    return compiled && compiled->is_match(text);
  }
  return text.find(term) != std::string::npos;
}

}  // namespace

GateBonusResult gate_bonus(double base, double threshold, std::string_view text_in) {
  BonusSettings s;
  struct BonusList {
    Json items;
    ListPatterns patterns;
  };
  // Lists and their patterns are read under one lock, so that all come from the same document.
  std::map<std::string, BonusList, std::less<>> lists;
  {
    auto state = STATE.lock();
    s.enabled = config_get_bool(*state, {"GateBonus", "Enabled"}, true);
    s.list_names = config_get_string_list(*state, {"GateBonus", "KeywordLists"});
    s.per_hit = config_get_number(*state, {"GateBonus", "KeywordScorePerHit"}, 3);
    s.time_pair_score = config_get_number(*state, {"GateBonus", "TimePairScore"}, 0);
    s.hit_threshold = config_get_number(*state, {"VideoScore", "HitThreshold"}, 10);
    const KeywordIndex& index = state->keyword_index;
    const std::string escape_chars = config_get_string(*state, {"Regex", "RegexEscapeChars"}, "");
    for (const std::string& name : s.list_names) {
      const auto it = index.keyword_lists.find(name);
      if (it == index.keyword_lists.end()) continue;
      const auto [entry, added] = lists.try_emplace(name);
      if (!added) continue;
      BonusList& list = entry->second;
      list.items = it->second;
      if (const auto w = index.keyword_word_patterns.find(name); w != index.keyword_word_patterns.end())
        list.patterns.word_patterns = w->second;
      if (const auto r = index.keyword_word_regexes.find(name); r != index.keyword_word_regexes.end())
        list.patterns.word_regexes = r->second;
      list.patterns.escape_chars = escape_chars;
      list.patterns.english_keyword = index.english_keyword_regex;
    }
  }
  if (!s.enabled) return {};
  const std::string t = text::unicode_lower(text_in);
  if (t.empty()) return {};
  const double stop = std::max(threshold, s.hit_threshold);
  const std::string t2 = text::unicode_lower(text::trim(t));
  double sum = 0;
  std::vector<std::string> parts;
  for (const std::string& name : s.list_names) {
    const auto it = lists.find(name);
    if (it == lists.end() || !it->second.items.is_array()) continue;
    const Json& items = it->second.items;
    std::vector<std::pair<std::string, std::size_t>> terms;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].is_string()) terms.emplace_back(items[i].get<std::string>(), i);
    if (terms.empty()) continue;
    std::size_t hits = 0;
    if (!t2.empty())
      for (const auto& [term, position] : terms)
        if (term_found(term, position, it->second.patterns, t2)) ++hits;
    if (hits == 0) continue;
    const double points = static_cast<double>(hits) * s.per_hit;
    parts.push_back(name + ":" + std::to_string(hits) + "x" + format_score_number(s.per_hit) + "=" +
                    format_score_number(points));
    sum += points;
    if (base + sum >= stop) break;
  }
  if ((parts.empty() || sum == 0) && stop > base + sum && s.time_pair_score > 0) {
    std::optional<Regex> time_pair;
    {
      auto state = STATE.lock();
      time_pair = state->time_pair_regex;
    }
    if (time_pair && time_pair->is_match(t)) {
      parts.push_back("timePair:" + format_score_number(s.time_pair_score));
      sum += s.time_pair_score;
    }
  }
  std::string detail;
  for (std::size_t i = 0; i < parts.size(); ++i) detail += (i ? " + " : "") + parts[i];
  return {sum, detail};
}

}  // namespace kv
