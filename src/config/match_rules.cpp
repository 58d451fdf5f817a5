#include "config/match_rules.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "base/text.h"
#include "config/config.h"
#include "config/debug.h"
#include "config/json_util.h"
#include "config/state.h"
#include "config/tokens.h"

namespace kv {

MatchField match_field(std::string_view name) {
  if (name == "full") return MatchField::full;
  if (name == "id" || name == "automationid") return MatchField::id;
  if (name == "name") return MatchField::name;
  if (name == "type" || name == "localizedcontroltype") return MatchField::type;
  if (name == "proc" || name == "process" || name == "processname") return MatchField::process;
  if (name == "class" || name == "classname") return MatchField::class_name;
  if (name == "value") return MatchField::value;
  if (name == "title") return MatchField::title;
  if (name == "localized") return MatchField::localized;
  return MatchField::none;
}

namespace {

std::string lower(std::string_view s) { return text::unicode_lower(s); }

std::vector<std::string> text_items(const Json& array) {
  std::vector<std::string> out;
  if (!array.is_array()) return out;
  for (const Json& item : array)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

MatchTerm term_of(std::string written) {
  std::string lowered = lower(written);
  return {std::move(written), std::move(lowered)};
}

std::shared_ptr<const MatchTermList> term_list(const std::vector<std::string>& items, std::string label) {
  auto list = std::make_shared<MatchTermList>();
  list->label = std::move(label);
  list->terms.reserve(items.size());
  for (const std::string& item : items) list->terms.push_back(term_of(item));
  return list;
}

// Each array item of the list: its text members, lower-cased; with
// `keep_others`, every other member as an empty text.
MatchTermGroups groups_of(const Json& list, bool keep_others) {
  MatchTermGroups groups;
  if (!list.is_array()) return groups;
  for (const Json& item : list) {
    if (!item.is_array()) continue;
    std::vector<MatchTerm> group;
    for (const Json& member : item) {
      if (member.is_string()) {
        group.push_back(term_of(lower(member.get_ref<const std::string&>())));
      } else if (keep_others) {
        group.push_back({});
      }
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

// Whether a case-insensitive pattern, its "(?i)" taken off, matches a text of
// lower-case ASCII exactly as before: only ASCII, no upper-case letter (an
// escape such as \x41 or a range A-Z would name one), no inline flags and no
// character properties or POSIX classes, whose case closure could differ.
bool folding_is_idle(std::string_view body) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if ((c & 0x80) != 0 || (c >= 'A' && c <= 'Z')) return false;
    if (c == '\\') {
      if (++i == body.size()) return false;
      // Punctuation and the classes that know no case; no digits (octal) or
      // letters that start a code point, a property or a quote.
      if (std::string_view(".^$|?*+()[]{}/-\\ swdb").find(body[i]) == std::string_view::npos &&
          std::string_view("SWDB").find(body[i]) == std::string_view::npos)
        return false;
    } else if (c == '(' && i + 1 < body.size() && body[i + 1] == '?') {
      const std::string_view rest = body.substr(i + 2);
      if (!rest.starts_with(":") && !rest.starts_with("=") && !rest.starts_with("!") && !rest.starts_with("<=") &&
          !rest.starts_with("<!"))
        return false;
    } else if (c == '[' && i + 1 < body.size() && body[i + 1] == ':') {
      return false;
    }
  }
  return true;
}

// Document patterns compiled once: their option prefix turned into flags, a
// pattern that does not compile left out. Patterns of rules evaluated once
// (not part of the document's tables) are kept in a small process-wide table
// instead, since the same few come back on every pass.
std::shared_ptr<const MatchPattern> compile_pattern(std::string full) {
  if (full.size() > kMaxPatternBytes) return nullptr;
  auto regex = Regex::compile(full);
  if (!regex) return nullptr;
  auto pattern = std::make_shared<MatchPattern>(std::move(*regex));
  constexpr std::string_view kFold = "(?i)";
  if (std::string_view body = full; body.starts_with(kFold) && folding_is_idle(body.substr(kFold.size())))
    pattern->for_lower_ascii = Regex::compile(body.substr(kFold.size()));
  pattern->matches_empty = pattern->regex.is_match("");
  return pattern;
}

std::shared_ptr<const MatchPattern> loose_pattern(const std::string& full) {
  static std::mutex lock;
  static std::unordered_map<std::string, std::shared_ptr<const MatchPattern>> compiled;
  constexpr std::size_t kMaxPatterns = 512;
  {
    std::lock_guard guard(lock);
    if (const auto it = compiled.find(full); it != compiled.end()) return it->second;
  }
  auto pattern = compile_pattern(full);
  if (pattern) {
    std::lock_guard guard(lock);
    if (compiled.size() >= kMaxPatterns) compiled.clear();
    compiled.emplace(full, pattern);
  }
  return pattern;
}

std::uint64_t leaf_cost(const MatchLeaf& leaf) {
  std::uint64_t operands = 1 + leaf.patterns.size();
  if (leaf.list) operands += leaf.list->terms.size();
  if (leaf.items) operands += leaf.items->size();
  if (leaf.groups)
    for (const std::vector<MatchTerm>& group : *leaf.groups) operands += group.size();
  return std::max<std::uint64_t>(1, leaf.fields.size()) * operands;
}

class Compiler {
 public:
  // `patterns` is the program's table while the program is built, else none.
  Compiler(const MatchProgram& program,
           std::map<std::string, std::shared_ptr<const MatchPattern>, std::less<>>* patterns)
      : program_(program), patterns_(patterns) {}

  MatchRule rule(const Json& value, int nesting) {
    MatchRule r;
    if (!value.is_object() || (nesting == 0 && match_rule_too_wide(value))) return r;
    const std::string* mode = json_text_member(value, "mode");
    r.mode = lower(mode ? *mode : std::string("all"));
    r.combine = match_mode(r.mode);
    if (const auto conditions = value.find("conditions"); conditions != value.end()) {
      r.shape = MatchRule::Shape::conditions;
      r.conditions_array = conditions->is_array();
      // Evaluation ends deeper than this, so the children are never looked at.
      if (nesting > kMaxMatchRuleDepth) {
        r.deeper_than_evaluated = true;
      } else if (r.conditions_array) {
        r.conditions.reserve(conditions->size());
        for (const Json& child : *conditions) r.conditions.push_back(rule(child, nesting + 1));
      }
    } else if (const auto tokens = value.find("tokens"); tokens != value.end()) {
      r.shape = MatchRule::Shape::tokens;
      r.tokens = token_refs(program_, *tokens);
    } else if (const std::string* token = json_text_member(value, "token")) {
      r.shape = MatchRule::Shape::token;
      r.tokens.emplace(1, token_ref(program_, *token));
    } else {
      r.shape = value.contains("op") ? MatchRule::Shape::op : MatchRule::Shape::other;
      r.leaf_label = leaf_label(value);
    }
    if (const std::string* op = json_text_member(value, "op")) {
      MatchLeaf compiled = leaf(value, *op);
      compiled.cost = leaf_cost(compiled);
      r.leaf = std::make_unique<const MatchLeaf>(std::move(compiled));
    }
    r.pure = pure(r);
    return r;
  }

 private:
  static bool pure(const MatchRule& r) {
    switch (r.shape) {
      case MatchRule::Shape::conditions:
        return std::all_of(r.conditions.begin(), r.conditions.end(), [](const MatchRule& c) { return c.pure; });
      case MatchRule::Shape::tokens:
      case MatchRule::Shape::token:
        return false;  // the tokens' own rules decide; not followed here
      case MatchRule::Shape::not_object:
      case MatchRule::Shape::op:
      case MatchRule::Shape::other:
        break;
    }
    if (!r.leaf) return true;
    switch (r.leaf->op) {
      case MatchOp::never:
      case MatchOp::regex:
      case MatchOp::regex_any:
        return true;
      case MatchOp::equals:
      case MatchOp::equals_any:
        // Bookkeeping skips a field written "type".
        return std::none_of(r.leaf->fields.begin(), r.leaf->fields.end(),
                            [](const MatchLeaf::Field& f) { return f.bookkeeping; });
      default:
        return false;
    }
  }

  static std::string leaf_label(const Json& leaf) {
    std::string fields;
    if (const std::string* field = json_text_member(leaf, "field")) {
      fields = *field;
    } else if (const Json* list = json_array_member(leaf, "fields")) {
      const std::vector<std::string> items = text_items(*list);
      for (std::size_t i = 0; i < items.size(); ++i) fields += (i ? "/" : "") + items[i];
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

  std::shared_ptr<const MatchPattern> pattern(std::string_view source) {
    std::string full = regex_with_option_prefix(source);
    if (const auto it = program_.patterns.find(full); it != program_.patterns.end()) return it->second;
    if (!patterns_) return loose_pattern(full);
    // Each pattern text is met once here: one left out is stored as none.
    std::shared_ptr<const MatchPattern> compiled;
    if (full.size() > kMaxPatternBytes || compiled_ >= kMaxDocumentPatterns) {
      app_log("RulesDocument|pattern-left-out|pattern=" + log_field(full.substr(0, 60)) +
                  "|bytes=" + std::to_string(full.size()) + "|max-bytes=" + std::to_string(kMaxPatternBytes) +
                  "|patterns=" + std::to_string(compiled_) + "|max-patterns=" + std::to_string(kMaxDocumentPatterns),
              "ERROR");
    } else if ((compiled = compile_pattern(full))) {
      ++compiled_;
    }
    patterns_->emplace(std::move(full), compiled);
    return compiled;
  }

  // The non-empty Regex section text of that name, or none.
  const std::string* regex_text(std::string_view name) const {
    const auto it = program_.regex_texts.find(name);
    return it == program_.regex_texts.end() || it->second.empty() ? nullptr : &it->second;
  }

  std::shared_ptr<const MatchTermList> keyword_terms(const std::string& name) const {
    const auto it = program_.keyword_terms.find(name);
    if (it != program_.keyword_terms.end()) return it->second;
    return term_list({}, name);
  }

  template <class Map>
  static std::shared_ptr<const MatchTermGroups> groups_named(const Map& table, const std::string& name) {
    const auto it = table.find(name);
    return it != table.end() ? it->second : std::make_shared<const MatchTermGroups>();
  }

  // The terms of a list leaf: a keyword list by name, else the inline values.
  std::shared_ptr<const MatchTermList> leaf_list(const Json& leaf) const {
    if (const std::string* key = json_text_member(leaf, "keywordsKey")) return keyword_terms(*key);
    if (const Json* values = json_array_member(leaf, "values")) return term_list(text_items(*values), "values");
    return nullptr;
  }

  MatchLeaf leaf(const Json& value, const std::string& op_text) {
    MatchLeaf l;
    if (const std::string* field = json_text_member(value, "field")) {
      l.fields.push_back({*field, MatchField::none, true});
    } else if (const Json* list = json_array_member(value, "fields")) {
      for (std::string& field : text_items(*list)) l.fields.push_back({std::move(field), MatchField::none, true});
    }
    for (MatchLeaf::Field& field : l.fields) {
      field.text = match_field(lower(field.written));
      field.bookkeeping = field.written != "type";
    }
    if (l.fields.empty()) return l;
    const std::string op = lower(op_text);
    const Json* operand = json_member(value, "value");
    if (op == "equals") {
      if (!operand) return l;
      l.value = lower(operand->is_string() ? operand->get_ref<const std::string&>() : std::string());
      l.op = MatchOp::equals;
    } else if (op == "contains") {
      if (!operand) return l;
      if (operand->is_array()) {
        l.items.emplace();
        for (const Json& item : *operand) {
          if (!item.is_string()) continue;
          MatchTerm term = term_of(item.get<std::string>());
          if (!term.lower.empty()) l.items->push_back(std::move(term));
        }
      } else {
        l.value = lower(operand->is_string() ? operand->get_ref<const std::string&>() : std::string());
        if (l.value.empty()) return l;  // an empty value fails every field
      }
      l.op = MatchOp::contains;
    } else if (op == "equalsany" || op == "containsall" || op == "containsany") {
      l.list = leaf_list(value);
      if (!l.list) return l;
      l.op = op == "equalsany"     ? MatchOp::equals_any
             : op == "containsall" ? MatchOp::contains_all
                                   : MatchOp::contains_any;
      if (l.op == MatchOp::contains_any) {
        if (const std::string* key = json_text_member(value, "keywordsKey")) {
          l.groups = groups_named(program_.keyword_groups, *key);
        } else if (const Json* values = json_array_member(value, "values")) {
          l.groups = std::make_shared<const MatchTermGroups>(groups_of(*values, false));
        }
      }
    } else if (op == "containsallfromanypair") {
      const std::string* key = json_text_member(value, "keywordsKey");
      if (!key) return l;
      l.list_name = *key;
      l.groups = groups_named(program_.keyword_pairs, *key);
      l.op = MatchOp::all_from_any_pair;
    } else if (op == "regex") {
      const std::string* key = json_text_member(value, "regexKey");
      if (!key) return l;
      l.list_name = *key;
      const std::string* source = regex_text(*key);
      if (!source) return l;
      if (auto compiled = pattern(*source)) l.patterns.push_back(std::move(compiled));
      if (!l.patterns.empty()) l.op = MatchOp::regex;
    } else if (op == "regexany") {
      std::vector<std::string> sources;
      if (const Json* values = json_array_member(value, "regexValues")) {
        sources = text_items(*values);  // an empty text is a pattern too
      } else if (const Json* names = json_array_member(value, "regexSources")) {
        for (const std::string& name : text_items(*names))
          if (const std::string* source = regex_text(name)) sources.push_back(*source);
      } else if (const std::string* key = json_text_member(value, "regexKey")) {
        if (const std::string* source = regex_text(*key)) sources.push_back(*source);
      }
      for (const std::string& source : sources)
        if (auto compiled = pattern(source)) l.patterns.push_back(std::move(compiled));
      if (!l.patterns.empty()) l.op = MatchOp::regex_any;
    }
    return l;
  }

  const MatchProgram& program_;
  std::map<std::string, std::shared_ptr<const MatchPattern>, std::less<>>* patterns_;
  std::size_t compiled_ = 0;  // patterns compiled into the program's table
};

// The keyword lists as the leaves read them.
void compile_keyword_lists(const AppState& state, MatchProgram& program) {
  const KeywordIndex& index = state.keyword_index;
  for (const auto& [name, list] : index.keyword_lists) {
    program.keyword_terms.emplace(name, term_list(text_items(list), name));
    program.keyword_pairs.emplace(name, std::make_shared<const MatchTermGroups>(groups_of(list, true)));
  }
  for (const auto& [name, groups] : index.keyword_and_groups) {
    if (!groups) continue;
    auto compiled = std::make_shared<MatchTermGroups>();
    for (const AndGroup& group : *groups) {
      std::vector<MatchTerm> terms;
      for (const std::string& term : group) terms.push_back(term_of(term));
      compiled->push_back(std::move(terms));
    }
    program.keyword_groups.emplace(name, std::move(compiled));
  }
}

// Costs of rules with the costs of the tokens they name, each token's worked
// out once per depth: a chain of tokens naming the one before twice doubles
// with every link, and the walk must not.
class RuleCost {
 public:
  explicit RuleCost(const MatchProgram& program) : program_(program), tokens_(program.tokens.size()) {}

  std::uint64_t group(const MatchRule& rule, int depth) {
    if (depth > kMaxMatchRuleDepth) return 0;
    switch (rule.shape) {
      case MatchRule::Shape::conditions: {
        if (!rule.conditions_array || rule.deeper_than_evaluated) return 0;
        std::uint64_t sum = 0;
        for (const MatchRule& condition : rule.conditions) sum = add(sum, add(1, this->condition(condition, depth)));
        return sum;
      }
      case MatchRule::Shape::tokens:
      case MatchRule::Shape::token:
        return references(rule, depth + 1);
      case MatchRule::Shape::op:
        return leaf(rule.leaf.get());
      case MatchRule::Shape::not_object:
      case MatchRule::Shape::other:
        break;
    }
    return 0;
  }

 private:
  static constexpr std::uint64_t kCap = std::uint64_t{1} << 60;
  static std::uint64_t add(std::uint64_t a, std::uint64_t b) { return std::min(kCap, a + b); }

  static std::uint64_t leaf(const MatchLeaf* leaf) { return leaf ? leaf->cost : 1; }

  std::uint64_t condition(const MatchRule& condition, int depth) {
    switch (condition.shape) {
      case MatchRule::Shape::conditions:
        return group(condition, depth + 1);
      case MatchRule::Shape::tokens:
      case MatchRule::Shape::token:
        return references(condition, depth + 1);
      case MatchRule::Shape::op:
      case MatchRule::Shape::other:
        return leaf(condition.leaf.get());
      case MatchRule::Shape::not_object:
        break;
    }
    return 0;
  }

  std::uint64_t references(const MatchRule& rule, int depth) {
    if (!rule.tokens || depth > kMaxMatchRuleDepth) return 0;
    std::uint64_t sum = 0;
    for (const MatchTokenRef& ref : *rule.tokens) sum = add(sum, add(2, token(ref, depth)));
    return sum;
  }

  // A token named at `depth`: a group is evaluated one level down, anything
  // else as a leaf.
  std::uint64_t token(const MatchTokenRef& ref, int depth) {
    if (!ref.index) return 0;
    const MatchToken& token = program_.tokens[*ref.index];
    if (!token.rule) return 0;
    if (token.rule->shape != MatchRule::Shape::conditions) return leaf(token.rule->leaf.get());
    std::optional<std::uint64_t>& cost = tokens_[*ref.index][static_cast<std::size_t>(depth)];
    if (!cost) cost = group(*token.rule, depth + 1);
    return *cost;
  }

  const MatchProgram& program_;
  std::vector<std::array<std::optional<std::uint64_t>, kMaxMatchRuleDepth + 1>> tokens_;
};

// Each bucket again, its tokens carrying their compiled "match" member.
void attach_token_matches(AppState& state, const SharedMatchProgram& program) {
  for (auto& [type, bucket] : state.gate_token_buckets) {
    if (!bucket) continue;
    auto tokens = std::make_shared<std::vector<CompiledToken>>(*bucket);
    for (CompiledToken& token : *tokens) {
      const auto it = program->token_index.find(token.name);
      if (it == program->token_index.end()) continue;
      const MatchToken& entry = program->tokens[it->second];
      if (entry.rule && entry.rule_is_match) token.match = {program, &*entry.rule};
    }
    bucket = std::move(tokens);
  }
}

// The rules a pass evaluates on every element (every token's, named by the
// program or by a rule), in document order, within kMaxDocumentRuleCost
// together; a rule past it never hits. Costs are taken before any is left
// out, so a rule naming one left out is not cheaper.
void leave_out_past_cost(MatchProgram& program) {
  RuleCost costs(program);
  struct Entry {
    MatchRule* rule;
    std::string where;
    std::uint64_t cost;
  };
  std::vector<Entry> entries;
  for (MatchToken& token : program.tokens)
    if (token.rule) entries.push_back({&*token.rule, "MatchTokens." + token.name, 0});
  for (std::size_t i = 0; i < program.pass_meta_rules.size(); ++i)
    entries.push_back({&program.pass_meta_rules[i].match, "PassMetaRules." + program.pass_meta_rules[i].name, 0});
  if (program.detect_block_rule)
    entries.push_back({&program.detect_block_rule->rule, "Rule.Detect.DetectBlockRules", 0});
  for (Entry& entry : entries) entry.cost = costs.group(*entry.rule, 0);
  std::uint64_t spent = 0;
  for (Entry& entry : entries) {
    if (entry.cost <= kMaxDocumentRuleCost - spent) {
      spent += entry.cost;
      continue;
    }
    app_log("RulesDocument|rule-left-out|rule=" + log_field(entry.where) + "|cost=" + std::to_string(entry.cost) +
                "|document-cost=" + std::to_string(spent) +
                "|max-document-cost=" + std::to_string(kMaxDocumentRuleCost),
            "ERROR");
    *entry.rule = MatchRule{};
  }
}

}  // namespace

MatchRule::Mode match_mode(std::string_view mode) {
  if (mode == "all") return MatchRule::Mode::all;
  if (mode == "deny") return MatchRule::Mode::deny;
  return MatchRule::Mode::any;
}

MatchTokenRef token_ref(const MatchProgram& program, std::string_view name) {
  const auto it = program.token_index.find(name);
  return {std::string(name), it == program.token_index.end() ? std::nullopt : std::optional<std::size_t>(it->second)};
}

std::optional<std::vector<MatchTokenRef>> token_refs(const MatchProgram& program, const Json& tokens) {
  if (!tokens.is_array() || tokens.empty()) return std::nullopt;
  std::vector<MatchTokenRef> refs;
  for (const Json& item : tokens)
    if (item.is_string()) refs.push_back(token_ref(program, item.get_ref<const std::string&>()));
  return refs;
}

std::uint64_t match_rule_cost(const MatchProgram& program, const MatchRule& rule) {
  return RuleCost(program).group(rule, 0);
}

bool match_rule_too_wide(const Json& rule) {
  std::size_t values = 0;
  std::vector<const Json*> stack{&rule};
  while (!stack.empty()) {
    const Json& at = *stack.back();
    stack.pop_back();
    if (++values > kMaxMatchRuleValues) return true;
    if (at.is_structured())
      for (const Json& item : at) stack.push_back(&item);
  }
  return false;
}

MatchRule compile_match_rule(const MatchProgram& program, const Json& rule) {
  return Compiler(program, nullptr).rule(rule, 0);
}

void compile_match_program(AppState& state) {
  auto program = std::make_shared<MatchProgram>();
  if (const Json* regex = json_member(state.config, "Regex"); regex && regex->is_object())
    for (const auto& [name, value] : regex->items())
      if (value.is_string()) program->regex_texts.emplace(name, value.get<std::string>());
  compile_keyword_lists(state, *program);

  const Json* tokens = json_member(state.config, "MatchTokens");
  if (tokens && tokens->is_object()) {
    // Names first, so that references between tokens bind in any order.
    for (const auto& [name, entry] : tokens->items()) {
      program->token_index.emplace(name, program->tokens.size());
      program->tokens.push_back({name, std::nullopt, entry.is_object() && entry.contains("match")});
    }
  }
  Compiler compiler(*program, &program->patterns);
  const auto compile = [&](const Json& rule, const std::string& where) {
    if (match_rule_too_wide(rule))
      app_log(
          "RulesDocument|rule-left-out|rule=" + log_field(where) + "|max-values=" + std::to_string(kMaxMatchRuleValues),
          "ERROR");
    return compiler.rule(rule, 0);
  };
  if (tokens && tokens->is_object()) {
    std::size_t i = 0;
    for (const auto& [name, entry] : tokens->items()) {
      if (const Json* rule = match_token_rule(entry)) program->tokens[i].rule = compile(*rule, "MatchTokens." + name);
      ++i;
    }
  }
  for (const PassMetaRule& rule : state.pass_meta_rules)
    program->pass_meta_rules.push_back(
        {rule.name, compile(rule.match, "PassMetaRules." + rule.name), rule.passMeta, rule.priority});
  if (state.detect_block_rule)
    program->detect_block_rule = {*state.detect_block_rule,
                                  compile(*state.detect_block_rule, "Rule.Detect.DetectBlockRules")};
  leave_out_past_cost(*program);
  for (const DirectPassToken& token : state.direct_pass_tokens) {
    const auto it = program->token_index.find(token.name);
    if (it == program->token_index.end()) continue;
    const MatchToken& entry = program->tokens[it->second];
    if (entry.rule && entry.rule_is_match) program->direct_pass_tokens.push_back({token.name, &*entry.rule});
  }

  SharedMatchProgram shared = std::move(program);
  attach_token_matches(state, shared);
  state.match_program = std::move(shared);
}

}  // namespace kv
