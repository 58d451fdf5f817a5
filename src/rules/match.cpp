// Evaluator of condition groups, leaf conditions and token references, over
// rules compiled by config/match_rules.
#include "rules/match.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "base/compiled_regex.h"
#include "base/text.h"
#include "config/debug.h"
#include "config/detect_context.h"
#include "config/state.h"
#include "config/tokens.h"
#include "platform/clock.h"
#include "rules/match_json.h"
#include "uia/uia.h"

namespace kv {
namespace {

thread_local MatchBudget* t_budget = nullptr;

// Whether the pass budget, if any, has room for the steps; takes them.
bool pass_takes(std::uint64_t steps) { return !t_budget || t_budget->take(steps); }
bool pass_spent() { return t_budget && t_budget->spent(); }

// An evaluation from the top, timed against the pass budget.
struct Evaluation {
  Evaluation() {
    if (t_budget) t_budget->begin();
  }
  ~Evaluation() {
    if (t_budget) t_budget->end();
  }
  Evaluation(const Evaluation&) = delete;
  Evaluation& operator=(const Evaluation&) = delete;
};

using Shape = MatchRule::Shape;

std::string lower(std::string_view s) { return text::unicode_lower(s); }

bool contains(std::string_view haystack, std::string_view needle) { return haystack.find(needle) != std::string::npos; }

bool is_ascii(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char c) { return (c & 0x80) != 0; });
}

bool is_lower_ascii(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c & 0x80) != 0; });
}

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

// The caller's used-term set, or none. Keys are "scope|middle|term"; a test
// builds its key in the input's reused buffer, so that a rule that misses
// allocates nothing. The operators test a term against the text first: whether
// its key is used matters only for a term that would hit.
class UsedTerms {
 public:
  UsedTerms(UsedTermSet* set, std::string_view scope, std::string& buffer)
      : set_(set), scope_(scope), buffer_(buffer) {}

  bool has(std::string_view middle, std::string_view term) {
    if (!set_) return false;
    key(buffer_, middle, term);
    return set_->count(buffer_) != 0;
  }
  void mark(std::string_view middle, std::string_view term) {
    if (!set_) return;
    std::string k;
    key(k, middle, term);
    set_->insert(std::move(k));
  }

 private:
  void key(std::string& out, std::string_view middle, std::string_view term) const {
    out.assign(scope_).append("|").append(middle).append("|").append(term);
  }
  UsedTermSet* set_;
  std::string_view scope_;
  std::string& buffer_;
};

// ---- leaf operators ----------------------------------------------------------

using Field = MatchLeaf::Field;

// A leaf that hit, as what it found: its detail is written only where an
// outcome shows it, since most leaves that hit stand in groups that then fail.
// The operators that name several terms write theirs at once (the terms were
// free only then) into a text beside it.
struct LeafHit {
  LeafHit(const MatchLeaf& leaf, const Field& field, const MatchTerm* term = nullptr,
          const std::vector<MatchTerm>* group = nullptr, std::size_t match = 0)
      : leaf(&leaf), field(&field), term(term), group(group), match(match) {}

  const MatchLeaf* leaf;
  const Field* field;
  const MatchTerm* term;                // equalsAny, containsAny by one term
  const std::vector<MatchTerm>* group;  // containsAny by an AND-group, the pair
  std::size_t match;                    // regex: the input's remembered match
};

// The detail of a leaf that hit, and `written` the text its operator wrote, if any.
std::string leaf_detail(const LeafHit& hit, std::string&& written, const MatchInput& input) {
  if (!written.empty()) return std::move(written);
  const MatchLeaf& leaf = *hit.leaf;
  std::string out = hit.field->written;
  switch (leaf.op) {
    case MatchOp::equals:
      out.append(" equals ").append(leaf.value);
      break;
    case MatchOp::contains:
      out.append(" contains ").append(leaf.value);
      break;
    case MatchOp::equals_any:
      out.append(" equalsAny ").append(leaf.list->label).append(" -> ").append(hit.term->written);
      break;
    case MatchOp::contains_any:
      out.append(" containsAny ").append(leaf.list->label).append(" -> ");
      if (hit.group) {
        for (std::size_t i = 0; i < hit.group->size(); ++i) out.append(i ? " + " : "").append((*hit.group)[i].written);
      } else {
        out.append(hit.term->written);
      }
      break;
    case MatchOp::all_from_any_pair:
      out.append(" containsAllFromAnyPair ").append(leaf.list_name).append(" -> ").append((*hit.group)[0].written);
      out.append(" + ").append((*hit.group)[1].written);
      break;
    case MatchOp::regex:
      out.append(" regex ").append(leaf.list_name).append(" -> ").append(input.match_text(hit.match));
      break;
    case MatchOp::regex_any:
      out.append(" regexAny values -> ").append(input.match_text(hit.match));
      break;
    case MatchOp::contains_all:
    case MatchOp::never:
      break;
  }
  return out;
}

