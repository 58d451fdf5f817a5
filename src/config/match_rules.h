// The rule objects of the match language compiled for evaluation: operators,
// fields and operands resolved, terms lower-cased, keyword lists and patterns
// of the document looked up, token references bound to the document's
// MatchTokens. What a rule looks up depends only on the document, so the
// tokens, the pass-meta rules and the block rule are compiled once when a
// document is applied; a rule object from anywhere else is compiled against
// the same tables when it is evaluated. Immutable once built: readers take the
// shared tables under STATE and evaluate after releasing it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/compiled_regex.h"
#include "base/json.h"

namespace kv {

struct AppState;

// The text of an element that a leaf's field name selects.
enum class MatchField : std::uint8_t { full, class_name, id, name, type, value, title, process, localized, none };

// The field table: a field name, lower-cased, to the text it selects.
MatchField match_field(std::string_view lowered_field_name);

enum class MatchOp : std::uint8_t {
  never,  // no operator, an unknown one, or operands that can never hit
  equals,
  contains,
  equals_any,
  contains_all,
  contains_any,
  all_from_any_pair,
  regex,
  regex_any,
};

// A term as the rule lists it, and lower-cased for the comparison.
struct MatchTerm {
  std::string written;
  std::string lower;
};

struct MatchTermList {
  std::vector<MatchTerm> terms;
  std::string label;  // the keywordsKey name, or "values"
};

// AND-groups of containsAny and the pairs of containsAllFromAnyPair: each
// term as stored (lower-cased once) and lower-cased again for the comparison.
using MatchTermGroups = std::vector<std::vector<MatchTerm>>;

struct MatchPattern {
  explicit MatchPattern(Regex compiled) : regex(std::move(compiled)) {}

