#include "config/tokens.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>

#include "config/config.h"
#include "config/json_util.h"
#include "config/state.h"
#include "base/text.h"

namespace kv {

namespace {

const Json* match_tokens_object(const Json& document) {
  const Json* tokens = json_member(document, "MatchTokens");
  return tokens && tokens->is_object() ? tokens : nullptr;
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

// Control types in the order found, without repeats, as ids interned per walk.
// `bits` marks the ids present, so that merging a set that adds nothing new
// costs a few words instead of a comparison per type.
struct TypeSet {
  std::vector<std::uint32_t> order;
  std::vector<std::uint64_t> bits;

  bool contains(std::uint32_t id) const { return id / 64 < bits.size() && (bits[id / 64] >> (id % 64) & 1) != 0; }
  void add(std::uint32_t id) {
    if (contains(id)) return;
    if (id / 64 >= bits.size()) bits.resize(id / 64 + 1);
    bits[id / 64] |= std::uint64_t{1} << (id % 64);
    order.push_back(id);
  }
  bool covers(const TypeSet& other) const {
    for (std::size_t i = 0; i < other.bits.size(); ++i)
      if ((other.bits[i] & ~(i < bits.size() ? bits[i] : 0)) != 0) return false;
    return true;
  }
};

// A downloaded document decides how much a walk costs, and the apply runs under
// the state lock. What a token's rule adds at a given depth depends only on the
// token and the depth, so each pair is walked once per walker and replayed
// after; tokens whose lists fan out into each other would otherwise cost
// fan-out^depth. Replays still multiply with the number of references, so one
// walker also spends at most this many steps (a reference, a word of a
// presence test, a type handed over); a reference past them adds nothing.
constexpr std::int64_t kMaxTypeWalkSteps = std::int64_t{1} << 20;

class TypeWalk {
 public:
  // Token names are indexed once: a lookup in the document's object is a scan.
  explicit TypeWalk(const Json& document) {
    if (const Json* tokens = match_tokens_object(document))
      for (const auto& [name, entry] : tokens->items())
        if (const Json* rule = match_token_rule(entry)) tokens_.try_emplace(name).first->second.rule = rule;
  }

  void run(const Json& rule, std::vector<std::string>& control_types, bool in_deny, int depth) {
    TypeSet found;
    for (const std::string& type : control_types) found.add(intern(type));
    const std::size_t known = found.order.size();
    walk(rule, found, in_deny, depth);
    for (std::size_t i = known; i < found.order.size(); ++i) control_types.push_back(names_[found.order[i]]);
  }

 private:
  std::uint32_t intern(const std::string& type) {
    const auto [it, added] = ids_.try_emplace(type, static_cast<std::uint32_t>(names_.size()));
    if (added) names_.push_back(type);
    return it->second;
  }

  bool spend(std::size_t steps) {
    if (static_cast<std::uint64_t>(steps_left_) < steps) {
      steps_left_ = 0;
      return false;
    }
    steps_left_ -= static_cast<std::int64_t>(steps);
    return true;
  }

  void follow(const Json& name, TypeSet& out, int depth) {
    const int next = depth + 1;
    // A rule past the depth limit adds nothing, so it is not looked up.
    if (!name.is_string() || next > kMaxMatchRuleDepth || !spend(1)) return;
    const auto token = tokens_.find(name.get_ref<const std::string&>());
    if (token == tokens_.end()) return;
    std::optional<TypeSet>& slot = token->second.by_depth[static_cast<std::size_t>(next)];
    if (!slot) {
      TypeSet walked;
      walk(*token->second.rule, walked, false, next);
      slot = std::move(walked);
    }
    if (!spend(slot->bits.size()) || out.covers(*slot) || !spend(slot->order.size())) return;
    for (const std::uint32_t id : slot->order) out.add(id);
  }

  void walk(const Json& rule, TypeSet& out, bool in_deny, int depth) {
    if (in_deny || depth > kMaxMatchRuleDepth || !rule.is_object()) return;
    if (const auto it = rule.find("token"); it != rule.end()) {
      follow(*it, out, depth);
      return;
    }
    if (const auto it = rule.find("tokens"); it != rule.end() && it->is_array()) {
      for (const Json& item : *it) follow(item, out, depth);
      return;
    }
    if (const auto it = rule.find("mode"); it != rule.end() && it->is_string()) {
      const bool deny = it->get_ref<const std::string&>() == "deny";
      if (const auto conditions = rule.find("conditions"); conditions != rule.end() && conditions->is_array())
        for (const Json& child : *conditions) walk(child, out, deny, depth + 1);
      return;
    }
    const auto field = rule.find("field");
    if (field == rule.end() || !field->is_string() || field->get_ref<const std::string&>() != "type") return;
    if (const auto value = rule.find("value"); value != rule.end() && value->is_string())
      out.add(intern(value->get_ref<const std::string&>()));
    if (const auto values = rule.find("values"); values != rule.end() && values->is_array())
      for (const Json& item : *values)
        if (item.is_string()) out.add(intern(item.get_ref<const std::string&>()));
  }

  struct Token {
    const Json* rule = nullptr;
    // What the rule adds, by the depth it is walked at; filled on first use.
    std::array<std::optional<TypeSet>, kMaxMatchRuleDepth + 1> by_depth;
  };
  std::map<std::string, Token, std::less<>> tokens_;  // resolvable tokens only
  std::unordered_map<std::string, std::uint32_t> ids_;
  std::vector<std::string> names_;
  std::int64_t steps_left_ = kMaxTypeWalkSteps;
};

}  // namespace

TokenLayout layout_named(std::string_view layout) {
  if (layout == "picture") return TokenLayout::picture;
  if (layout == "frame") return TokenLayout::frame;
  if (layout == "picture-box") return TokenLayout::picture_box;
  if (layout == "player-box") return TokenLayout::player_box;
  if (layout == "bottom-band") return TokenLayout::bottom_band;
  if (layout == "bottom-bar") return TokenLayout::bottom_bar;
  if (layout == "edge-bar") return TokenLayout::edge_bar;
  if (layout == "edge-track") return TokenLayout::edge_track;
  if (layout == "bottom-track") return TokenLayout::bottom_track;
  if (layout == "bottom-strip") return TokenLayout::bottom_strip;
  if (layout == "in-bottom-band") return TokenLayout::in_bottom_band;
  if (layout == "in-edge-band") return TokenLayout::in_edge_band;
  if (layout == "band-icon") return TokenLayout::band_icon;
  if (layout == "centre") return TokenLayout::centre;
  if (layout == "centre-icon") return TokenLayout::centre_icon;
  return TokenLayout::none;
}

TokenLayout token_layout(const Json& token) {
  const std::string* layout = json_text_member(token, "layout");
  return layout ? layout_named(*layout) : TokenLayout::none;
}

DepthBounds depth_profile_bounds(const Json& document, std::string_view profile) {
  DepthBounds bounds;
  const Json* profiles = config_lookup(document, {"VideoScore", "DepthProfiles"});
  if (const Json* entry = profiles ? json_member(*profiles, profile) : nullptr) {
    if (const Json* lo = json_member(*entry, "DepthMin")) bounds.min = json_int64(*lo).value_or(bounds.min);
    if (const Json* hi = json_member(*entry, "DepthMax")) bounds.max = json_int64(*hi).value_or(bounds.max);
  }
  return bounds;
}

TokenFields token_fields(const Json& entry, const Json& document) {
  TokenFields f;
  if (!entry.is_object()) return f;
  if (const std::string* name = json_text_member(entry, "name")) f.name = *name;
  const Json* match = json_member(entry, "match");
  if (const std::string* referred = match ? json_text_member(*match, "token") : nullptr) f.referred = *referred;
  if (const Json* score = json_member(entry, "score")) f.score = *score;
  if (const std::string* category = json_text_member(entry, "categoryKey")) f.category = *category;
  if (const Json* flags = json_array_member(entry, "setFlags"))
    for (const Json& flag : *flags)
      if (flag.is_string()) f.set_flags.push_back(flag.get<std::string>());
  if (const std::string* profile = json_text_member(entry, "DepthProfile"))
    f.depth = depth_profile_bounds(document, *profile);
  f.layout = token_layout(entry);
  if (const Json* flags = json_array_member(entry, "needsFlags"))
    for (const Json& flag : *flags)
      if (flag.is_string()) f.needs_flags.push_back(flag.get<std::string>());
  if (const Json* flags = json_member(entry, "layoutFlags"); flags && flags->is_object())
    for (const auto& [layout, list] : flags->items()) {
      const TokenLayout where = layout_named(layout);
      if (where == TokenLayout::none || !list.is_array()) continue;
      std::vector<std::string> texts;
      for (const Json& flag : list)
        if (flag.is_string()) texts.push_back(flag.get<std::string>());
      f.layout_flags.emplace_back(where, std::move(texts));
    }
  f.tried = !json_is_false(entry, "enabled") && match && match->is_object();
  f.pass_only = json_is_true(entry, "passonly");
  f.dedupe_by_category = json_is_true(entry, "dedupeByCategory");
  return f;
}

const Json* match_token_rule(const Json& entry) {
  if (!entry.is_object()) return nullptr;
  if (const auto match = entry.find("match"); match != entry.end()) return &*match;
  for (const char* key : {"op", "conditions", "token", "tokens"})
    if (entry.contains(key)) return &entry;
  return nullptr;
}

std::optional<Json> resolve_match_token(const Json& document, std::string_view name) {
  const Json* tokens = match_tokens_object(document);
  if (!tokens) return std::nullopt;
  const auto it = tokens->find(name);
  if (it == tokens->end()) return std::nullopt;
  if (const Json* rule = match_token_rule(*it)) return *rule;
  return std::nullopt;
}

void walk_match_rule(const Json& rule, std::vector<std::string>& control_types, bool in_deny, const Json& document,
                     int depth) {
  TypeWalk(document).run(rule, control_types, in_deny, depth);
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
  TypeWalk walk(state.config);  // one memo and one budget for the whole document
  for (const auto& [name, entry] : tokens->items()) {
    if (!entry.is_object()) continue;
    CompiledToken token;
    token.name = name;
    if (const auto match = entry.find("match"); match != entry.end()) walk.run(*match, token.control_types, false, 0);
    if (const auto score = entry.find("score"); score != entry.end()) token.score = parse_token_score(*score);
    if (token.control_types.empty()) token.control_types.emplace_back("group");
    token.entry = entry;
    token.fields = token_fields(entry, state.config);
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