// Each tells whether the leaf hits on one field, and what it found.
using FieldHit = std::optional<LeafHit>;

FieldHit op_equals(const MatchLeaf& leaf, const Field& field, const std::string& text, UsedTerms& used) {
  if (text != leaf.value) return std::nullopt;
  if (field.bookkeeping && used.has("equals", leaf.value)) return std::nullopt;
  if (field.bookkeeping) used.mark("equals", leaf.value);
  return LeafHit(leaf, field);
}

FieldHit op_contains(const MatchLeaf& leaf, const Field& field, const std::string& text, UsedTerms& used,
                     std::string& written) {
  if (leaf.items) {
    std::vector<const MatchTerm*> found;
    for (const MatchTerm& item : *leaf.items) {
      if (used.has("contains", item.lower)) continue;
      if (!contains(text, item.lower)) return std::nullopt;
      found.push_back(&item);
    }
    if (found.empty()) return std::nullopt;
    written = field.written + " contains ";
    for (std::size_t i = 0; i < found.size(); ++i) {
      used.mark("contains", found[i]->lower);
      written.append(i ? " + " : "").append(found[i]->written);
    }
    return LeafHit(leaf, field);
  }
  if (!contains(text, leaf.value)) return std::nullopt;
  used.mark("contains", leaf.value);
  return LeafHit(leaf, field);
}

FieldHit op_equals_any(const MatchLeaf& leaf, const Field& field, const std::string& text, UsedTerms& used) {
  const MatchTermList& list = *leaf.list;
  for (const MatchTerm& term : list.terms) {
    if (text != term.lower) continue;
    if (field.bookkeeping && used.has(list.label, term.lower)) continue;
    if (field.bookkeeping) used.mark(list.label, term.lower);
    return LeafHit(leaf, field, &term);
  }
  return std::nullopt;
}

FieldHit op_contains_all(const MatchLeaf& leaf, const Field& field, const std::string& text, UsedTerms& used,
                         std::string& written) {
  const MatchTermList& list = *leaf.list;
  std::vector<const MatchTerm*> present;
  for (const MatchTerm& term : list.terms) {
    if (term.written.empty()) continue;
    if (!contains(text, term.lower) || used.has(list.label, term.lower)) return std::nullopt;
    present.push_back(&term);
  }
  if (present.empty()) return std::nullopt;
  written = field.written + " containsAll " + list.label + " -> ";
  for (std::size_t i = 0; i < present.size(); ++i) {
    used.mark(list.label, present[i]->lower);
    written.append(i ? " + " : "").append(present[i]->written);
  }
  return LeafHit(leaf, field);
}

FieldHit op_contains_any(const MatchLeaf& leaf, const Field& field, const std::string& text, UsedTerms& used) {
  const MatchTermList& list = *leaf.list;
  if (leaf.groups) {
    for (const std::vector<MatchTerm>& group : *leaf.groups) {
      if (group.empty()) continue;
      const bool all = std::all_of(group.begin(), group.end(), [&](const MatchTerm& t) {
        return !t.lower.empty() && contains(text, t.lower) && !used.has(list.label, t.lower);
      });
      if (!all) continue;
      for (const MatchTerm& term : group) used.mark(list.label, term.lower);
      return LeafHit(leaf, field, nullptr, &group);
    }
  }
  for (const MatchTerm& term : list.terms) {
    if (term.written.empty()) continue;
    if (!contains(text, term.lower) || used.has(list.label, term.lower)) continue;
    used.mark(list.label, term.lower);
    return LeafHit(leaf, field, &term);
  }
  return std::nullopt;
}

