#include "config/tokens.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

#include "config/json_util.h"
#include "config/state.h"
#include "base/text.h"

namespace kv {

namespace {

const Json* match_tokens_object(const Json& document) {
  const Json* tokens = json_member(document, "MatchTokens");
  return tokens && tokens->is_object() ? tokens : nullptr;
}

void add_unique(std::vector<std::string>& list, const std::string& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_digits(std::string_view s, std::size_t i) {
  while (i < s.size() && is_digit(s[i])) ++i;
  return i;
}

// Optional sign, digits, an optional fraction ("." and digits), an optional
// exponent; nothing else.
bool is_decimal_number(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t end = skip_digits(s, i);
  if (end == i) return false;
  i = end;
  if (i < s.size() && s[i] == '.') {
    end = skip_digits(s, i + 1);
    if (end == i + 1) return false;
    i = end;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    end = skip_digits(s, i);
    if (end == i) return false;
    i = end;
  }
  return i == s.size();
}

// What the rule of a token adds when walked at a given depth depends only on
// the token and the depth, so each pair is walked once and replayed after.
// A document whose token lists fan out into each other would otherwise make
// the walk exponential; the result is the same as a plain walk's.
using WalkMemo = std::map<std::pair<std::string, int>, std::vector<std::string>>;

void walk(const Json& rule, std::vector<std::string>& control_types, bool in_deny, const Json& document, int depth,
          WalkMemo& memo) {
  if (in_deny || depth > kMaxMatchRuleDepth || !rule.is_object()) return;
  const auto follow = [&](const Json& name) {
    if (!name.is_string()) return;
    const auto key = std::make_pair(name.get<std::string>(), depth + 1);
    auto it = memo.find(key);
    if (it == memo.end()) {
      std::vector<std::string> found;
      if (const auto resolved = resolve_match_token(document, key.first))
        walk(*resolved, found, false, document, depth + 1, memo);
      it = memo.emplace(key, std::move(found)).first;
    }
    for (const std::string& type : it->second) add_unique(control_types, type);
  };
  if (const auto it = rule.find("token"); it != rule.end()) {
    follow(*it);
    return;
  }
  if (const auto it = rule.find("tokens"); it != rule.end() && it->is_array()) {
    for (const Json& item : *it) follow(item);
    return;
  }
  if (const auto it = rule.find("mode"); it != rule.end() && it->is_string()) {
    const bool deny = it->get_ref<const std::string&>() == "deny";
    if (const auto conditions = rule.find("conditions"); conditions != rule.end() && conditions->is_array())
      for (const Json& child : *conditions) walk(child, control_types, deny, document, depth + 1, memo);
    return;
  }
  const auto field = rule.find("field");
  if (field == rule.end() || !field->is_string() || field->get_ref<const std::string&>() != "type") return;
  if (const auto value = rule.find("value"); value != rule.end() && value->is_string())
    add_unique(control_types, value->get_ref<const std::string&>());
  if (const auto values = rule.find("values"); values != rule.end() && values->is_array())
    for (const Json& item : *values)
      if (item.is_string()) add_unique(control_types, item.get_ref<const std::string&>());
}

}  // namespace

std::optional<Json> resolve_match_token(const Json& document, std::string_view name) {
  const Json* tokens = match_tokens_object(document);
  if (!tokens) return std::nullopt;
  const auto it = tokens->find(name);
  if (it == tokens->end() || !it->is_object()) return std::nullopt;
  if (const auto match = it->find("match"); match != it->end()) return *match;
  for (const char* key : {"op", "conditions", "token", "tokens"})
    if (it->contains(key)) return *it;
  return std::nullopt;
}

void walk_match_rule(const Json& rule, std::vector<std::string>& control_types, bool in_deny, const Json& document,
                     int depth) {
  WalkMemo memo;
  walk(rule, control_types, in_deny, document, depth, memo);
}

double parse_token_score(const Json& score) {
  if (score.is_number_unsigned()) return static_cast<double>(score.get<std::uint64_t>());
  if (score.is_number_integer()) return static_cast<double>(score.get<std::int64_t>());
  if (score.is_number_float()) return score.get<double>();
  if (!score.is_string()) return 0;
  std::string_view s = text::trim_view(score.get_ref<const std::string&>());
  if (s.starts_with('=')) s.remove_prefix(1);
  if (!is_decimal_number(s)) return 0;
  if (s.starts_with('+')) s.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Out of range reads as 0 like any other text that gives no usable number.
  return error == std::errc() && end == s.data() + s.size() ? value : 0;
}

void compile_match_tokens(AppState& state) {
  GateTokenBuckets buckets;
  const Json* tokens = match_tokens_object(state.config);
  if (!tokens) {
    state.gate_token_buckets = std::move(buckets);
    return;
  }
  std::vector<CompiledToken> compiled;
  for (const auto& [name, entry] : tokens->items()) {
    if (!entry.is_object()) continue;
    CompiledToken token;
    token.name = name;
    if (const auto match = entry.find("match"); match != entry.end())
      walk_match_rule(*match, token.control_types, false, state.config, 0);
    if (const auto score = entry.find("score"); score != entry.end()) token.score = parse_token_score(*score);
    if (token.control_types.empty()) token.control_types.emplace_back("group");
    token.entry = entry;
    compiled.push_back(std::move(token));
  }
  std::stable_sort(compiled.begin(), compiled.end(),
                   [](const CompiledToken& a, const CompiledToken& b) { return a.score > b.score; });
  std::map<std::string, std::vector<CompiledToken>, std::less<>> lists;
  for (const CompiledToken& token : compiled)
    for (const std::string& type : token.control_types) lists[type].push_back(token);
  for (auto& [type, list] : lists)
    buckets.emplace(type, std::make_shared<const std::vector<CompiledToken>>(std::move(list)));
  state.gate_token_buckets = std::move(buckets);
}

}  // namespace kv
