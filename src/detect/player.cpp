// Quick tests of a window of unknown kind, and the video-surface check of a
// desktop player.
#include "detect/player.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/text.h"
#include "config/config.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "rules/match.h"
#include "rules/score.h"
#include "uia/uia.h"

namespace kv {
namespace {

constexpr std::uint32_t kQuickPlayerReuseMs = 5000;

// The text items of a keyword list as the configuration apply lower-cased them.
std::vector<std::string> list_texts(const AppState& state, std::string_view name) {
  std::vector<std::string> out;
  const auto& lists = state.keyword_index.keyword_lists;
  const auto it = lists.find(name);
  if (it == lists.end() || !it->second.is_array()) return out;
  for (const Json& item : it->second) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

bool contains_any(std::string_view text, const std::vector<std::string>& items) {
  return std::any_of(items.begin(), items.end(),
                     [&](const std::string& item) { return text.find(item) != std::string_view::npos; });
}

// A depth read as an integer: a negative value sets no bound.
std::uint64_t level_limit(std::int64_t depth) { return static_cast<std::uint64_t>(depth); }

struct QuickPlayerCache {
  std::mutex lock;
  bool valid = false;
  WindowHandle window = 0;
  bool result = false;
  std::uint32_t tick = 0;
};

QuickPlayerCache& quick_player_cache() {
  static QuickPlayerCache cache;
  return cache;
}

// Among the first `limit` candidates of the seek-control types, one whose
// texts name a seek control and not a volume control.
bool has_seek_candidate(const std::vector<std::vector<UiaElement>>& lists, std::uint64_t limit) {
  for (std::size_t i = 1; i < lists.size(); ++i) {
    const std::uint64_t n = std::min<std::uint64_t>(limit, lists[i].size());
    for (std::uint64_t k = 0; k < n; ++k) {
      const std::string text = node_match_text(lists[i][k]);
      if (text.empty() || keyword_list_matches(text, "VideoControlVolume")) continue;
      if (keyword_list_matches(text, "VideoControlSeek") || keyword_list_matches(text, "VideoControlSeekStrict")) {
        return true;
      }
    }
  }
  return false;
}

bool walk_for_player_controls(WindowHandle root) {
  const UiaElement root_element = element_from_handle(root);
  if (!root_element) return false;
  std::uint64_t limit = 0;
  std::vector<std::string> names{"Button"};
  std::uint64_t node_budget = 1;
  std::uint64_t time_budget_ms = 0;
  {
    auto state = STATE.lock();
    limit = level_limit(config_get_int(*state, {"Depth", "SpecialSeekDescendantLimit"}, 20));
    for (std::string& name : config_get_string_list(*state, {"ControlTypes", "RefinePointPrimary"})) {
      names.push_back(std::move(name));
    }
    node_budget =
        static_cast<std::uint64_t>(std::max<std::int64_t>(config_get_int(*state, {"Depth", "QpMaxWalkNodes"}, 400), 1));
    time_budget_ms =
        static_cast<std::uint64_t>(std::max<std::int64_t>(config_get_int(*state, {"Depth", "QpMaxWalkMs"}, 300), 0));
  }
  const auto lists = walk_collect_by_control_types(root_element, names, node_budget, time_budget_ms);
  const auto& buttons = lists.front();
  const auto end = buttons.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(limit, buttons.size()));
  if (std::none_of(buttons.begin(), end, [](const UiaElement& b) { return is_play_pause_control(b); })) return false;
  return has_seek_candidate(lists, limit);
}

}  // namespace

bool quick_browser_test(const UiaElement& element) {
  std::uint64_t limit = 0;
  std::int64_t document_type = 0;
  std::vector<std::int32_t> break_types;
  std::vector<std::string> document_like, web_area_ids;
  {
    auto state = STATE.lock();
    limit = level_limit(config_get_int(*state, {"Depth", "QuickBrowserTest"}, 16));
    document_type = config_get_int(*state, {"ControlTypes", "Document"}, 50030);
    break_types = state->web_detect_break_types;
    document_like = list_texts(*state, "DocumentLikeTypeNames");
    web_area_ids = list_texts(*state, "WebAreaRootIds");
  }
  std::erase(web_area_ids, std::string());  // an empty root id would name every element
  UiaElement level = element;
  for (std::uint64_t k = 0; level && k < limit; ++k) {
    const NodeProperties p = node_properties(level);
    if (p.control_type_id == document_type || contains_any(p.control_type_name, document_like) ||
        contains_any(p.automation_id, web_area_ids) ||
        keyword_list_matches(element_full_text(p.class_name, p.automation_id, p.name, p.control_type_name),
                             "WebHost")) {
      return true;
    }
    // Above a document or a window there is no page any more.
    if (std::find(break_types.begin(), break_types.end(), p.control_type_id) != break_types.end()) return false;
    level = parent(level);
  }
  return false;
}

bool is_player_by_class(WindowHandle root) {
  const std::optional<Regex> pattern = STATE.lock()->player_window_class_regex;
  if (!pattern) return false;
  return pattern->is_match(platform::desktop().class_name(root).value_or(""));
}

bool quick_player_test(WindowHandle root) {
  QuickPlayerCache& cache = quick_player_cache();
  {
    std::lock_guard guard(cache.lock);
    if (cache.valid && cache.window == root &&
        platform::ticks_since(platform::clock().tick_ms(), cache.tick) <= kQuickPlayerReuseMs) {
      return cache.result;
    }
  }
  const bool result = walk_for_player_controls(root);
  std::lock_guard guard(cache.lock);
  cache.valid = true;
  cache.window = root;
  cache.result = result;
  cache.tick = platform::clock().tick_ms();
  return result;
}

void reset_quick_player_cache() {
  std::lock_guard guard(quick_player_cache().lock);
  quick_player_cache().valid = false;
}

bool local_video_surface_check(const DetectContext& context, WindowHandle root) {
  auto& desk = platform::desktop();
  const std::string root_class = text::unicode_lower(desk.class_name(root).value_or(""));
  const std::string title = root ? text::unicode_lower(desk.window_text(root)) : std::string();
  // A dialog or a settings window of the player is never its video.
  if (root_class == "#32770" || keyword_list_matches(title, "LocalSettingsTitle") || !context.mouse_element) {
    return false;
  }
  std::uint64_t limit = 0;
  std::int64_t window_type = 0;
  std::vector<std::string> reject_types, reject_full, accept_types, class_hints;
  {
    auto state = STATE.lock();
    limit = level_limit(config_get_int(*state, {"Depth", "LocalVideoSurface"}, 10));
    window_type = config_get_int(*state, {"ControlTypes", "Window"}, 50032);
    reject_types = list_texts(*state, "LocalRejectTypes");
    reject_full = list_texts(*state, "LocalRejectFull");
    accept_types = list_texts(*state, "LocalAcceptTypes");
    class_hints = list_texts(*state, "LocalVideoClassHints");
  }
  bool hint = false;
  bool accept = false;
  UiaElement level = context.mouse_element;
  for (std::uint64_t k = 0; level && k < limit; ++k) {
    const NodeProperties p = node_properties(level);
    const std::string full = element_full_text(p.class_name, p.automation_id, p.name, p.control_type_name);
    // A rejection anywhere in the climb wins over what lower levels accepted.
    if (contains_any(p.control_type_name, reject_types) || contains_any(full, reject_full)) return false;
    hint = hint || contains_any(text::unicode_lower(full), class_hints);
    accept = accept || contains_any(text::unicode_lower(p.control_type_name), accept_types);
    if (p.control_type_id == window_type) break;
    level = parent(level);
  }
  return hint || accept;
}

}  // namespace kv
