// Rules and small operations that the web probe and its stages share: the site
// overrides test, the named rule sets and token lists of Keywords, the reset
// of a context's probe fields, the one-shot climb depth and the FindAll title
// test. Thread: the caller's (the UI Automation worker for detection, the main
// thread for the replay).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "config/detect_context.h"
#include "rules/match.h"

namespace kv {

struct AppState;

// Clears the fields a probe fills; keeps the set-up, the minimum hit score, the
// control profile, the counted elements and what the gate walk recorded.
void reset_probe_caches(DetectContext& ctx);

// How many parent levels the one-shot root search may climb: the first site
// override with oneShotParentLevels that holds, else WebProbe.OneShotParentLevels.
// Takes STATE itself.
std::int32_t has_parent_gate(const DetectContext& ctx);

// The items of Keywords.<name> as texts (a non-text item is the empty text);
// empty when unknown. The caller holds STATE.
std::vector<std::string> rule_set_by_name(const AppState& state, std::string_view name);

// A copy of the compiled list Keywords.<name>; empty when unknown. The caller holds STATE.
std::vector<Json> token_list_by_name(const AppState& state, std::string_view name);

// Whether FindAll may run under a window of that title (WebProbe.FindAllTitleKeywords;
// none listed means any title). Takes STATE itself; works on a recorded title as well.
bool title_matches_findall_keywords(std::string_view title);

// The control types the one-shot FindAll scores, in the order it scores them:
// WebProbe.FindAllDescendantTypes trimmed and lower-cased, a repeat of the
// type before merged; slider, button and group when none is listed. A type
// listed again further on finds nothing new. An entry may join several types
// with "|" ("group|text"): one FindAll fetches them all, scored in document
// order. Takes STATE itself.
std::vector<std::string> findall_type_order();
// The types of one entry of findall_type_order, in its order.
std::vector<std::string> findall_entry_types(std::string_view entry);

// Where the detect-block rule holds on an element or a level above it, as far
// as the gate looks (GateScore.FallbackParentLevels): a slider under the
// pointer there is no seek slider, and the region is never a video. `level(n)`
// gives the texts of the n-th level up (0 the element itself), none above the
// top; it is asked in order and only as far as needed. The detail names the
// rule's matching part, as the gate's own block does. Takes STATE itself.
struct RegionBlock {
  std::int32_t level = 0;
  std::string detail;
};
std::optional<RegionBlock> blocked_region(const std::function<std::optional<NodeProperties>(std::int64_t)>& level,
                                          std::string_view title, std::string_view process);

// Evaluates rule groups of site overrides and FindFirst rules on one element
// and, failing that, on the levels the gate walk recorded. Texts are read once,
// on first use; the element's texts carry its value, the levels' do not.
class ElementRuleTexts {
 public:
  ElementRuleTexts(const UiaElement& element, const std::vector<NodeProperties>& levels, std::string_view title,
                   std::string_view process)
      : element_(element), levels_(levels), title_(title), process_(process) {}

  bool holds_on_element(const Json& match);
  bool holds_on_levels(const Json& match);
  bool holds(const Json& match) { return holds_on_element(match) || holds_on_levels(match); }

 private:
  const UiaElement& element_;
  const std::vector<NodeProperties>& levels_;
  std::string title_;
  std::string process_;
  std::optional<NodeTexts> element_texts_;
  std::optional<std::vector<NodeTexts>> level_texts_;
};

}  // namespace kv
