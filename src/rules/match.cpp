// Evaluator of condition groups, leaf conditions and token references.
#include "rules/match.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "base/compiled_regex.h"
#include "config/config.h"
#include "config/state.h"
#include "config/tokens.h"
#include "config/detect_context.h"
#include "rules/match_json.h"
#include "base/text.h"
#include "uia/uia.h"

namespace kv {
namespace {

std::string lower(std::string_view s) { return text::unicode_lower(s); }

bool contains(std::string_view haystack, std::string_view needle) { return haystack.find(needle) != std::string::npos; }

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(separator);
    out.append(parts[i]);
  }
  return out;
}

std::string used_key(std::string_view scope, std::string_view middle, std::string_view term) {
  std::string key(scope);
  key.append("|").append(middle).append("|").append(term);
  return key;
}

bool is_used(const UsedTermSet* used, const std::string& key) { return used && used->count(key); }
void mark_used(UsedTermSet* used, std::string key) {
  if (used) used->insert(std::move(key));
}

const std::string& select_text(const NodeTexts& t, std::string_view field_lower) {
  static const std::string kEmpty;
  if (field_lower == "full") return t.full;
  if (field_lower == "id" || field_lower == "automationid") return t.id;
  if (field_lower == "name") return t.name;
  if (field_lower == "type" || field_lower == "localizedcontroltype") return t.type;
  if (field_lower == "proc" || field_lower == "process" || field_lower == "processname") return t.process;
  if (field_lower == "class" || field_lower == "classname") return t.class_name;
  if (field_lower == "value") return t.value;
  if (field_lower == "title") return t.title;
  if (field_lower == "localized") return t.localized;
  return kEmpty;
}

