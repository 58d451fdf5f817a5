// The one-shot probe: below a root ancestor of the element under the pointer,
// one native FindFirst for the seek slider per level (FindFirst phase), then one
// FindAll of the slider, button and group descendants scored until the video
// score reaches the threshold (FindAll phase).
// Thread: the detection thread; call without STATE held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "config/detect_context.h"

namespace kv {

struct FindFirstCondition;

// What the FindFirst search looks for: a rule's texts where it gives them, else
// a slider by any name. The replay searches a recorded tree with the same spec.
struct FindFirstSpec {
  std::string name;
  std::string type = "Slider";
  std::string class_name;
  std::vector<Json> conditions;
  std::vector<std::string> exclude_fields;
  std::string exclude_value;
};
FindFirstSpec find_first_spec_of(const FindFirstCondition& rule);

struct OneShotResult {
  UiaElement element;  // the hit element; none on a miss
  bool hit = false;
};

// A level above the probed element: "p{}" with its ancestor level, and the element.
struct OneShotLevel {
  std::string name;
  UiaElement element;
};

OneShotResult oneshot_probe(const UiaElement& root, DetectContext& context, std::string_view title,
                            std::string_view process, std::string_view root_level_name);

// Whether the element may serve as the one-shot root: its control type is one
// of the root types, or an exception of WebProbe.OneShotRootTypeExceptions
// matches its type and name.
bool is_oneshot_root_type_exception(const UiaElement& element, const std::vector<std::string>& root_types);

// Found elements the FindAll phase looks at per root, sliders first, then
// buttons, then groups (as WebProbe.FindAllDescendantTypes orders them). A
// player has a few dozen; the offline replay scores as many.
inline constexpr std::size_t kFindAllScoreBudget = 400;
// Elements the FindAll phase looks at in all its roots when the pointer is
// beside a player: on no picture, with no seek slider found under it or by
// the FindFirst. A player the pointer is on there has a few controls (the
// recorded pages' at most 27); a root holding more than are left is a page
// section, a column or a list of comments, and ends the search.
inline constexpr std::size_t kBesidePlayerLookBudget = 40;
// A page section found so is remembered by its runtime id for this long: the
// passes of a pointer moving over the page beside a player end their search
// there without fetching it again, and one that changed is fetched again
// within a second, as a resting miss measures the boxes around the pointer.
inline constexpr std::uint32_t kPageSectionMemoryMs = 1000;

// Forgets the page sections found (tests, and the detection state's reset).
void forget_page_sections();

OneShotResult oneshot_findall_phase(DetectContext& context, const UiaElement& start_root,
                                    std::string_view root_level_name, std::int32_t source_level,
                                    std::int32_t fallback_depth, const std::optional<OneShotLevel>& find_first_level,
                                    std::uint32_t clock_start, std::string_view title, std::string_view process);

// The parent as the next level, while the level is below the fallback depth
// (and, with WebProbe.OneShotGateCheck, only when the gate accepts the parent).
// In a page (`in_page`: the pointer's chain passes a document) it never is the
// browser's own window.
std::optional<OneShotLevel> oneshot_parent_fallback(std::string_view level_name, const UiaElement& level_element,
                                                    std::int32_t fallback_depth, bool in_page);

// Whether the gate's levels (the pointer's chain) pass a page's document.
bool chain_in_page(const DetectContext& context);

// "p{}" with the level; parse_level_spec reads the number back: 0 for anything
// that is not p and a signed 32-bit decimal.
std::string level_name(std::int32_t level);
std::int32_t parse_level_spec(std::string_view level_name);

// The gate accepts the element on its own, in a scratch context.
bool score_node_scratch(const UiaElement& element);

}  // namespace kv