FieldHit op_pairs(const MatchLeaf& leaf, const Field& field, const std::string& text, UsedTerms& used) {
  for (const std::vector<MatchTerm>& pair : *leaf.groups) {
    if (pair.size() < 2) continue;
    const std::string& first = pair[0].written;
    const std::string& second = pair[1].written;
    if (first.empty() || second.empty() || !contains(text, first) || !contains(text, second)) continue;
    if (used.has(leaf.list_name, first) || used.has(leaf.list_name, second)) continue;
    used.mark(leaf.list_name, first);
    used.mark(leaf.list_name, second);
    return LeafHit(leaf, field, nullptr, &pair);
  }
  return std::nullopt;
}

FieldHit op_patterns(const MatchLeaf& leaf, const Field& field, MatchInput& input) {
  for (const auto& pattern : leaf.patterns)
    if (const std::optional<std::size_t> match = input.first_match(pattern, field.text))
      return LeafHit(leaf, field, nullptr, nullptr, *match);
  return std::nullopt;
}

// The first field that hits gives the detail (see leaf_detail for `written`).
// The patterns see a text with its case; every other operator its lower-cased form.
std::optional<LeafHit> eval_leaf(const MatchLeaf* leaf, MatchInput& input, UsedTerms& used, std::string& written) {
  if (!leaf || leaf->op == MatchOp::never || !pass_takes(leaf->cost)) return std::nullopt;
  const bool keep_case = leaf->op == MatchOp::regex || leaf->op == MatchOp::regex_any;
  for (const Field& field : leaf->fields) {
    const std::string& text = keep_case ? input.text(field.text) : input.lowered(field.text);
    FieldHit hit;
    switch (leaf->op) {
      case MatchOp::equals:
        hit = op_equals(*leaf, field, text, used);
        break;
      case MatchOp::contains:
        hit = op_contains(*leaf, field, text, used, written);
        break;
      case MatchOp::equals_any:
        hit = op_equals_any(*leaf, field, text, used);
        break;
      case MatchOp::contains_all:
        hit = op_contains_all(*leaf, field, text, used, written);
        break;
      case MatchOp::contains_any:
        hit = op_contains_any(*leaf, field, text, used);
        break;
      case MatchOp::all_from_any_pair:
        hit = op_pairs(*leaf, field, text, used);
        break;
      case MatchOp::regex:
      case MatchOp::regex_any:
        hit = op_patterns(*leaf, field, input);
        break;
      case MatchOp::never:
        break;
    }
    if (hit) return hit;
  }
  return std::nullopt;
}

// ---- the recursive evaluator -----------------------------------------------------

// What one top-level evaluation shares across its recursion.
struct EvalRun {
  EvalRun(const MatchProgram& program, MatchInput& input) : program(program), input(input) {}
  const MatchProgram& program;
  MatchInput& input;
  int steps_left = kMaxEvalSteps;
  // Token names this evaluation has met: each costs a step when first met.
  std::vector<std::string_view> met;

  // A step of this evaluation and of the pass.
  bool take_step() {
    if (steps_left <= 0) return false;
    --steps_left;
    return pass_takes(1);
  }
  bool has_met(std::string_view name) const { return std::find(met.begin(), met.end(), name) != met.end(); }
  UsedTerms used_terms(UsedTermSet* used, std::string_view scope) const {
    return UsedTerms(used, scope, input.key_buffer());
  }
};

GroupOutcome eval_group_at(const MatchRule& group, UsedTermSet* used, std::string_view scope, int depth, EvalRun& run,
                           bool failure_detail);

const std::vector<MatchTokenRef>* refs_of(const MatchRule& rule) { return rule.tokens ? &*rule.tokens : nullptr; }

// A "token" written alone counts as a list of one in mode "all".
const std::string& refs_mode(const MatchRule& rule) {
  static const std::string kAll = "all";
  return rule.shape == Shape::token ? kAll : rule.mode;
}

