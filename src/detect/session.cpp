// Player-session affinity of two top-level windows.
#include "detect/session.h"

#include <string>

#include "base/text.h"
#include "config/profiles.h"
#include "config/state.h"
#include "platform/input.h"
#include "uia/uia.h"
#include "uia/winutil.h"

namespace kv {
namespace {

constexpr std::int64_t kDefaultProbeDepth = 15;

std::string folded(std::string_view s) { return text::unicode_lower(text::trim_view(s)); }

std::string item_text(const Json& item) { return item.is_string() ? item.get<std::string>() : std::string(); }

const Json& array_or_empty(const Json& object, std::string_view key) {
  static const Json kEmpty = Json::array();
  const Json* v = json_member(object, key);
  return v && v->is_array() ? *v : kEmpty;
}

}  // namespace

bool process_in_list(std::string_view name, const Json& items) {
  const std::string n = folded(name);
  if (n.empty() || !items.is_array()) return false;
  for (const Json& item : items) {
    if (folded(item_text(item)) == n) return true;
  }
  return false;
}

bool probe_ancestor_classes(const Json& classes, std::int64_t depth) {
  if (!classes.is_array() || classes.empty()) return false;
  const platform::Point32 p = platform::input().cursor_pos().value_or(platform::Point32{});
  UiaElement level = element_from_point(p.x, p.y);
  const auto limit = static_cast<std::uint64_t>(depth);
  for (std::uint64_t k = 0; level && k < limit; ++k) {
    if (process_in_list(node_properties(level).class_name, classes)) return true;
    level = parent(level);
  }
  return false;
}

bool window_titles_match_pair(std::string_view title_a, std::string_view title_b, const Json& pairs) {
  const std::string a = folded(title_a);
  const std::string b = folded(title_b);
  if (a.empty() || b.empty() || !pairs.is_array()) return false;
  for (const Json& pair : pairs) {
    if (!pair.is_array() || pair.size() < 2) continue;
    const std::string p0 = folded(item_text(pair[0]));
    const std::string p1 = folded(item_text(pair[1]));
    if (p0.empty() || p1.empty()) continue;
    const auto has = [](const std::string& title, const std::string& part) {
      return title.find(part) != std::string::npos;
    };
    if ((has(a, p0) && has(b, p1)) || (has(a, p1) && has(b, p0))) return true;
  }
  return false;
}

bool is_same_player_session(WindowHandle a, WindowHandle b) {
  if (a == 0) return false;
  if (a == b) return true;
  const std::string rule = STATE.lock()->current_video_context.control_rule;
  if (rule.empty()) return false;
  Json profiles;
  {
    auto state = STATE.lock();
    profiles = native_seek_profiles(*state);
  }
  const SeekProfile profile = merge_seek_profile(profiles, rule);
  const Json* found = json_member(profile, "SessionRootAffinity");
  const Json affinity = found ? *found : Json::object();
  if (!affinity.is_object()) return false;
  const Json* enabled = json_member(affinity, "Enabled");
  if (!enabled || !enabled->is_boolean() || !enabled->get<bool>()) return false;
  // A title pair or the probe never makes up for a process outside the list.
  const Json& processes = array_or_empty(affinity, "Processes");
  if (!process_in_list(process_name_for_window(a), processes) ||
      !process_in_list(process_name_for_window(b), processes)) {
    return false;
  }
  if (window_titles_match_pair(window_title(a), window_title(b), array_or_empty(affinity, "WindowTitlePairs"))) {
    return true;
  }
  const Json* depth_value = json_member(affinity, "ProbeDepth");
  const std::int64_t depth = (depth_value ? json_int64(*depth_value) : std::nullopt).value_or(kDefaultProbeDepth);
  return probe_ancestor_classes(array_or_empty(affinity, "ProbeClasses"), depth);
}

}  // namespace kv