  Regex regex;
  // The same pattern matched with case, for a text of lower-case ASCII only:
  // there it finds what the case-insensitive pattern finds, without folding
  // every character. None when the pattern could tell the difference.
  std::optional<Regex> for_lower_ascii;
  // Whether it matches an empty text (with an empty match): many elements
  // leave a field empty, and the answer never changes.
  bool matches_empty = false;
  // Set once a search ran out of time: it reads at most kMaxPatternText of a
  // text, where a sound pattern never does, so it backtracks without end and
  // would spend its time limit on every element of every pass. It never hits
  // again.
  mutable std::atomic<bool> off{false};
};

// Patterns of a document: one longer than this is left out (never hits), and
// a document compiles at most kMaxDocumentPatterns distinct ones, so that
// what the rules ask of the engine, and a pattern that must be turned off
// after its first time-out, stay bounded. The built-in ones are at most 600
// bytes, 40 in all.
inline constexpr std::size_t kMaxPatternBytes = 4096;
inline constexpr std::size_t kMaxDocumentPatterns = 128;
// A pattern looks for its match in the first this many characters (UTF-16
// units) of a text: a text field's value of a megabyte takes even a sound
// pattern past its time limit, and a page must not be able to turn patterns
// off. No longer, a sound pattern never runs out of time.
inline constexpr std::size_t kMaxPatternText = 4096;

struct MatchLeaf {
  struct Field {
    std::string written;  // as in the rule; details name it so
    MatchField text = MatchField::none;
    bool bookkeeping = true;  // false for a field written exactly "type"
  };
  MatchOp op = MatchOp::never;
  std::vector<Field> fields;
  // equals, and contains with a text: the value lower-cased.
  std::string value;
  // contains with an array: its text items that are not empty once lower-cased.
  std::optional<std::vector<MatchTerm>> items;
  std::shared_ptr<const MatchTermList> list;      // equalsAny, containsAll, containsAny
  std::shared_ptr<const MatchTermGroups> groups;  // containsAny groups, or the pairs
  std::string list_name;                          // the pairs' keywordsKey, the regex's regexKey
  std::vector<std::shared_ptr<const MatchPattern>> patterns;
  // What evaluating it costs (see match_rule_cost): its fields times its operands.
  std::uint64_t cost = 1;
};

struct MatchRule;

// A token name in a reference, bound to its entry of the document's table.
struct MatchTokenRef {
  std::string name;
  std::optional<std::size_t> index;  // none: not a token of the document
};

// One JSON value of a rule, compiled. Which of its parts is used depends on
// where it stands (a group, a condition of a group, a token's rule), as the
// evaluator dispatches on the object's members.
struct MatchRule {
  enum class Shape : std::uint8_t {
    not_object,
    conditions,  // has "conditions"
    tokens,      // else has "tokens"
    token,       // else has "token" as a text
    op,          // else has "op"
    other,       // an object with none of them
  };
  // How a group's conditions combine: every one hits, none hits, or (any
  // other mode) one hits.
  enum class Mode : std::uint8_t { all, deny, any };
  Shape shape = Shape::not_object;
  std::string mode;                    // "mode" lower-cased, "all" when absent; details show it
  Mode combine = Mode::all;            // what the mode means
  bool conditions_array = false;       // conditions: whether "conditions" is an array
  bool deeper_than_evaluated = false;  // nested too deep to be evaluated; children left out
  std::vector<MatchRule> conditions;
  // tokens: the text items of "tokens" (absent unless it is a non-empty
  // array); token: the one name.
  std::optional<std::vector<MatchTokenRef>> tokens;
  // The leaf, when "op" is a text: evaluated where the rule stands as a leaf.
  std::unique_ptr<const MatchLeaf> leaf;
  // The label of a leaf condition in a group's summary: fields, operator, operand.
  std::string leaf_label;
  // Evaluating it as a condition never adds to a used-term set, so it may be
  // passed over where only its result could matter and that is already known.
  bool pure = true;
};

// A MatchTokens entry: its name and the rule it stands for (none when the
// entry gives none, see resolve_match_token).
struct MatchToken {
  std::string name;
  std::optional<MatchRule> rule;
  bool rule_is_match = false;  // the rule is the entry's "match" member, which scoring evaluates
};

struct MatchPassMetaRule {
  std::string name;
  MatchRule match;
  Json pass_meta;
  std::int64_t priority = 100;
};

// What a document compiles to.
struct MatchProgram {
  std::vector<MatchToken> tokens;  // in document order
  std::map<std::string, std::size_t, std::less<>> token_index;
  // Keyword lists by exact name: the text items, the AND-groups and the pairs.
  std::map<std::string, std::shared_ptr<const MatchTermList>, std::less<>> keyword_terms;
  std::map<std::string, std::shared_ptr<const MatchTermGroups>, std::less<>> keyword_groups;
  std::map<std::string, std::shared_ptr<const MatchTermGroups>, std::less<>> keyword_pairs;
  // Regex section texts by name, and the patterns compiled so far by their full text.
  std::map<std::string, std::string, std::less<>> regex_texts;
  std::map<std::string, std::shared_ptr<const MatchPattern>, std::less<>> patterns;
  std::vector<MatchPassMetaRule> pass_meta_rules;  // as state.pass_meta_rules
  struct BlockRule {
    Json source;
    MatchRule rule;
  };
  std::optional<BlockRule> detect_block_rule;  // as state.detect_block_rule
  struct DirectPass {
    std::string name;
    const MatchRule* match = nullptr;  // the token's compiled "match"
  };
  std::vector<DirectPass> direct_pass_tokens;  // as state.direct_pass_tokens
};

using SharedMatchProgram = std::shared_ptr<const MatchProgram>;

// The meaning of a lower-cased "mode".
MatchRule::Mode match_mode(std::string_view lowered_mode);

// A compiled rule with the program whose tokens its references name.
struct MatchRuleRef {
  SharedMatchProgram program;
  const MatchRule* rule = nullptr;
  explicit operator bool() const { return rule != nullptr; }
};

// A token name bound to the program's table.
MatchTokenRef token_ref(const MatchProgram& program, std::string_view name);
// The text items of a "tokens" value bound alike; none unless it is a non-empty array.
std::optional<std::vector<MatchTokenRef>> token_refs(const MatchProgram& program, const Json& tokens);

// A pass evaluates its rules on every element it meets: a rule holding more
// JSON values than this (objects, arrays and every item in them) compiles to
// a rule that never hits, and the document's own are logged as left out when
// it is applied. The built-in rules hold at most 56.
inline constexpr std::size_t kMaxMatchRuleValues = 2048;
// Whether the rule holds more than kMaxMatchRuleValues values; counts no further.
bool match_rule_too_wide(const Json& rule);

// Every element a pass meets is tried against the document's tokens, its
// pass-meta rules and its block rule, and a token's references are evaluated
// anew wherever they stand. Their cost (match_rule_cost) together stays at
// most this: those past it, in document order, compile to rules that never
// hit, each logged as left out when the document is applied. The built-in
// rules cost about a tenth of it.
inline constexpr std::uint64_t kMaxDocumentRuleCost = 32768;

// What evaluating a compiled rule on one element may cost, counted the way
// the evaluator walks it: a step per condition and reference, and per leaf
// its fields times its terms and patterns, references followed to the depth
// limit. Saturates far above any bound.
std::uint64_t match_rule_cost(const MatchProgram& program, const MatchRule& rule);

// Compiles one rule value against a program's tables. Patterns the program
// does not hold are compiled here.
MatchRule compile_match_rule(const MatchProgram& program, const Json& rule);

// Replaces state.match_program from the document and the tables already
// compiled from it (keyword index, pass-meta rules, block rule). The caller holds STATE.
void compile_match_program(AppState& state);

}  // namespace kv