TokenRefsOutcome eval_token_refs_at(const MatchRule& group, UsedTermSet* used, int depth, EvalRun& run) {
  const std::vector<MatchTokenRef>* refs = refs_of(group);
  if (!refs || depth > kMaxEvalDepth) return {};
  const std::string& mode = refs_mode(group);
  const bool all = group.shape == Shape::token || group.combine == MatchRule::Mode::all;
  bool flag = all;

  // Names this evaluation has not met yet; each is a step, so a huge list
  // cannot run long.
  for (const MatchTokenRef& ref : *refs) {
    if (run.has_met(ref.name)) continue;
    if (!run.take_step()) break;
    run.met.push_back(ref.name);
  }

  std::vector<std::string> hits;
  std::vector<std::string> misses;
  for (const MatchTokenRef& ref : *refs) {
    bool passed = false;
    std::string detail;
    std::string label = "token:" + ref.name;
    const MatchToken* token = ref.index ? &run.program.tokens[*ref.index] : nullptr;
    if (!run.has_met(ref.name) || !run.take_step()) {
      // Past the step budget: no hit, nothing evaluated.
    } else if (!token || !token->rule) {
      label += " -> unresolved";
    } else if (token->rule->shape == Shape::conditions) {
      GroupOutcome outcome = eval_group_at(*token->rule, used, ref.name, depth + 1, run, true);
      passed = outcome.passed;
      detail = std::move(outcome.detail);
    } else {
      UsedTerms terms = run.used_terms(used, ref.name);
      std::string written;
      if (auto hit = eval_leaf(token->rule->leaf.get(), run.input, terms, written)) {
        passed = true;
        detail = leaf_detail(*hit, std::move(written), run.input);
      }
    }
    if (!detail.empty()) label += " -> " + detail;
    (passed ? hits : misses).push_back(std::move(label));
    if (all) {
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

// What one condition of a group gave: enough to write its label later.
struct ConditionResult {
  const MatchRule* condition = nullptr;
  bool passed = false;
  std::optional<LeafHit> leaf;  // a leaf condition that hit
  std::string detail;           // a nested group's or token list's detail; what a leaf's operator wrote
};

// A condition's own detail (a leaf's written now).
std::string detail_of(ConditionResult& c, const MatchInput& input) {
  return c.leaf ? leaf_detail(*c.leaf, std::move(c.detail), input) : std::move(c.detail);
}

std::string condition_label(ConditionResult& c, const MatchInput& input) {
  switch (c.condition->shape) {
    case Shape::not_object:
      return {};
    case Shape::conditions:
      return "group(" + c.condition->mode + ")" + (c.detail.empty() ? std::string() : " -> " + c.detail);
    case Shape::tokens:
      return c.detail;
    case Shape::token:
      return c.detail.empty() ? "token:" + c.condition->tokens->front().name : c.detail;
    case Shape::op:
    case Shape::other:
      return c.condition->leaf_label + (c.passed ? " -> " + detail_of(c, input) : std::string());
  }
  return {};
}

// The results of one group's conditions, in place for the few a group
// usually has, so that evaluating a group allocates nothing for them.
class ConditionResults {
 public:
  // The new result; valid until the next add.
  ConditionResult& add(const MatchRule& condition) {
    ConditionResult& result = size_ < head_.size() ? head_[size_] : tail_.emplace_back();
    ++size_;
    result.condition = &condition;
    return result;
  }
  std::size_t size() const { return size_; }
  ConditionResult& operator[](std::size_t i) { return i < head_.size() ? head_[i] : tail_[i - head_.size()]; }

 private:
  std::array<ConditionResult, 4> head_;
  std::vector<ConditionResult> tail_;
  std::size_t size_ = 0;
};

// A group's conditions. The summary of labels is written only where the
// outcome shows it: always when the group passes, on a failure only when the
// caller asks for it (`failure_detail`). Without it, an "all" group that has
// already failed passes over the conditions that could not change a used-term
// set (every one, when no set is kept).
GroupOutcome eval_conditions(const MatchRule& group, UsedTermSet* used, std::string_view scope, int depth, EvalRun& run,
                             bool failure_detail) {
  const bool all = group.combine == MatchRule::Mode::all;
  const bool deny = group.combine == MatchRule::Mode::deny;
  // A "deny" group that passes lists every condition that missed.
  const bool child_failure_detail = failure_detail || deny;
  bool flag = all || deny;
  ConditionResults results;
  std::size_t passed_count = 0;
  std::size_t last_passed = 0;
  for (const MatchRule& condition : group.conditions) {
    if (all && !flag && !failure_detail && (condition.pure || !used)) continue;
    run.take_step();
    // What is left would not count: the whole evaluation misses.
    if (pass_spent()) break;
    ConditionResult& result = results.add(condition);
    switch (condition.shape) {
      case Shape::not_object:
        break;  // evaluated as a leaf: never hits and has no label
      case Shape::conditions: {
        GroupOutcome nested = eval_group_at(condition, used, scope, depth + 1, run, child_failure_detail);
        result.passed = nested.passed;
        result.detail = std::move(nested.detail);
        break;
      }
      case Shape::tokens:
      case Shape::token: {
        TokenRefsOutcome refs = eval_token_refs_at(condition, used, depth + 1, run);
        result.passed = refs.passed;
        result.detail = std::move(refs.detail);
        break;
      }
      case Shape::op:
      case Shape::other: {
        UsedTerms terms = run.used_terms(used, scope);
        result.leaf = eval_leaf(condition.leaf.get(), run.input, terms, result.detail);
        result.passed = result.leaf.has_value();
        break;
      }
    }
    if (result.passed) {
      ++passed_count;
      last_passed = results.size() - 1;
    }
    if (all) {
      flag = flag && result.passed;
    } else if (result.passed) {
      flag = !deny;
      break;
    }
  }
  GroupOutcome out;
  out.passed = flag;
  if (flag && passed_count == 1) {
    out.detail = detail_of(results[last_passed], run.input);
  } else if (flag || failure_detail) {
    std::vector<std::string> hits;
    std::vector<std::string> misses;
    for (std::size_t i = 0; i < results.size(); ++i)
      if (std::string label = condition_label(results[i], run.input); !label.empty())
        (results[i].passed ? hits : misses).push_back(std::move(label));
    out.detail = "mode=" + group.mode + " | hit=" + (hits.empty() ? std::string("none") : join_capped(hits, " && ")) +
                 " | miss=" + (misses.empty() ? std::string("none") : join_capped(misses, " && "));
    cap_detail(out.detail);
  }
  if (all) {
    out.level = flag ? 2 : (passed_count > 0 ? 1 : 0);
  } else {
    out.level = flag ? 2 : 0;
  }
  return out;
}

GroupOutcome eval_group_at(const MatchRule& group, UsedTermSet* used, std::string_view scope, int depth, EvalRun& run,
                           bool failure_detail) {
  if (depth > kMaxEvalDepth) return {};
  switch (group.shape) {
    case Shape::conditions:
      if (!group.conditions_array || group.deeper_than_evaluated) return {};
      return eval_conditions(group, used, scope, depth, run, failure_detail);
    case Shape::tokens:
    case Shape::token: {
      TokenRefsOutcome refs = eval_token_refs_at(group, used, depth + 1, run);
      return {std::move(refs.detail), refs.passed, refs.passed ? 2u : 0u};
    }
    case Shape::op: {
      UsedTerms terms = run.used_terms(used, scope);
      std::string written;
      if (auto hit = eval_leaf(group.leaf.get(), run.input, terms, written))
        return {leaf_detail(*hit, std::move(written), run.input), true, 2};
      return {};
    }
    case Shape::not_object:
    case Shape::other:
      return {};
  }
  return {};
}

SharedMatchProgram current_program() { return STATE.lock()->match_program; }

// A token list evaluated from the top: a miss where the pass budget ran out.
TokenRefsOutcome eval_token_refs_whole(const MatchProgram& program, const MatchRule& rule, const NodeTexts& texts,
                                       UsedTermSet* used) {
  if (pass_spent()) return {};
  const Evaluation timed;
  MatchInput input(texts);
  EvalRun run{program, input};
  TokenRefsOutcome outcome = eval_token_refs_at(rule, used, 0, run);
  if (pass_spent()) return {};
  return outcome;
}

}  // namespace

MatchBudget::MatchBudget(std::uint64_t steps, std::uint64_t ms)
    : max_steps_(steps), max_us_(ms * 1000), outer_(t_budget) {
  t_budget = this;
}

MatchBudget::~MatchBudget() {
  t_budget = outer_;
  if (!outer_) return;
  outer_->take(steps_);
  outer_->add_time(us_);
}

void MatchBudget::begin() {
  if (depth_++ == 0) since_ = platform::clock().monotonic_us();
}

void MatchBudget::end() {
  if (--depth_ == 0) add_time(platform::clock().monotonic_us() - since_);
}

bool MatchBudget::take(std::uint64_t steps) {
  // A clock read costs as much as a few hundred small steps.
  constexpr std::uint32_t kTakesPerTimeRead = 256;
  if (spent_) return false;
  if (steps > max_steps_ - steps_) {
    spent_ = true;
    return false;
  }
  steps_ += steps;
  if (++takes_ % kTakesPerTimeRead == 0) read_time();
  return !spent_;
}

void MatchBudget::read_time() {
  if (depth_ > 0 && us_ + (platform::clock().monotonic_us() - since_) >= max_us_) spent_ = true;
}

void MatchBudget::add_time(std::uint64_t us) {
  us_ += us;
  if (us_ >= max_us_) spent_ = true;
}

std::string MatchBudget::summary() const {
  return "steps=" + std::to_string(steps_) + "|max-steps=" + std::to_string(max_steps_) +
         "|ms=" + std::to_string(us_ / 1000) + "|max-ms=" + std::to_string(max_us_ / 1000);
}

MatchInput::MatchInput(const NodeTexts& texts) {
  static const std::string kEmpty;
  const auto at = [&](MatchField field) -> const std::string*& { return texts_[static_cast<std::size_t>(field)]; };
  at(MatchField::full) = &texts.full;
  at(MatchField::class_name) = &texts.class_name;
  at(MatchField::id) = &texts.id;
  at(MatchField::name) = &texts.name;
  at(MatchField::type) = &texts.type;
  at(MatchField::value) = &texts.value;
  at(MatchField::title) = &texts.title;
  at(MatchField::process) = &texts.process;
  at(MatchField::localized) = &texts.localized;
  at(MatchField::none) = &kEmpty;
}

const std::string& MatchInput::lowered(MatchField field) {
  const std::string& raw = text(field);
  if (field == MatchField::none) return raw;
  const auto i = static_cast<std::size_t>(field);
  const auto bit = static_cast<std::uint16_t>(1u << i);
  if (!(checked_ & bit)) {
    checked_ |= bit;
    if (is_lower_ascii(raw)) {
      unchanged_ |= bit;
    } else {
      lowered_[i] = lower(raw);
    }
  }
  return (unchanged_ & bit) ? raw : *lowered_[i];
}

std::optional<std::size_t> MatchInput::first_match(const std::shared_ptr<const MatchPattern>& pattern,
                                                   MatchField field) {
  std::size_t index = 0;
  for (; index < matches_.size(); ++index)
    if (matches_[index].pattern == pattern && matches_[index].field == field) break;
  if (index == matches_.size()) {
    const std::string& subject = text(field);
    std::optional<std::string> found;
    if (subject.empty()) {
      if (pattern->matches_empty) found.emplace();
    } else if (!pattern->off && !(is_ascii(subject) && pattern->regex.rules_out_ascii(lowered(field)))) {
      // A search the pass has no room for is not made, nor remembered.
      if (pass_spent()) return std::nullopt;
      const Regex& regex =
          pattern->for_lower_ascii && is_lower_ascii(subject) ? *pattern->for_lower_ascii : pattern->regex;
      bool timed_out = false;
      if (auto groups = regex.captures(subject, &timed_out, kMaxPatternText);
          groups && !groups->empty() && (*groups)[0])
        found = std::move(*(*groups)[0]);
      if (t_budget) t_budget->read_time();
      if (timed_out && !pattern->off.exchange(true))
        app_log("RulesDocument|pattern-turned-off|pattern=" + log_field(pattern->regex.pattern().substr(0, 60)) +
                    "|text-bytes=" + std::to_string(subject.size()),
                "ERROR");
    }
    // Elements meet a handful of patterns each: room for them at the first.
    if (matches_.empty()) matches_.reserve(16);
    matches_.push_back(Match{pattern, field, std::move(found)});
  }
  if (!matches_[index].found) return std::nullopt;
  return index;
}

const std::string& MatchInput::match_text(std::size_t index) const { return *matches_[index].found; }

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

GroupOutcome eval_condition_group(const MatchRuleRef& group, MatchInput& input, UsedTermSet* used,
                                  std::string_view scope) {
  if (!group || pass_spent()) return {};
  const Evaluation timed;
  EvalRun run{*group.program, input};
  GroupOutcome outcome = eval_group_at(*group.rule, used, scope, 0, run, true);
  if (pass_spent()) return {};
  return outcome;
}

std::optional<std::string> match_rule_hit(const MatchRuleRef& rule, MatchInput& input, UsedTermSet* used,
                                          std::string_view scope) {
  if (!rule || pass_spent()) return std::nullopt;
  const Evaluation timed;
  EvalRun run{*rule.program, input};
  GroupOutcome outcome = eval_group_at(*rule.rule, used, scope, 0, run, false);
  if (!outcome.passed || pass_spent()) return std::nullopt;
  return std::move(outcome.detail);
}

GroupOutcome eval_condition_group(const Json& group, const NodeTexts& texts, UsedTermSet* used,
                                  std::string_view scope) {
  const SharedMatchProgram program = current_program();
  const MatchRule rule = compile_match_rule(*program, group);
  MatchInput input(texts);
  return eval_condition_group(MatchRuleRef{program, &rule}, input, used, scope);
}

TokenRefsOutcome eval_token_refs(const Json& group, const NodeTexts& texts, UsedTermSet* used) {
  const Json* tokens = json_member(group, "tokens");
  if (!tokens) return {};
  const SharedMatchProgram program = current_program();
  // Only the references and the mode count, whatever else the group holds.
  MatchRule rule;
  rule.shape = Shape::tokens;
  const std::string* mode = json_text_member(group, "mode");
  rule.mode = lower(mode ? *mode : std::string("all"));
  rule.combine = match_mode(rule.mode);
  rule.tokens = token_refs(*program, *tokens);
  return eval_token_refs_whole(*program, rule, texts, used);
}

TokenRefsOutcome eval_token(std::string_view token_name, const NodeTexts& texts, UsedTermSet* used) {
  const SharedMatchProgram program = current_program();
  MatchRule rule;
  rule.shape = Shape::tokens;
  rule.mode = "any";
  rule.combine = MatchRule::Mode::any;
  rule.tokens.emplace(1, token_ref(*program, token_name));
  return eval_token_refs_whole(*program, rule, texts, used);
}

std::optional<std::string> eval_leaf_condition(const Json& leaf, const NodeTexts& texts, UsedTermSet* used,
                                               std::string_view scope) {
  const SharedMatchProgram program = current_program();
  const MatchRule rule = compile_match_rule(*program, leaf);
  const Evaluation timed;
  MatchInput input(texts);
  UsedTerms terms(used, scope, input.key_buffer());
  std::string written;
  std::optional<LeafHit> hit = eval_leaf(rule.leaf.get(), input, terms, written);
  if (!hit || pass_spent()) return std::nullopt;
  return leaf_detail(*hit, std::move(written), input);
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
  return eval_token(token_name, element_texts(element, "", ""), nullptr);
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
  const SharedMatchProgram program = current_program();
  texts.value.clear();  // the element's value is not offered to these rules
  MatchInput input(texts);
  const MatchPassMetaRule* chosen = nullptr;
  std::int64_t best = std::numeric_limits<std::int32_t>::max();
  for (const MatchPassMetaRule& rule : program->pass_meta_rules) {
    if (rule.priority < best && match_rule_hit(MatchRuleRef{program, &rule.match}, input, nullptr, "")) {
      best = rule.priority;
      chosen = &rule;
    }
  }
  // Rules are known by name: one without a name chooses nothing, and the
  // first rule of the chosen name gives the profile.
  if (!chosen || chosen->name.empty()) return;
  for (const MatchPassMetaRule& rule : program->pass_meta_rules) {
    if (rule.name != chosen->name) continue;
    context.control_profile_meta = rule.pass_meta;
    // The key lets hit finalisation name the seek profile of this rule.
    const std::string* key = json_text_member(rule.pass_meta, "controlProfileKey");
    context.selected_control_key = key ? *key : std::string();
    break;
  }
}

}  // namespace kv
