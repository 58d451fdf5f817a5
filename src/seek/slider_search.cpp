// The slider search: sliders, progress bars and groups below the video element
// and below each of its ancestors, volume controls left out, sorted by the
// profile's class lists into a primary and an alternative slider.
#include <algorithm>
#include <map>
#include <string>

#include "base/text.h"
#include "rules/match.h"
#include "seek/engine.h"
#include "uia/uia.h"

namespace kv {
namespace {

constexpr std::string_view kSearchedTypes[] = {"Slider", "ProgressBar", "Group"};
constexpr std::uint64_t kWalkDepth = 4;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The item-by-item test: unlike text_contains_any, an empty item matches.
bool items_match(const std::vector<std::string>& items, std::string_view class_name, std::string_view signature) {
  return std::any_of(items.begin(), items.end(), [&](const std::string& item) {
    const std::string lowered = text::ascii_lower(item);
    return contains(class_name, lowered) || contains(signature, lowered);
  });
}

bool class_list_matches(const ClassList& list, std::string_view class_name, std::string_view signature) {
  return text_contains_any(class_name, list.value) || text_contains_any(signature, list.value) ||
         items_match(list.items, class_name, signature);
}

std::vector<UiaElement> ancestor_chain(const UiaElement& element, std::int64_t depth) {
  std::vector<UiaElement> chain{element};
  for (std::int64_t i = 0; i < depth; ++i) {
    UiaElement up = parent(chain.back());
    if (!up) break;
    chain.push_back(std::move(up));
  }
  return chain;
}

std::int64_t rect_width(const UiaElement& e) {
  const ElementRect r = element_rect(e);
  return r.ok ? static_cast<std::int64_t>(r.right) - r.left + 1 : 0;
}

}  // namespace

bool text_contains_any(std::string_view text, const std::optional<Json>& value) {
  if (text.empty() || !value || !value->is_array()) return false;
  const std::string lowered = text::unicode_lower(text);
  auto occurs = [&](const Json& item) {
    if (!item.is_string()) return false;
    const auto& s = item.get_ref<const std::string&>();
    return !s.empty() && contains(lowered, text::ascii_lower(s));
  };
  for (const Json& item : *value) {
    if (item.is_string() && occurs(item)) return true;
    // An array is an AND-group: every member must occur.
    if (item.is_array() && !item.empty() && std::all_of(item.begin(), item.end(), occurs)) return true;
  }
  return false;
}

SliderSearchResult find_seek_slider(const UiaElement& element, const SeekEngineSettings& s) {
  SliderSearchResult found;
  std::vector<UiaElement> media_sliders;
  std::optional<std::optional<ElementRect>> video;  // read at the first slider that needs it
  // The walk of each level finds those of the level below again: each is
  // judged once (a judgement reads the player's clock).
  std::map<std::string, bool> volume_by_id;
  for (const UiaElement& level : ancestor_chain(element, s.container_lookup_depth)) {
    // One walk for the three types; each type's controls are taken in turn.
    const auto found_by_type = walk_find_by_control_types(level, kSearchedTypes, kWalkDepth);
    for (std::size_t t = 0; t < found_by_type.size(); ++t) {
      const std::string_view type = kSearchedTypes[t];
      for (const auto& [control, p] : found_by_type[t]) {
        const std::string signature =
            p.name + " | " + p.automation_id + " | " + p.class_name + " | " + p.control_type_name;
        const std::string volume_text =
            p.name + " " + p.automation_id + " " + p.class_name + " " + p.control_type_name + " " + signature;
        const std::string volume_text_2 =
            p.class_name + " | " + p.automation_id + " | " + p.name + " | " + p.control_type_name;
        if (keyword_list_matches(volume_text, "VideoControlVolume") ||
            keyword_list_matches(volume_text_2, "VideoControlVolume")) {
          continue;
        }
        const bool is_slider_type = p.control_type_name == "slider";
        if (!class_list_matches(s.class_hints, p.class_name, signature) && !is_slider_type) continue;
        // An unnamed volume slider, or one named in a language the list lacks.
        if (!video) video = video_box(element);
        const std::string id = runtime_id_key(control);
        const auto judged = id.empty() ? volume_by_id.end() : volume_by_id.find(id);
        const bool volume = judged != volume_by_id.end() ? judged->second : volume_shaped(control, *video);
        if (!id.empty()) volume_by_id.emplace(id, volume);
        if (volume) continue;
        const bool media = s.media_slider_class && p.class_name == *s.media_slider_class;
        if (s.prefer_widest_slider && type == "Slider" && media) media_sliders.push_back(control);
        if (!found.primary && (class_list_matches(s.primary_classes, p.class_name, signature) || media)) {
          found.primary = control;
          continue;
        }
        if (s.allow_seek_fallback && !found.alternative &&
            (class_list_matches(s.fallback_classes, p.class_name, signature) || is_slider_type)) {
          found.alternative = control;
        }
      }
    }
    if (s.prefer_widest_slider && !media_sliders.empty()) {
      // The earliest of equally wide ones wins, also at width 0.
      std::int64_t best_width = rect_width(media_sliders.front());
      UiaElement best = media_sliders.front();
      for (std::size_t i = 1; i < media_sliders.size(); ++i) {
        if (const std::int64_t w = rect_width(media_sliders[i]); w > best_width) {
          best_width = w;
          best = media_sliders[i];
        }
      }
      found.primary = best;
      found.alternative = s.allow_seek_fallback ? best : UiaElement();
      break;
    }
    if (found.primary || found.alternative) break;
  }
  if (!s.allow_seek_fallback) found.alternative.reset();
  return found;
}

}  // namespace kv