// Text items of an array, in order.
std::vector<std::string> text_items(const Json& array) {
  std::vector<std::string> out;
  if (!array.is_array()) return out;
  for (const Json& item : array)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

// A document pattern with its option prefix; an empty text compiles as "(?i)".
// Rules evaluate the same few patterns on every element of every pass, so the
// compiled forms are kept (they are immutable); the table is bounded because a
// new document brings new texts. A pattern that does not compile is not kept.
std::optional<Regex> compile_rule_pattern(std::string_view pattern) {
  static std::mutex lock;
  static std::unordered_map<std::string, Regex> compiled;
  constexpr std::size_t kMaxPatterns = 512;
  std::string full = regex_with_option_prefix(pattern);
  {
    std::lock_guard guard(lock);
    if (const auto it = compiled.find(full); it != compiled.end()) return it->second;
  }
  std::optional<Regex> regex = Regex::compile(full);
  if (regex) {
    std::lock_guard guard(lock);
    if (compiled.size() >= kMaxPatterns) compiled.clear();
    compiled.emplace(std::move(full), *regex);
  }
  return regex;
}

// First match in the text: the matched substring, or none.
std::optional<std::string> first_match(const Regex& regex, std::string_view text) {
  auto groups = regex.captures(text);
  if (!groups || groups->empty() || !(*groups)[0]) return std::nullopt;
  return std::move(*(*groups)[0]);
}

std::string regex_section_text(std::string_view name) {
  auto state = STATE.lock();
  return config_get_string(*state, {"Regex", name}, "");
}

// ---- leaf operators ----------------------------------------------------------

// Each returns the hit detail for one field, or none.
using FieldHit = std::optional<std::string>;

FieldHit op_equals(const Json& leaf, const std::string& field, const std::string& text, UsedTermSet* used,
                   std::string_view scope) {
  const std::string* value = json_text_member(leaf, "value");
  const std::string v = lower(value ? *value : std::string());
  const bool bookkeeping = field != "type";
  std::string key = used_key(scope, "equals", v);
  if (bookkeeping && is_used(used, key)) return std::nullopt;
  if (text != v) return std::nullopt;
  if (bookkeeping) mark_used(used, std::move(key));
  return field + " equals " + v;
}

FieldHit op_contains(const Json& leaf, const std::string& field, const std::string& text, UsedTermSet* used,
                     std::string_view scope) {
  const Json& value = *json_member(leaf, "value");
  if (value.is_array()) {
    std::vector<std::string> found;
    std::vector<std::string> keys;
    for (const Json& item : value) {
      if (!item.is_string()) continue;
      const std::string term = lower(item.get_ref<const std::string&>());
      if (term.empty()) continue;
      std::string key = used_key(scope, "contains", term);
      if (is_used(used, key)) continue;
      if (!contains(text, term)) return std::nullopt;
      found.push_back(item.get<std::string>());
      keys.push_back(std::move(key));
    }
    if (found.empty()) return std::nullopt;
    for (std::string& key : keys) mark_used(used, std::move(key));
    return field + " contains " + join(found, " + ");
  }
  const std::string v = lower(value.is_string() ? value.get_ref<const std::string&>() : std::string());
  if (v.empty() || !contains(text, v)) return std::nullopt;
  mark_used(used, used_key(scope, "contains", v));
  return field + " contains " + v;
}

FieldHit op_equals_any(const LeafValueList& list, const std::string& field, const std::string& text, UsedTermSet* used,
                       std::string_view scope) {
  const bool bookkeeping = field != "type";
  for (const std::string& term : list.terms) {
    const std::string t = lower(term);
    std::string key = used_key(scope, list.label, t);
    if (bookkeeping && is_used(used, key)) continue;
    if (text != t) continue;
    if (bookkeeping) mark_used(used, std::move(key));
    return field + " equalsAny " + list.label + " -> " + term;
  }
  return std::nullopt;
}

FieldHit op_contains_all(const LeafValueList& list, const std::string& field, const std::string& text,
                         UsedTermSet* used, std::string_view scope) {
  std::vector<std::string> present;
  std::vector<std::string> keys;
  for (const std::string& term : list.terms) {
    if (term.empty()) continue;
    const std::string t = lower(term);
    std::string key = used_key(scope, list.label, t);
    if (is_used(used, key) || !contains(text, t)) return std::nullopt;
    present.push_back(term);
    keys.push_back(std::move(key));
  }
  if (present.empty()) return std::nullopt;
  for (std::string& key : keys) mark_used(used, std::move(key));
  return field + " containsAll " + list.label + " -> " + join(present, " + ");
}

FieldHit op_contains_any(const LeafValueList& list, const std::vector<std::vector<std::string>>& groups,
                         const std::string& field, const std::string& text, UsedTermSet* used, std::string_view scope) {
  for (const auto& group : groups) {
    if (group.empty()) continue;
    std::vector<std::string> keys;
    bool skip = false;
    bool all = true;
    for (const std::string& term : group) {
      const std::string t = lower(term);
      keys.push_back(used_key(scope, list.label, t));
      if (is_used(used, keys.back())) skip = true;
      if (t.empty() || !contains(text, t)) all = false;
    }
    if (skip || !all) continue;
    for (std::string& key : keys) mark_used(used, std::move(key));
    return field + " containsAny " + list.label + " -> " + join(group, " + ");
  }
  for (const std::string& term : list.terms) {
    if (term.empty()) continue;
    const std::string t = lower(term);
    std::string key = used_key(scope, list.label, t);
    if (is_used(used, key) || !contains(text, t)) continue;
    mark_used(used, std::move(key));
    return field + " containsAny " + list.label + " -> " + term;
  }
  return std::nullopt;
}

FieldHit op_pairs(const std::vector<std::vector<std::string>>& pairs, const std::string& list_name,
                  const std::string& field, const std::string& text, UsedTermSet* used, std::string_view scope) {
  for (const auto& pair : pairs) {
    if (pair.size() < 2) continue;
    std::string k1 = used_key(scope, list_name, pair[0]);
    std::string k2 = used_key(scope, list_name, pair[1]);
    if (is_used(used, k1) || is_used(used, k2)) continue;
    if (pair[0].empty() || pair[1].empty() || !contains(text, pair[0]) || !contains(text, pair[1])) continue;
    mark_used(used, std::move(k1));
    mark_used(used, std::move(k2));
    return field + " containsAllFromAnyPair " + list_name + " -> " + pair[0] + " + " + pair[1];
  }
  return std::nullopt;
}

// ---- the recursive evaluator -----------------------------------------------------

// Group nesting and token references together deeper than this do not hit, so a
// document whose tokens refer to each other cannot exhaust the stack.
constexpr int kMaxEvalDepth = kMaxMatchRuleDepth;

// The depth limit bounds the stack, not the work: a token that lists itself n
// times costs n^depth. One evaluation may therefore take this many steps (a
// condition or a reference each); a reference met after they are spent counts
// as no hit. Real documents stay far below it.
constexpr int kMaxEvalSteps = 10000;

// Details feed logs and the gate-leaf parse; a longer one is cut here.
constexpr std::size_t kMaxDetailBytes = 16 * 1024;
constexpr std::string_view kCutMark = " [...]";

// What one top-level evaluation shares across its recursion.
struct EvalRun {
  int steps_left = kMaxEvalSteps;
  // Rules by token name, resolved once per evaluation (none when unresolved),
  // so that a name listed many times is looked up and copied once.
  std::map<std::string, std::optional<Json>, std::less<>> rules;

  bool take_step() {
    if (steps_left <= 0) return false;
    --steps_left;
    return true;
  }
};

// Cuts a detail to kMaxDetailBytes on a character boundary.
void cap_detail(std::string& detail) {
  if (detail.size() <= kMaxDetailBytes) return;
  std::size_t end = kMaxDetailBytes;
  while (end > 0 && (static_cast<unsigned char>(detail[end]) & 0xC0) == 0x80) --end;
  detail.resize(end);
  detail.append(kCutMark);
}

std::string join_capped(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size() && out.size() <= kMaxDetailBytes; ++i) {
    if (i) out.append(separator);
    out.append(parts[i]);
  }
  cap_detail(out);
  return out;
}

