// The rule-object language of the rules document: condition groups, leaf
// conditions, named-token references and keyword lists, evaluated on the eight
// texts of one element. Also the control-profile choice and the parsing of a
// gate leaf out of a hit detail.
//
// Threads: any; evaluation runs on the caller's thread. Every entry point except
// find_first_hints and parse_gate_leaf_hit takes STATE for short reads, so none
// may be called while holding it. Evaluation never fails and logs nothing: a
// malformed rule simply does not hit.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/json.h"
#include "config/detect_context.h"
#include "config/match_rules.h"
#include "platform/uia_types.h"

namespace kv {

// The texts of one element, in this order. Callers build `full` with
// element_full_text from class, id, name and type.
struct NodeTexts {
  std::string full;
  std::string class_name;
  std::string id;
  std::string name;
  std::string type;
  std::string value;
  std::string title;
  std::string process;
  std::string localized;  // the localized control type: "video" for Chromium's <video>
};

// "class | id | name | type".
std::string element_full_text(std::string_view class_name, std::string_view id, std::string_view name,
                              std::string_view type);

// The texts, `full` built from the four before the value.
NodeTexts make_node_texts(std::string_view class_name, std::string_view id, std::string_view name,
                          std::string_view type, std::string_view value, std::string_view title,
                          std::string_view process, std::string_view localized = {});

// Texts of an element from node_properties (value included), with the given title and process.
NodeTexts element_texts(const UiaElement& element, std::string_view title, std::string_view process);
NodeTexts node_texts_from(const NodeProperties& properties, std::string_view title, std::string_view process);

struct GroupOutcome {
  std::string detail;
  bool passed = false;
  std::uint32_t level = 0;  // 0 nothing hit, 1 part of an "all" group hit, 2 passed
};

struct TokenRefsOutcome {
  bool passed = false;
  std::string detail;
};

// The texts of one element ready for many rules: each text is lower-cased at
// most once, however many leaves read it. Refers to the texts it was made from.
class MatchInput {
 public:
  explicit MatchInput(const NodeTexts& texts);
  MatchInput(const MatchInput&) = delete;
  MatchInput& operator=(const MatchInput&) = delete;

  const std::string& text(MatchField field) const { return *texts_[static_cast<std::size_t>(field)]; }
  const std::string& lowered(MatchField field);
  // Whether the pattern matches the text (case kept): the index of its first
  // match, remembered, since rules test the same few patterns on the same text
  // again and again; none when it does not match.
  std::optional<std::size_t> first_match(const std::shared_ptr<const MatchPattern>& pattern, MatchField field);
  const std::string& match_text(std::size_t index) const;
  // A buffer that evaluations on this input reuse for the keys of used terms.
  std::string& key_buffer() { return key_buffer_; }

 private:
  struct Match {
    std::shared_ptr<const MatchPattern> pattern;  // held, so that its address is not reused
    MatchField field;
    std::optional<std::string> found;
  };
  std::vector<Match> matches_;
  std::string key_buffer_;
  static constexpr std::size_t kFields = static_cast<std::size_t>(MatchField::none);
  std::array<const std::string*, kFields + 1> texts_;  // by field; "none" selects an empty text
  std::array<std::optional<std::string>, kFields> lowered_;
  std::uint16_t checked_ = 0;    // a bit per field whose text was looked at
  std::uint16_t unchanged_ = 0;  // a bit per field whose text is its own lower-cased form
};

// What the rules may spend on one pass over a page, across every element and
// rule it evaluates: steps of the evaluator (a condition, a reference, a
// leaf's fields times its operands, as the document's cost counts them) and
// time spent evaluating. The document's cost bound holds the rules of one
// element; this holds a pass, however many elements it meets, however much a
// step costs (a label of a reference that names thousands) and however a
// pattern backtracks (the engine's time limit bounds one search, not their
// number). The time is read from the clock seam every few hundred steps and
// after each search, so a pass ends at most a search past it.
//
// Threads: in force on the thread that makes it until it is destroyed; one
// made meanwhile stands in for it and then counts what it spent toward it.
// Checking it costs a load. Once spent, every evaluation on that thread
// misses without looking, and the one under way misses as a whole: no hit is
// made of half an evaluation. What the unfinished work means is the owner's
// to decide.
class MatchBudget {
 public:
  // The built-in rules take at most 15,000 steps on the recorded pages,
  // 200,000 on a page of 2,000 sliders named for seeking, and a few
  // milliseconds on a page of thousands of elements.
  static constexpr std::uint64_t kPassSteps = 500000;
  static constexpr std::uint64_t kPassMs = 50;

