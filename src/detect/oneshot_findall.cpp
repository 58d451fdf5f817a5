// The one-shot probe's FindAll phase and the parent fallback both phases use.
#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "config/config.h"
#include "config/debug.h"
#include "config/state.h"
#include "detect/oneshot.h"
#include "detect/oneshot_internal.h"
#include "detect/recent.h"
#include "detect/sliders.h"
#include "detect/webprobe_rules.h"
#include "platform/clock.h"
#include "rules/score.h"
#include "uia/uia.h"

namespace kv {

using namespace oneshot_detail;

namespace {

void perf_ck(const std::string& text) {
  if (perf_enabled()) perf_log("webprobe.ck", 0, text);
}

std::string types_text(const std::vector<std::string>& types) {
  std::string out = "[";
  for (std::size_t i = 0; i < types.size(); ++i) out += (i ? ", \"" : "\"") + log_field(types[i]) + "\"";
  return out + "]";
}

// One condition per entry of the list, in its order (an entry of several
// types finds any of them); an entry whose condition cannot be built is passed over.
std::vector<UiaCondition> type_conditions(const std::vector<std::string>& types) {
  ConditionMaker make(uia_automation());
  std::vector<UiaCondition> conditions;
  for (auto type = types.begin(); type != types.end(); ++type) {
    if (std::find(types.begin(), type, *type) != type) continue;  // a type listed again finds nothing new
    std::vector<UiaCondition> each;
    for (const std::string& member : findall_entry_types(*type))
      each.push_back(UiaCondition::property(platform::prop::kControlType, control_type_id_from_name(member)));
    if (each.empty()) continue;
    UiaCondition one =
        each.size() == 1 ? std::move(each.front()) : UiaCondition::combine(UiaCondition::Kind::any_of, std::move(each));
    if (make.makeable(one)) conditions.push_back(std::move(one));
  }
  return conditions;
}

const UiaElement& scored_or(const DetectContext& context, const UiaElement& element) {
  return context.scored_element ? context.scored_element : element;
}

// The page sections found lately beside a player, by runtime id.
// A pointer moving over a page meets a few: its comments, a column or two.
constexpr std::size_t kPageSectionsKept = 8;

RecentByKey<bool>& page_sections() {
  static RecentByKey<bool> sections(kPageSectionMemoryMs, kPageSectionsKept);
  return sections;
}

// The page's document: above it lie the browser's own controls, below it
// every player, list and menu of the page.
bool is_page_document(const UiaElement& element) {
  static const std::int32_t kDocument = control_type_id_from_name("document");
  return node_properties(element).control_type_id == kDocument;
}

// A window on the desktop itself (whose parent is the root, which has none):
// the browser's frame. A page's own element may also say window (an ARIA
// application through the MSAA proxy), nested in the page.
bool is_top_window(const UiaElement& element) {
  static const std::int32_t kWindow = control_type_id_from_name("window");
  if (node_properties(element).control_type_id != kWindow) return false;
  const UiaElement desktop = parent(element);
  return desktop && !parent(desktop);
}

}  // namespace

std::string level_name(std::int32_t level) {
  std::string name = "p";
  name += std::to_string(level);
  return name;
}

std::int32_t parse_level_spec(std::string_view name) {
  if (name.empty() || name.front() != 'p') return 0;
  std::string_view rest = name.substr(1);
  // from_chars takes no plus sign; a lone sign or a sign before a sign is not a number.
  if (!rest.empty() && rest.front() == '+') {
    rest.remove_prefix(1);
    if (!rest.empty() && rest.front() == '-') return 0;
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc() || end != rest.data() + rest.size()) return 0;
  return value;
}

bool score_node_scratch(const UiaElement& element) {
  DetectContext scratch;
  reset_probe_caches(scratch);
  const GateResult gate = gate_check(scratch, element, "", "");
  return gate.passed && gate_passed(scratch);
}

bool chain_in_page(const DetectContext& context) {
  static const std::int32_t kDocument = control_type_id_from_name("document");
  return std::any_of(context.gate_levels.begin(), context.gate_levels.end(),
                     [](const NodeProperties& level) { return level.control_type_id == kDocument; });
}

std::optional<OneShotLevel> oneshot_parent_fallback(std::string_view name, const UiaElement& level_element,
                                                    std::int32_t fallback_depth, bool in_page) {
  const std::int32_t n = parse_level_spec(name);
  if (n >= fallback_depth) return std::nullopt;
  // Above the page's document lie the browser's own controls and, at the top,
  // every other program's: a search from there looks at the whole desktop and
  // can find another program's slider.
  if (is_page_document(level_element)) return std::nullopt;
  UiaElement up = parent(level_element);
  if (!up) return std::nullopt;
  // A root the gate put above the document (a browser's classless content
  // boxes) climbs no further than them: the browser's window holds its
  // toolbars, whose picture-in-picture button is no player's. A desktop
  // player's window is its player.
  if (in_page && is_top_window(up)) return std::nullopt;
  bool gate_check_parent = false;
  {
    auto state = STATE.lock();
    gate_check_parent = config_get_bool(*state, {"WebProbe", "OneShotGateCheck"}, false);
  }
  if (gate_check_parent && !score_node_scratch(up)) return std::nullopt;
  return OneShotLevel{level_name(n + 1), std::move(up)};
}

OneShotResult oneshot_findall_phase(DetectContext& context, const UiaElement& start_root,
                                    std::string_view /*root_level_name: the start root is named by its own level*/,
                                    std::int32_t source_level, std::int32_t fallback_depth,
                                    const std::optional<OneShotLevel>& find_first_level, std::uint32_t clock_start,
                                    std::string_view title, std::string_view process) {
  // The search starts at the player the probe stands on (the FindFirst's
  // level, else the start root at the gate's level) and widens one parent at
  // a time while nothing reaches the threshold: what a FindAll fetches grows
  // with the player around the pointer, not with the page.
  std::vector<OneShotLevel> roots{find_first_level ? *find_first_level
                                                   : OneShotLevel{level_name(source_level), start_root}};
  if (DEBUG_LOGGING)
    oneshot_log(std::string("oneshot.phaseB|findfirst_succeeded=") + (find_first_level ? "true" : "false") +
                "|findall_roots=" + std::to_string(roots.size()));

  // Beside a player the search looks for one the pointer is on, within
  // kBesidePlayerLookBudget elements in all.
  const bool beside_player = !find_first_level && !context.picture.rect && !context.seek_slider;
  std::size_t beside_left = kBesidePlayerLookBudget;
  const bool in_page = chain_in_page(context);

  UiaElement hit;
  bool reached = false;
  for (std::size_t i = 0; i < roots.size() && !reached; ++i) {
    const OneShotLevel root = roots[i];
    const std::vector<std::string> types = findall_type_order();
    // One FindAll per type, sliders and buttons first as the list orders
    // them: a player's controls are scored before the groups of the page,
    // and a menu of buttons before the player cannot push its slider out.
    std::vector<std::vector<UiaElement>> found;
    std::size_t found_count = 0;
    // The page's document holds the controls of every player and list on
    // the page, hundreds on a long one: it is searched for a pointer on a
    // picture, or around the seek slider the FindFirst found, not for one on
    // the page's text and margins beside a player.
    const bool whole_page = !find_first_level && !context.picture.rect && is_page_document(root.element);
    // Beside a player, a root holding more elements than are left to look at
    // is a page section: its other types are not fetched, and its parents
    // hold as many and more.
    const auto page_section = [&] { return beside_player && found_count > beside_left; };
    const std::string key = beside_player ? runtime_id_key(root.element) : std::string();
    const std::uint32_t now = platform::clock().tick_ms();
    if (page_sections().find(key, now)) {
      if (DEBUG_LOGGING) oneshot_log("oneshot.findall.known_section|root=" + log_field(root.name));
      break;
    }
    if (!whole_page)
      for (const UiaCondition& condition : type_conditions(types)) {
        found.push_back(find_all(root.element, condition, TreeScope::subtree).value_or(std::vector<UiaElement>{}));
        found_count += found.back().size();
        if (page_section()) break;
      }
    const std::string found_text = std::to_string(found_count);
    if (DEBUG_LOGGING)
      oneshot_log("oneshot.findall|root=" + log_field(root.name) + "|rootEl=" + describe(root.element) +
                  "|found=" + found_text + "|types=" + types_text(types));
    apply_bonus_rules(context);
    auto fall_back = [&] {
      if (auto next = oneshot_parent_fallback(root.name, root.element, fallback_depth, in_page))
        roots.push_back(std::move(*next));
    };
    if (found_count == 0) {
      fall_back();
      continue;
    }
    score_framed_video(context, cached_element_rect(root.element));
    if (page_section()) {
      page_sections().keep(key, now, true);
      if (DEBUG_LOGGING)
        oneshot_log("oneshot.findall.section|root=" + log_field(root.name) + "|found=" + found_text +
                    "|left=" + std::to_string(beside_left));
      break;
    }
    if (beside_player) beside_left -= found_count;
    perf_ck("stage=findall_done|items=" + found_text);
    perf_ck("stage=vol_slider_done");
    // Every element looked at reads its texts: a page of thousands of
    // controls below the root must not stall the detect tick.
    std::size_t budget = kFindAllScoreBudget;
    for (const std::vector<UiaElement>& of_type : found) {
      for (const UiaElement& element : of_type) {
        if (budget == 0) break;
        --budget;
        if (reached) {
          // The controls after the deciding element are what seeking will use.
          if (context.seek_slider && context.forward_action && context.backward_action) break;
          record_child_probe_control(context, element);
          continue;
        }
        if (!score_element_type_bucket(context, element, -1, title, process)) continue;
        if (video_score_hit(context)) {
          hit = scored_or(context, element);
          reached = true;
          continue;
        }
        const UiaElement scored = scored_or(context, element);
        apply_special_seek_action_score(context, scored);
        if (video_score_hit(context)) {
          hit = scored_or(context, scored);
          reached = true;
        }
      }
    }
    if (DEBUG_LOGGING)
      oneshot_log("oneshot.findall.score|root=" + log_field(root.name) + "|items=" + found_text +
                  "|reached=" + (reached ? "true" : "false") + "|score=" + format_score_number(context.video_score));
    perf_ck(std::string("stage=score_done|reached=") + (reached ? "true" : "false"));
    if (reached) break;
    apply_bonus_rules(context);
    fall_back();
  }
  if (!reached) {
    if (DEBUG_LOGGING)
      oneshot_log("oneshot.final|hit=false|t=" + elapsed_text(clock_start) + "|detail=|score=" +
                  format_score_number(context.video_score) + "|gscore=" + format_score_number(context.gate_score));
    return {};
  }
  apply_bonus_rules(context);
  perf_ck("stage=oneshot_returning");
  OneShotResult result{std::move(hit), true};
  perf_ck("stage=oneshot_returned");
  return result;
}

void forget_page_sections() { page_sections().clear(); }

}  // namespace kv