GroupOutcome eval_group_at(const Json& group, const NodeTexts& texts, UsedTermSet* used, std::string_view scope,
                           int depth, EvalRun& run);
TokenRefsOutcome eval_token_refs_at(const Json& group, const NodeTexts& texts, UsedTermSet* used, int depth,
                                    EvalRun& run);

Json single_token_group(const std::string& name) { return Json{{"tokens", Json::array({name})}, {"mode", "all"}}; }

std::string mode_of(const Json& group) {
  const std::string* mode = json_text_member(group, "mode");
  return lower(mode ? *mode : std::string("all"));
}

std::string leaf_label(const Json& leaf) {
  std::string fields;
  if (const std::string* field = json_text_member(leaf, "field")) {
    fields = *field;
  } else if (const Json* list = json_array_member(leaf, "fields")) {
    fields = join(text_items(*list), "/");
  }
  const std::string* op = json_text_member(leaf, "op");
  std::string operand;
  if (const Json* value = json_member(leaf, "value")) {
    operand = value->dump(-1, ' ', false, Json::error_handler_t::replace);
  } else if (const std::string* key = json_text_member(leaf, "keywordsKey")) {
    operand = "@" + *key;
  } else if (const std::string* key = json_text_member(leaf, "regexKey")) {
    operand = "#" + *key;
  }
  return fields + " " + (op ? lower(*op) : std::string("?")) + " " + operand;
}

