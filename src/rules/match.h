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

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/json.h"
#include "config/detect_context.h"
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

struct LeafValueList {
  std::vector<std::string> terms;
  std::string label;  // the keywordsKey name, or "values"
};

struct TokenRefsOutcome {
  bool passed = false;
  std::string detail;
};

GroupOutcome eval_condition_group(const Json& group, const NodeTexts& texts, UsedTermSet* used, std::string_view scope);
std::optional<std::string> eval_leaf_condition(const Json& leaf, const NodeTexts& texts, UsedTermSet* used,
                                               std::string_view scope);
std::optional<LeafValueList> leaf_value_list(const Json& leaf);
std::vector<std::vector<std::string>> group_terms_from_values(const Json& values);
std::vector<std::vector<std::string>> pair_terms_from_list(const Json& list);

// A group holding "tokens" (and an optional "mode"); each token is evaluated
// with its own name as used-term scope.
TokenRefsOutcome eval_token_refs(const Json& group, const NodeTexts& texts, UsedTermSet* used);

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
