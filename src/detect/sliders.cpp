#include "detect/sliders.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "base/text.h"
#include "config/state.h"
#include "detect/webprobe_rules.h"
#include "rules/score.h"
#include "uia/uia.h"

namespace kv {

namespace {

// A text item is contained in the text (the empty item in every text); an
// array item when it has members and every member is a contained text.
bool list_matches(const std::vector<Json>& list, const std::string& text) {
  return std::any_of(list.begin(), list.end(), [&](const Json& item) {
    if (item.is_string()) return text.find(item.get_ref<const std::string&>()) != std::string::npos;
    if (!item.is_array() || item.empty()) return false;
    return std::all_of(item.begin(), item.end(), [&](const Json& member) {
      return member.is_string() && text.find(member.get_ref<const std::string&>()) != std::string::npos;
    });
  });
}

bool is_button_like(const std::string& type) { return type == "button" || type == "image"; }

}  // namespace

std::string classify_slider(const UiaElement& element) {
  const NodeProperties p = node_properties(element);
  std::string joined = p.name;
  for (const std::string* part : {&p.automation_id, &p.class_name, &p.value}) joined.append(" ").append(*part);
  if (const std::string match = node_match_text(element); !match.empty()) joined.append(" ").append(match);
  const std::string text = text::unicode_lower(joined);
  const std::string class_text = text::unicode_lower(p.class_name);

  std::vector<Json> volume, volume_class, seek, seek_strict, seek_strict_class;
  {
    auto state = STATE.lock();
    volume = token_list_by_name(*state, "VideoControlVolume");
    volume_class = token_list_by_name(*state, "VideoControlVolumeClass");
    seek = token_list_by_name(*state, "VideoControlSeek");
    seek_strict = token_list_by_name(*state, "VideoControlSeekStrict");
    seek_strict_class = token_list_by_name(*state, "VideoControlSeekStrictClass");
  }
  if (list_matches(volume, text) || list_matches(volume_class, class_text)) return "volume";
  if (list_matches(seek, text) || list_matches(seek_strict, text) || list_matches(seek_strict_class, class_text))
    return "seek";
  return "unknown";
}

void record_child_probe_control(DetectContext& context, const UiaElement& element) {
  if (node_properties(element).control_type_name == "slider") {
    if (const StrictSliderMatch strict = strict_seek_slider_match(element); strict.matched) {
      record_slider_candidate(context, element, "strict", "child-probe", strict.detail, "");
    } else if (const SeekControlClass loose = classify_seek_control(element); loose.is_seek) {
      record_slider_candidate(context, element, "loose", "child-probe", loose.reason, "");
    } else if (classify_slider(element) == "seek") {
      record_slider_candidate(context, element, "loose", "child-probe", "any-slider-seek-classify", "");
    }
  }
  // Read afresh: the element may have changed while the slider tests ran.
  if (is_button_like(node_properties(element).control_type_name)) {
    const SeekButtonMatch button = classify_seek_button(element);
    if (!button.direction.empty()) set_seek_action_slot(context, element, button.direction);
  }
}

void collect_seek_buttons(DetectContext& context, const UiaElement& root, std::int32_t max_depth,
                          std::int32_t max_nodes, std::string_view source_label) {
  std::deque<std::pair<UiaElement, std::int32_t>> queue{{root, 0}};
  std::int32_t visited = 0;
  auto both_actions = [&] { return context.forward_action && context.backward_action; };
  while (!queue.empty() && visited < max_nodes) {
    auto [entry, depth] = std::move(queue.front());
    queue.pop_front();
    if (depth >= max_depth) continue;
    for (const UiaElement& child : child_elements(entry)) {
      if (visited >= max_nodes) return;
      ++visited;
      const std::string type = node_properties(child).control_type_name;
      if (is_button_like(type)) {
        // A slot keeps its first element: set_seek_action_slot refuses a filled one.
        const std::string direction = classify_seek_button(child).direction;
        if (!direction.empty()) set_seek_action_slot(context, child, direction);
      }
      if (both_actions()) return;
      if (!context.seek_slider && type == "slider") {
        if (const StrictSliderMatch strict = strict_seek_slider_match(child); strict.matched) {
          if (record_slider_candidate(context, child, "strict", source_label, strict.detail, "")) return;
        } else if (const SeekControlClass loose = classify_seek_control(child); loose.is_seek) {
          record_slider_candidate(context, child, "loose", source_label, loose.reason, "");
        }
      }
      if (depth + 1 < max_depth) queue.emplace_back(child, depth + 1);
    }
    if (both_actions()) return;
  }
}

UiaElement actionable_node(const UiaElement& element) {
  const std::string type = node_properties(element).control_type_name;
  if (type == "slider" || is_button_like(type)) {
    if (UiaElement p = parent(element)) return p;
  }
  return element;
}

}  // namespace kv