GroupOutcome eval_group_at(const Json& group, const NodeTexts& texts, UsedTermSet* used, std::string_view scope,
                           int depth, EvalRun& run) {
  if (!group.is_object() || depth > kMaxEvalDepth) return {};
  if (const auto it = group.find("conditions"); it != group.end()) {
    if (!it->is_array()) return {};
    const std::string mode = mode_of(group);
    bool flag = mode == "all" || mode == "deny";
    std::vector<std::string> hits;
    std::vector<std::string> misses;
    std::size_t passed_count = 0;
    std::string passed_detail;
    for (const Json& condition : *it) {
      run.take_step();
      bool passed = false;
      std::string label;
      std::string detail;
      if (!condition.is_object()) {
        // Evaluated as a leaf: never hits and has no label.
      } else if (condition.contains("conditions")) {
        GroupOutcome nested = eval_group_at(condition, texts, used, scope, depth + 1, run);
        passed = nested.passed;
        detail = nested.detail;
        label = "group(" + mode_of(condition) + ")";
        if (!detail.empty()) label += " -> " + detail;
      } else if (condition.contains("tokens")) {
        TokenRefsOutcome refs = eval_token_refs_at(condition, texts, used, depth + 1, run);
        passed = refs.passed;
        detail = refs.detail;
        label = refs.detail;
      } else if (const std::string* token = json_text_member(condition, "token")) {
        TokenRefsOutcome refs = eval_token_refs_at(single_token_group(*token), texts, used, depth + 1, run);
        passed = refs.passed;
        detail = refs.detail;
        label = refs.detail.empty() ? "token:" + *token : refs.detail;
      } else {
        std::optional<std::string> hit = eval_leaf_condition(condition, texts, used, scope);
        passed = hit.has_value();
        label = leaf_label(condition);
        if (hit) {
          detail = *hit;
          label += " -> " + *hit;
        }
      }
      if (passed) {
        ++passed_count;
        passed_detail = detail;
      }
      if (!label.empty()) (passed ? hits : misses).push_back(std::move(label));
      if (mode == "all") {
        flag = flag && passed;
      } else if (passed) {
        flag = mode != "deny";
        break;
      }
    }
    GroupOutcome out;
    out.passed = flag;
    if (flag && passed_count == 1) {
      out.detail = passed_detail;
    } else {
      out.detail = "mode=" + mode + " | hit=" + (hits.empty() ? std::string("none") : join_capped(hits, " && ")) +
                   " | miss=" + (misses.empty() ? std::string("none") : join_capped(misses, " && "));
      cap_detail(out.detail);
    }
    if (mode == "all") {
      out.level = flag ? 2 : (passed_count > 0 ? 1 : 0);
    } else {
      out.level = flag ? 2 : 0;
    }
    return out;
  }
  if (group.contains("tokens")) {
    TokenRefsOutcome refs = eval_token_refs_at(group, texts, used, depth + 1, run);
    return {refs.detail, refs.passed, refs.passed ? 2u : 0u};
  }
  if (const std::string* token = json_text_member(group, "token")) {
    TokenRefsOutcome refs = eval_token_refs_at(single_token_group(*token), texts, used, depth + 1, run);
    return {refs.detail, refs.passed, refs.passed ? 2u : 0u};
  }
  if (group.contains("op")) {
    if (auto hit = eval_leaf_condition(group, texts, used, scope)) return {std::move(*hit), true, 2};
  }
  return {};
}

TokenRefsOutcome eval_token_refs_at(const Json& group, const NodeTexts& texts, UsedTermSet* used, int depth,
                                    EvalRun& run) {
  const Json* tokens = json_array_member(group, "tokens");
  if (!tokens || tokens->empty() || depth > kMaxEvalDepth) return {};
  const std::string mode = mode_of(group);
  bool flag = mode == "all";

  // Names this evaluation has not met yet are resolved under one lock; each
  // lookup is a step, so a huge list cannot hold the lock for long.
  {
    std::optional<StateGuard> state;
    for (const Json& item : *tokens) {
      if (!item.is_string()) continue;
      const std::string& name = item.get_ref<const std::string&>();
      if (run.rules.find(name) != run.rules.end()) continue;
      if (!run.take_step()) break;
      if (!state) state.emplace(STATE.lock());
      run.rules.emplace(name, resolve_match_token((*state)->config, name));
    }
  }

  std::vector<std::string> hits;
  std::vector<std::string> misses;
  for (const Json& item : *tokens) {
    if (!item.is_string()) continue;
    const std::string& name = item.get_ref<const std::string&>();
    bool passed = false;
    std::string detail;
    std::string label = "token:" + name;
    const auto found = run.rules.find(name);
    if (found == run.rules.end() || !run.take_step()) {
      // Past the step budget: no hit, nothing evaluated.
    } else if (const std::optional<Json>& rule = found->second; !rule) {
      label += " -> unresolved";
    } else if (rule->is_object() && rule->contains("conditions")) {
      GroupOutcome outcome = eval_group_at(*rule, texts, used, name, depth + 1, run);
      passed = outcome.passed;
      detail = std::move(outcome.detail);
    } else if (auto hit = eval_leaf_condition(*rule, texts, used, name)) {
      passed = true;
      detail = std::move(*hit);
    }
    if (!detail.empty()) label += " -> " + detail;
    (passed ? hits : misses).push_back(std::move(label));
    if (mode == "all") {
      if (!passed) {
        flag = false;
        break;
      }
    } else if (passed) {
      flag = true;
      break;
    }
  }
  std::string detail = "tokens(" + mode + ")";
  detail += "\nhit: " + (hits.empty() ? std::string("None") : join_capped(hits, "\n"));
  detail += "\nmiss: " + (misses.empty() ? std::string("None") : join_capped(misses, "\n"));
  cap_detail(detail);
  return {flag, std::move(detail)};
}

}  // namespace

