// Moving through the UI Automation tree: parent, children, the time-boxed
// FindAll with its process-wide back-off, searches by control type, FindFirst
// and text conditions.
#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <utility>

#include "config/debug.h"
#include "platform/clock.h"
#include "uia/uia.h"
#include "uia/internal.h"

namespace kv {
namespace {

using platform::Ref;
using platform::UiaWalker;
using platform::WalkStep;

constexpr std::uint32_t kFindAllPerfMinMs = 3;

// The condition values the session's client built lately, oldest first.
struct MadeConditions {
  std::mutex lock;
  const platform::UiaClient* client = nullptr;
  std::vector<UiaCondition> made;
};
// More than a detect pass and a seek ask for.
constexpr std::size_t kMadeConditionsKept = 64;

MadeConditions& made_conditions() {
  static MadeConditions conditions;
  return conditions;
}

// Raw-view children, up to the first one past `room`: a walk with a budget
// reads no more siblings than it takes to know that the budget is spent.
std::vector<UiaElement> children_up_to(UiaWalker& walker, const UiaElement& e, std::uint64_t room) {
  std::vector<UiaElement> out;
  if (!e) return out;
  auto& backend = platform::uia_backend();
  UiaElement child = backend.walk(walker, *e, WalkStep::first_child, nullptr);
  while (child) {
    out.push_back(std::move(child));
    if (out.size() > room) break;
    child = backend.walk(walker, *out.back(), WalkStep::next_sibling, nullptr);
  }
  return out;
}

std::string joined_names(const auto& names) {
  std::string joined;
  for (const auto& name : names) joined.append(joined.empty() ? "" : "+").append(name);
  return joined;
}

Ref<UiaWalker> true_condition_walker() {
  const auto client = uia_automation();
  return platform::uia_backend().create_walker(*client, UiaCondition::truth());
}

}  // namespace

namespace uia_detail {
std::vector<UiaElement> raw_children(UiaWalker& walker, const UiaElement& e) {
  return children_up_to(walker, e, std::numeric_limits<std::uint64_t>::max());
}
}  // namespace uia_detail

std::string tree_scope_name(TreeScope scope) {
  switch (scope) {
    case TreeScope::none:
      return "None";
    case TreeScope::element:
      return "Element";
    case TreeScope::children:
      return "Children";
    case TreeScope::descendants:
      return "Descendants";
    case TreeScope::subtree:
      return "Subtree";
    case TreeScope::parent:
      return "Parent";
    case TreeScope::ancestors:
      return "Ancestors";
  }
  return std::to_string(static_cast<int>(scope));
}

namespace {

UiaElement read_parent(const UiaElement& element) {
  const auto request = walk_cache_request();
  if (!request) return {};
  auto& backend = platform::uia_backend();
  if (const auto walker = raw_view_walker()) {
    if (UiaElement p = backend.walk(*walker, *element, WalkStep::parent, request.get())) return p;
  }
  const auto walker = raw_view_walker();
  if (!walker) return {};
  return backend.walk(*walker, *element, WalkStep::parent, nullptr);
}

}  // namespace

UiaElement parent(const UiaElement& element) {
  if (perf_enabled()) perf_log("uia.parent.enter", 0, "");
  if (!element) return {};
  uia_detail::ElementReads* reads = uia_detail::element_reads(element);
  if (reads && reads->parent) return *reads->parent;
  UiaElement up = read_parent(element);
  if (reads) reads->parent = up;
  return up;
}

std::optional<std::vector<UiaElement>> find_all(const UiaElement& element, const UiaCondition& condition,
                                                TreeScope scope, bool use_walk_cache) {
  if (!element) return std::nullopt;
  auto& clock = platform::clock();
  auto& backoff_until = uia_detail::backoff_until_cell();
  const UiaTiming timing = uia_timing();
  if (timing.find_all_timeout_ms != 0) {
    const std::uint32_t until = backoff_until.load();
    // Unsigned comparison: a deadline that wrapped past the tick range ends at once.
    if (until != 0 && clock.tick_ms() < until) return std::nullopt;
  }
  const auto request = use_walk_cache ? walk_cache_request() : full_cache_request();
  if (!request) return std::nullopt;
  const bool perf = perf_enabled();
  if (perf) perf_log("uia.find_all.enter", 0, "scope=" + tree_scope_name(scope));

  const std::uint32_t start = clock.tick_ms();
  const auto client = uia_automation();
  auto found = platform::uia_backend().find_all(*client, *element, scope, condition, *request);
  const std::uint32_t elapsed = platform::ticks_since(clock.tick_ms(), start);

  if (perf && elapsed >= kFindAllPerfMinMs) perf_log("uia.find_all", elapsed, "scope=" + tree_scope_name(scope));
  if (timing.find_all_timeout_ms != 0 && elapsed >= timing.find_all_timeout_ms) {
    backoff_until.store(clock.tick_ms() + timing.uia_backoff_ms);
    if (DEBUG_LOGGING)
      forensics_log("find-all-slow|elapsed=" + std::to_string(elapsed) +
                    "ms|backoff=" + std::to_string(timing.uia_backoff_ms) + "ms|scope=" + tree_scope_name(scope));
  }
  if (!found) return std::nullopt;
  return std::vector<UiaElement>(std::make_move_iterator(found->begin()), std::make_move_iterator(found->end()));
}

std::vector<UiaElement> child_elements(const UiaElement& element) {
  if (!element) return {};
  const auto client = uia_automation();
  if (can_make_condition(client, UiaCondition::truth())) {
    if (auto kids = find_all(element, UiaCondition::truth(), TreeScope::children); kids && !kids->empty()) {
      return std::move(*kids);
    }
  }
  const auto walker = raw_view_walker();
  if (!walker) return {};
  return uia_detail::raw_children(*walker, element);
}

namespace {
std::vector<UiaElement> children_through(platform::UiaClient& client, platform::UiaCacheRequest& request,
                                         const UiaCondition& condition, const UiaElement& element) {
  auto found = platform::uia_backend().find_all(client, *element, TreeScope::children, condition, request);
  if (!found) return {};
  return std::move(*found);
}
}  // namespace

std::vector<UiaElement> children_with_cache(platform::UiaCacheRequest& request, const UiaCondition& condition,
                                            const UiaElement& element) {
  if (!element) return {};
  return children_through(*uia_automation(), request, condition, element);
}

std::vector<UiaElement> children_with_cache(const UiaDumpSession& session, const UiaElement& element) {
  if (!element || !session.automation || !session.cache_request) return {};
  return children_through(*session.automation, *session.cache_request, session.true_condition, element);
}

std::optional<std::vector<UiaElement>> find_all_by_control_type(const UiaElement& element, std::string_view name) {
  const std::int32_t id = control_type_id_from_name(name);
  const auto condition = UiaCondition::property(platform::prop::kControlType, id);
  if (!can_make_condition(uia_automation(), condition)) return std::nullopt;
  return find_all(element, condition, TreeScope::descendants, true);
}

std::vector<std::vector<FoundControl>> walk_find_by_control_types(const UiaElement& start,
                                                                  std::span<const std::string_view> names,
                                                                  std::uint64_t max_depth, std::uint64_t node_budget) {
  std::vector<std::vector<FoundControl>> lists(names.size());
  if (!start) return lists;
  std::vector<std::int32_t> ids;
  for (std::string_view name : names) ids.push_back(control_type_id_from_name(name));
  const auto walker = true_condition_walker();
  if (!walker) return lists;
  struct Entry {
    UiaElement e;
    std::uint64_t depth;
  };
  std::vector<Entry> stack{{start, 0}};
  std::uint64_t read = 0;  // elements read below the start
  while (!stack.empty()) {
    Entry top = std::move(stack.back());
    stack.pop_back();
    if (top.depth > 0) {
      NodeProperties p = node_properties(top.e);
      if (auto it = std::find(ids.begin(), ids.end(), p.control_type_id); it != ids.end())
        lists[it - ids.begin()].push_back({top.e, std::move(p)});
    }
    if (top.depth < max_depth) {
      std::vector<UiaElement> kids = children_up_to(*walker, top.e, node_budget - read);
      read += kids.size();
      if (read > node_budget) {
        if (DEBUG_LOGGING)
          forensics_log("walk-abort|ct=" + joined_names(names) + "|read=" + std::to_string(read) +
                        "|budget=" + std::to_string(node_budget));
        return std::vector<std::vector<FoundControl>>(names.size());
      }
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({std::move(*it), top.depth + 1});
    }
  }
  return lists;
}

std::vector<UiaElement> walk_find_by_control_type(const UiaElement& start, std::string_view name,
                                                  std::uint64_t max_depth, std::uint64_t node_budget) {
  auto lists = walk_find_by_control_types(start, std::span(&name, 1), max_depth, node_budget);
  std::vector<UiaElement> result;
  for (FoundControl& found : lists.front()) result.push_back(std::move(found.element));
  return result;
}

std::vector<std::vector<UiaElement>> walk_collect_by_control_types(const UiaElement& root,
                                                                   const std::vector<std::string>& names,
                                                                   std::uint64_t node_budget,
                                                                   std::uint64_t time_budget_ms) {
  std::vector<std::int32_t> ids;
  for (const auto& n : names) ids.push_back(control_type_id_from_name(n));
  std::vector<std::vector<UiaElement>> lists(names.size());
  if (!root) return lists;
  const auto walker = true_condition_walker();
  if (!walker) return lists;

  // The budget is a few hundred ms: the tick, which moves in steps of up to
  // 16 ms on Windows, would misjudge it.
  auto& clock = platform::clock();
  const std::uint64_t start_us = clock.monotonic_us();
  std::uint64_t visited = 0;
  std::vector<UiaElement> stack{root};
  while (!stack.empty()) {
    UiaElement e = std::move(stack.back());
    stack.pop_back();
    ++visited;
    const std::uint64_t elapsed_ms = (clock.monotonic_us() - start_us) / 1000;
    if (visited > node_budget || (time_budget_ms > 0 && elapsed_ms >= time_budget_ms)) {
      if (DEBUG_LOGGING)
        forensics_log("walk-abort|ct=" + joined_names(names) + "|visited=" + std::to_string(visited) +
                      "|elapsed=" + std::to_string(elapsed_ms) + "ms");
      return std::vector<std::vector<UiaElement>>(names.size());
    }
    const std::int32_t type = node_properties(e).control_type_id;
    if (auto it = std::find(ids.begin(), ids.end(), type); it != ids.end()) lists[it - ids.begin()].push_back(e);
    // Children past the budget's remaining visits would never be taken.
    std::vector<UiaElement> kids = children_up_to(*walker, e, node_budget - visited);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(std::move(*it));
  }
  return lists;
}

UiaElement find_first(const UiaElement& element, const UiaCondition& condition) {
  if (!element) return {};
  const auto request = full_cache_request();
  if (!request) return {};
  auto& clock = platform::clock();
  const bool perf = perf_enabled();
  if (perf) perf_log("uia.find_first.enter", 0, "descendants");
  const std::uint32_t start = clock.tick_ms();
  const auto client = uia_automation();
  UiaElement found = platform::uia_backend().find_first(*client, *element, TreeScope::descendants, condition, *request);
  const std::uint32_t elapsed = platform::ticks_since(clock.tick_ms(), start);
  if (perf && elapsed >= kFindAllPerfMinMs) perf_log("uia.find_first", elapsed, "descendants");
  return found;
}

bool can_make_condition(const Ref<platform::UiaClient>& client, const UiaCondition& condition) {
  if (!client) return false;
  MadeConditions& conditions = made_conditions();
  {
    std::lock_guard guard(conditions.lock);
    if (conditions.client == client.get() &&
        std::find(conditions.made.begin(), conditions.made.end(), condition) != conditions.made.end())
      return true;
  }
  // A value the client failed to build is asked again: the failure may pass.
  if (!platform::uia_backend().can_create_condition(*client, condition)) return false;
  std::lock_guard guard(conditions.lock);
  if (conditions.client != client.get()) {
    conditions.client = client.get();
    conditions.made.clear();
  }
  if (conditions.made.size() >= kMadeConditionsKept) conditions.made.erase(conditions.made.begin());
  conditions.made.push_back(condition);
  return true;
}

std::optional<UiaCondition> string_property_condition(const Ref<platform::UiaClient>& client, int property_id,
                                                      std::string_view text, bool substring) {
  const int flags = platform::kConditionIgnoreCase | (substring ? platform::kConditionSubstring : 0);
  auto condition = UiaCondition::property(property_id, std::string(text), flags);
  if (!can_make_condition(client, condition)) return std::nullopt;
  return condition;
}

namespace uia_detail {
void forget_made_conditions() {
  MadeConditions& conditions = made_conditions();
  std::lock_guard guard(conditions.lock);
  conditions.client = nullptr;
  conditions.made.clear();
}
}  // namespace uia_detail

// ---- patterns ----

bool has_pattern(const UiaElement& e, platform::PatternId pattern) {
  return e && platform::uia_backend().has_pattern(*e, pattern);
}

std::optional<platform::PropValue> read_pattern(const UiaElement& e, platform::PatternRead what) {
  if (!e) return std::nullopt;
  return platform::uia_backend().read_pattern(*e, what);
}

bool pattern_action(const UiaElement& e, platform::PatternAction action, const platform::PropValue& arg) {
  return e && platform::uia_backend().act(*e, action, arg);
}

std::optional<platform::PointD> clickable_point(const UiaElement& e) {
  if (!e) return std::nullopt;
  return platform::uia_backend().clickable_point(*e);
}

bool is_keyboard_focusable(const UiaElement& e) {
  if (!e) return false;
  const auto v = platform::uia_backend().read_property(*e, platform::prop::kIsKeyboardFocusable, false);
  const bool* focusable = v ? std::get_if<bool>(&*v) : nullptr;
  return focusable && *focusable;
}

}  // namespace kv