  explicit MatchBudget(std::uint64_t steps = kPassSteps, std::uint64_t ms = kPassMs);
  ~MatchBudget();
  MatchBudget(const MatchBudget&) = delete;
  MatchBudget& operator=(const MatchBudget&) = delete;

  bool spent() const { return spent_; }
  std::uint64_t steps() const { return steps_; }
  // What was spent and what may be, as fields of a log line.
  std::string summary() const;

  // The evaluator's. An evaluation from the top begins and ends (the time
  // between counts; one nested in it counts once); steps are taken, false
  // once the budget is spent (steps that would spend it are not taken); the
  // time is read now, as after a search.
  void begin();
  void end();
  bool take(std::uint64_t steps);
  void read_time();

 private:
  void add_time(std::uint64_t us);

  const std::uint64_t max_steps_;
  const std::uint64_t max_us_;
  std::uint64_t steps_ = 0;
  std::uint64_t us_ = 0;     // of the evaluations that ended
  std::uint64_t since_ = 0;  // when the evaluation under way began
  int depth_ = 0;
  std::uint32_t takes_ = 0;
  bool spent_ = false;
  MatchBudget* const outer_;
};

// Rule objects given as JSON are compiled against the applied document's
// tables first (see config/match_rules.h); the tables' own rules come compiled.
GroupOutcome eval_condition_group(const Json& group, const NodeTexts& texts, UsedTermSet* used, std::string_view scope);
GroupOutcome eval_condition_group(const MatchRuleRef& group, MatchInput& input, UsedTermSet* used,
                                  std::string_view scope);
std::optional<std::string> eval_leaf_condition(const Json& leaf, const NodeTexts& texts, UsedTermSet* used,
                                               std::string_view scope);
// Whether a compiled group passes, and its detail when it does: the same
// answer and the same used terms as eval_condition_group, without writing the
// details a failure would have shown.
std::optional<std::string> match_rule_hit(const MatchRuleRef& group, MatchInput& input, UsedTermSet* used,
                                          std::string_view scope);

// A group holding "tokens" (and an optional "mode"); each token is evaluated
// with its own name as used-term scope.
TokenRefsOutcome eval_token_refs(const Json& group, const NodeTexts& texts, UsedTermSet* used);
// The same for one token named alone, in mode "any".
TokenRefsOutcome eval_token(std::string_view token_name, const NodeTexts& texts, UsedTermSet* used);

// Whether the text belongs to the keyword list of that name (case ignored).
bool keyword_list_matches(std::string_view text, std::string_view list_name);

GroupOutcome element_matches_group(const UiaElement& element, const Json& group, std::string_view title,
                                   std::string_view process, UsedTermSet* used, std::string_view scope);
TokenRefsOutcome element_matches_token_list(const UiaElement& element, std::string_view token_name);

// Hints for a native element search, taken from simple conditions.
struct FindFirstHints {
  std::optional<std::string> name;
  std::optional<std::string> id;
  std::optional<std::string> class_name;
  bool class_contains = false;
};
FindFirstHints find_first_hints(const Json& conditions);

// The field, key and term of the leaf behind a gate hit; all empty when none.
GateLeafRef parse_gate_leaf_hit(std::string_view detail);

// Stores the passMeta of the matching pass-meta rule with the lowest priority
// in the context (control_profile_meta), and its controlProfileKey in
// selected_control_key. No matching rule leaves the context unchanged.
void select_control_profile(DetectContext& context, const UiaElement& element, std::string_view title,
                            std::string_view process);
// The same on texts already read from the element (with its title and process).
void select_control_profile(DetectContext& context, NodeTexts texts);

}  // namespace kv