std::string element_full_text(std::string_view class_name, std::string_view id, std::string_view name,
                              std::string_view type) {
  std::string out;
  out.reserve(class_name.size() + id.size() + name.size() + type.size() + 9);
  out.append(class_name).append(" | ").append(id).append(" | ").append(name).append(" | ").append(type);
  return out;
}

NodeTexts make_node_texts(std::string_view class_name, std::string_view id, std::string_view name,
                          std::string_view type, std::string_view value, std::string_view title,
                          std::string_view process, std::string_view localized) {
  return {element_full_text(class_name, id, name, type),
          std::string(class_name),
          std::string(id),
          std::string(name),
          std::string(type),
          std::string(value),
          std::string(title),
          std::string(process),
          std::string(localized)};
}

NodeTexts node_texts_from(const NodeProperties& p, std::string_view title, std::string_view process) {
  return make_node_texts(p.class_name, p.automation_id, p.name, p.control_type_name, p.value, title, process,
                         p.localized_type);
}

NodeTexts element_texts(const UiaElement& element, std::string_view title, std::string_view process) {
  return node_texts_from(node_properties(element), title, process);
}

GroupOutcome eval_condition_group(const Json& group, const NodeTexts& texts, UsedTermSet* used,
                                  std::string_view scope) {
  EvalRun run;
  return eval_group_at(group, texts, used, scope, 0, run);
}

TokenRefsOutcome eval_token_refs(const Json& group, const NodeTexts& texts, UsedTermSet* used) {
  EvalRun run;
  return eval_token_refs_at(group, texts, used, 0, run);
}

std::optional<std::string> eval_leaf_condition(const Json& leaf, const NodeTexts& texts, UsedTermSet* used,
                                               std::string_view scope) {
  const std::string* op_text = json_text_member(leaf, "op");
  if (!op_text) return std::nullopt;
  std::vector<std::string> fields;
  if (const std::string* field = json_text_member(leaf, "field")) {
    fields.push_back(*field);
  } else if (const Json* list = json_array_member(leaf, "fields")) {
    fields = text_items(*list);
  }
  if (fields.empty()) return std::nullopt;
  const std::string op = lower(*op_text);
  if ((op == "contains" || op == "equals") && !leaf.contains("value")) return std::nullopt;

  // What the list operators and the patterns need is looked up once per leaf.
  std::optional<LeafValueList> list;
  std::vector<std::vector<std::string>> groups;
  std::vector<Regex> patterns;
  std::string list_name;
  if (op == "equalsany" || op == "containsall" || op == "containsany") {
    list = leaf_value_list(leaf);
    if (!list) return std::nullopt;
    if (op == "containsany") {
      if (const std::string* key = json_text_member(leaf, "keywordsKey")) {
        auto state = STATE.lock();
        const auto& table = state->keyword_index.keyword_and_groups;
        if (const auto it = table.find(*key); it != table.end() && it->second) groups = *it->second;
      } else if (const Json* values = json_array_member(leaf, "values")) {
        groups = group_terms_from_values(*values);
      }
    }
  } else if (op == "containsallfromanypair") {
    const std::string* key = json_text_member(leaf, "keywordsKey");
    if (!key) return std::nullopt;
    list_name = *key;
    Json raw;
    {
      auto state = STATE.lock();
      const auto& table = state->keyword_index.keyword_lists;
      if (const auto it = table.find(*key); it != table.end()) raw = it->second;
    }
    groups = pair_terms_from_list(raw);
  } else if (op == "regex") {
    const std::string* key = json_text_member(leaf, "regexKey");
    if (!key) return std::nullopt;
    list_name = *key;
    const std::string pattern = regex_section_text(*key);
    if (pattern.empty()) return std::nullopt;
    auto regex = compile_rule_pattern(pattern);
    if (!regex) return std::nullopt;
    patterns.push_back(std::move(*regex));
  } else if (op == "regexany") {
    std::vector<std::string> sources;
    if (const Json* values = json_array_member(leaf, "regexValues")) {
      sources = text_items(*values);
    } else if (const Json* names = json_array_member(leaf, "regexSources")) {
      for (const std::string& name : text_items(*names))
        if (std::string p = regex_section_text(name); !p.empty()) sources.push_back(std::move(p));
    } else if (const std::string* key = json_text_member(leaf, "regexKey")) {
      if (std::string p = regex_section_text(*key); !p.empty()) sources.push_back(std::move(p));
    }
    for (const std::string& source : sources)
      if (auto regex = compile_rule_pattern(source)) patterns.push_back(std::move(*regex));
    if (patterns.empty()) return std::nullopt;
  } else if (op != "equals" && op != "contains") {
    return std::nullopt;
  }

  const bool keep_case = op == "regex" || op == "regexany";
  for (const std::string& field : fields) {
    const std::string& selected = select_text(texts, lower(field));
    const std::string text = keep_case ? selected : lower(selected);
    FieldHit hit;
    if (op == "equals") {
      hit = op_equals(leaf, field, text, used, scope);
    } else if (op == "contains") {
      hit = op_contains(leaf, field, text, used, scope);
    } else if (op == "equalsany") {
      hit = op_equals_any(*list, field, text, used, scope);
    } else if (op == "containsall") {
      hit = op_contains_all(*list, field, text, used, scope);
    } else if (op == "containsany") {
      hit = op_contains_any(*list, groups, field, text, used, scope);
    } else if (op == "containsallfromanypair") {
      hit = op_pairs(groups, list_name, field, text, used, scope);
    } else {
      for (const Regex& regex : patterns) {
        if (auto found = first_match(regex, text)) {
          hit =
              op == "regex" ? field + " regex " + list_name + " -> " + *found : field + " regexAny values -> " + *found;
          break;
        }
      }
    }
    if (hit) return hit;
  }
  return std::nullopt;
}

