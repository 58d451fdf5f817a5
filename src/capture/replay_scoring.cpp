// Token scoring of recorded nodes, slider classes and keyword-list terms.
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "base/text.h"
#include "capture/replay_decision.h"
#include "platform/system.h"
#include "rules/match.h"
#include "rules/match_json.h"

namespace kv {

namespace {

// An empty term matches every text; an AND-group needs a term and all of them.
// The lists hold texts and arrays of texts only (see the keyword index).
bool list_matches(const Json& items, std::string_view text) {
  if (!items.is_array()) return false;
  auto occurs = [&](const Json& term) {
    return term.is_string() && text.find(term.get_ref<const std::string&>()) != std::string_view::npos;
  };
  for (const Json& item : items) {
    if (occurs(item)) return true;
    if (item.is_array() && !item.empty() && std::all_of(item.begin(), item.end(), occurs)) return true;
  }
  return false;
}

void fill_once(std::optional<std::string>& slot, const std::string& id) {
  if (!slot) slot = id;
}

}  // namespace

bool replay_switch_set(std::string_view name) { return platform::system().env(name).has_value(); }

void replay_trace(std::string_view text) {
  if (!replay_switch_set("KV_REPLAY_DEBUG")) return;
  std::string line = "SCORETRACE kelvorant: ";
  line.append(text).push_back('\n');
  std::fputs(line.c_str(), stderr);
}

std::string fixed_decimals(double value, int decimals) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return "0";
  return std::string(buffer, result.ptr);
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && text::ascii_lower(a) == text::ascii_lower(b);
}

std::vector<std::string> keyword_list_terms_locked(const AppState& state, std::string_view list_name) {
  std::vector<std::string> terms;
  const auto& lists = state.keyword_index.keyword_lists;
  const auto it = lists.find(list_name);
  if (it == lists.end() || !it->second.is_array()) return terms;
  for (const Json& item : it->second)
    if (item.is_string()) terms.push_back(item.get<std::string>());
  return terms;
}

std::vector<std::string> keyword_list_terms(std::string_view list_name) {
  auto state = STATE.lock();
  return keyword_list_terms_locked(*state, list_name);
}

bool score_token_groups(const ReplayTree& tree, ReplayRecord& record, const std::string& node_id, std::int32_t depth,
                        std::string_view title, std::string_view process) {
  const ReplayNode& node = lookup_node(tree, node_id);
  const std::string& type = node.control_type_name;
  TokenBucket bucket;
  {
    auto state = STATE.lock();
    const auto it = state->gate_token_buckets.find(type.empty() ? std::string_view("group") : std::string_view(type));
    if (it != state->gate_token_buckets.end()) bucket = it->second;
  }
  if (!bucket) return false;
  const LevelSnapshot level{node_id,    node.class_name,     node.automation_id, node.name, node.control_type_name,
                            node.value, node.localized_type, live_rect_of(node)};
  const CompiledToken* hit = score_bucket_on_level(record, bucket, node_id, level, depth, title, process).token;
  if (!hit) return false;
  if (json_is_true(hit->entry, "passonly")) return true;
  if (const std::string* parent = token_names_its_holder(*hit) ? recorded_parent(tree, node) : nullptr)
    if (const ReplayNode& holder = lookup_node(tree, *parent); !holder.id.empty())
      take_recorded_holder_as_picture(
          record, {*parent, holder.class_name, holder.automation_id, holder.name, holder.control_type_name,
                   holder.value, holder.localized_type, live_rect_of(holder)});

  const Json* match = json_member(hit->entry, "match");
  note_scored_control(record, node_id, node, json_text_or(hit->entry, "name", "unnamed-token"),
                      match ? json_text_or(*match, "token", "") : std::string());
  return true;
}

void note_scored_control(ReplayRecord& record, const std::string& node_id, const ReplayNode& node,
                         std::string_view name, std::string_view reference) {
  auto counts_as = [&](std::string_view list) { return name == list || (!reference.empty() && reference == list); };
  auto volume = [&] {
    return keyword_list_matches(
        element_full_text(node.class_name, node.automation_id, node.name, node.control_type_name),
        "VideoControlVolume");
  };

  if (counts_as("SeekForwardTokens")) {
    fill_once(record.forward_button, node_id);
  } else if (counts_as("SeekBackwardTokens")) {
    fill_once(record.backward_button, node_id);
  }
  if (names_strict_seek_slider(name) || (!reference.empty() && names_strict_seek_slider(reference))) {
    if (!record.matched_seek_slider && !volume()) record.matched_seek_slider = node_id;
  } else if (counts_as("LooseSeekSliderToken")) {
    if (!record.matched_seek_slider) fill_once(record.detected_loose_seek_slider, node_id);
  } else if (counts_as("AnySliderScoreToken")) {
    if (!record.matched_seek_slider && !record.detected_loose_seek_slider && !volume())
      record.detected_loose_seek_slider = node_id;
  }
}

std::string replay_classify_slider(const ReplayNode& node) {
  const std::string text =
      text::unicode_lower(node.name + " " + node.automation_id + " " + node.class_name + " " + node.value);
  const std::string class_name = text::unicode_lower(node.class_name);
  Json volume, volume_class, seek, seek_strict, seek_strict_class;
  {
    auto state = STATE.lock();
    const auto& lists = state->keyword_index.keyword_lists;
    auto copy = [&](std::string_view name, Json& out) {
      if (const auto it = lists.find(name); it != lists.end()) out = it->second;
    };
    copy("VideoControlVolume", volume);
    copy("VideoControlVolumeClass", volume_class);
    copy("VideoControlSeek", seek);
    copy("VideoControlSeekStrict", seek_strict);
    copy("VideoControlSeekStrictClass", seek_strict_class);
  }
  if (list_matches(volume, text) || list_matches(volume_class, class_name)) return "volume";
  if (list_matches(seek, text) || list_matches(seek_strict, text) || list_matches(seek_strict_class, class_name))
    return "seek";
  return "unknown";
}

}  // namespace kv