std::optional<LeafValueList> leaf_value_list(const Json& leaf) {
  if (const std::string* key = json_text_member(leaf, "keywordsKey")) {
    LeafValueList list;
    list.label = *key;
    auto state = STATE.lock();
    const auto& table = state->keyword_index.keyword_lists;
    if (const auto it = table.find(*key); it != table.end()) list.terms = text_items(it->second);
    return list;
  }
  if (const Json* values = json_array_member(leaf, "values")) return LeafValueList{text_items(*values), "values"};
  return std::nullopt;
}

std::vector<std::vector<std::string>> group_terms_from_values(const Json& values) {
  std::vector<std::vector<std::string>> groups;
  if (!values.is_array()) return groups;
  for (const Json& item : values) {
    if (!item.is_array()) continue;
    std::vector<std::string> group;
    for (const Json& term : item)
      if (term.is_string()) group.push_back(lower(term.get_ref<const std::string&>()));
    groups.push_back(std::move(group));
  }
  return groups;
}

std::vector<std::vector<std::string>> pair_terms_from_list(const Json& list) {
  std::vector<std::vector<std::string>> pairs;
  if (!list.is_array()) return pairs;
  for (const Json& item : list) {
    if (!item.is_array()) continue;
    std::vector<std::string> pair;
    for (const Json& term : item)
      pair.push_back(term.is_string() ? lower(term.get_ref<const std::string&>()) : std::string());
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

bool keyword_list_matches(std::string_view text_in, std::string_view list_name) {
  if (text_in.empty()) return false;
  const std::string text = lower(text_in);
  // Shared references are taken under the lock; matching runs after it.
  // A list whose alternation did not compile at load has no regex here; compiling
  // the same pattern again would fail the same way, so its AND-groups decide alone.
  std::optional<Regex> regex;
  SharedAndGroups groups;
  {
    auto state = STATE.lock();
    const KeywordIndex& index = state->keyword_index;
    if (const auto it = index.keyword_regexes.find(list_name); it != index.keyword_regexes.end()) regex = it->second;
    if (const auto it = index.keyword_and_groups.find(list_name); it != index.keyword_and_groups.end())
      groups = it->second;
  }
  if (regex && regex->is_match(text)) return true;
  if (!groups) return false;
  return std::any_of(groups->begin(), groups->end(), [&](const AndGroup& group) {
    return std::all_of(group.begin(), group.end(), [&](const std::string& term) { return contains(text, term); });
  });
}

GroupOutcome element_matches_group(const UiaElement& element, const Json& group, std::string_view title,
                                   std::string_view process, UsedTermSet* used, std::string_view scope) {
  return eval_condition_group(group, element_texts(element, title, process), used, scope);
}

TokenRefsOutcome element_matches_token_list(const UiaElement& element, std::string_view token_name) {
  const Json group = {{"tokens", Json::array({std::string(token_name)})}, {"mode", "any"}};
  return eval_token_refs(group, element_texts(element, "", ""), nullptr);
}

FindFirstHints find_first_hints(const Json& conditions) {
  FindFirstHints hints;
  if (!conditions.is_array()) return hints;
  for (const Json& item : conditions) {
    if (!item.is_object()) continue;
    const std::string* field_text = json_text_member(item, "field");
    const std::string* op_text = json_text_member(item, "op");
    const std::string field = field_text ? *field_text : "class";
    const std::string op = op_text ? *op_text : "contains";
    const std::string* value = json_text_member(item, "value");
    if (!value || value->empty()) continue;
    if (field == "name") {
      if (!hints.name) hints.name = *value;
    } else if (field == "type") {
      continue;
    } else if (field == "id") {
      if (!hints.id) hints.id = *value;
    } else {
      if (!hints.class_name) hints.class_name = *value;
      if (op == "contains" || op == "substring") hints.class_contains = true;
    }
  }
  return hints;
}

GateLeafRef parse_gate_leaf_hit(std::string_view detail_in) {
  const std::string_view detail = text::trim_view(detail_in);
  if (detail.empty()) return {};
  // Without a regex engine (a Windows system without icu.dll) no leaf is found.
  static const std::optional<Regex> kGateLeafRegex = []() -> std::optional<Regex> {
    if (!Regex::engine_available()) return std::nullopt;
    auto r = Regex::compile(
        R"((?i)([a-z]+)\s+(?:containsAny|equalsAny|contains|equals|regex)\s+([A-Za-z0-9_]+)\s*->\s*([^\r\n|]+))");
    if (!r) throw std::logic_error("hardcoded gate-leaf regex must compile");
    return r;
  }();
  if (!kGateLeafRegex) return {};
  std::optional<GateLeafRef> fallback;
  std::optional<GateLeafRef> selection;
  // Non-overlapping matches, left to right: search again after each match.
  std::size_t pos = 0;
  while (pos <= detail.size()) {
    auto groups = kGateLeafRegex->captures(detail.substr(pos));
    if (!groups || groups->size() < 4 || !(*groups)[0]) break;
    const std::string& whole = *(*groups)[0];
    GateLeafRef ref{(*groups)[1].value_or(""), (*groups)[2].value_or(""), text::trim((*groups)[3].value_or(""))};
    const std::size_t at = detail.substr(pos).find(whole);
    pos += (at == std::string_view::npos ? 0 : at) + std::max<std::size_t>(whole.size(), 1);
    if (!fallback) fallback = ref;
    if (ref.key == "values" || (ref.field == "type" && ref.term == "group")) continue;
    selection = std::move(ref);
  }
  if (selection) return *selection;
  if (fallback) return *fallback;
  return {};
}

void select_control_profile(DetectContext& context, const UiaElement& element, std::string_view title,
                            std::string_view process) {
  select_control_profile(context, element_texts(element, title, process));
}

void select_control_profile(DetectContext& context, NodeTexts texts) {
  std::vector<PassMetaRule> rules;
  {
    auto state = STATE.lock();
    rules = state->pass_meta_rules;
  }
  texts.value.clear();  // the element's value is not offered to these rules
  std::int64_t best = std::numeric_limits<std::int32_t>::max();
  std::string chosen;
  for (const PassMetaRule& rule : rules) {
    if (eval_condition_group(rule.match, texts, nullptr, "").passed && rule.priority < best) {
      best = rule.priority;
      chosen = rule.name;
    }
  }
  if (chosen.empty()) return;
  for (const PassMetaRule& rule : rules) {
    if (rule.name != chosen) continue;
    context.control_profile_meta = rule.passMeta;
    // The key lets hit finalisation name the seek profile of this rule.
    const std::string* key = json_text_member(rule.passMeta, "controlProfileKey");
    context.selected_control_key = key ? *key : std::string();
    break;
  }
}

}  // namespace kv
