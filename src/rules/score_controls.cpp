// Classification of seek controls and the recorders of slider and action slots.
#include <algorithm>
#include <optional>

#include "config/state.h"
#include "rules/score.h"
#include "base/text.h"
#include "uia/uia.h"

namespace kv {
namespace {

bool is_latin_letter(char c) { return c >= 'a' && c <= 'z'; }

// Whether the term stands in the text as a word: where its first or last
// character is a Latin letter, no Latin letter touches it there (a player's
// class "nplayer" holds no "play"). A term of a script without spaces counts
// wherever it stands.
bool word_in(std::string_view text, std::string_view term) {
  if (term.empty()) return false;
  for (auto at = text.find(term); at != std::string_view::npos; at = text.find(term, at + 1)) {
    const std::size_t end = at + term.size();
    const bool left = !is_latin_letter(term.front()) || at == 0 || !is_latin_letter(text[at - 1]);
    const bool right = !is_latin_letter(term.back()) || end == text.size() || !is_latin_letter(text[end]);
    if (left && right) return true;
  }
  return false;
}

// Whether an item of the keyword list stands in the text as words (an item
// that is a list: every member).
bool list_word_in(std::string_view text, std::string_view list) {
  auto found = [&](const Json& term) { return term.is_string() && word_in(text, term.get_ref<const std::string&>()); };
  // Matched in place under the lock: the list is short, and a copy per
  // element would cost the detect tick more than the match.
  auto state = STATE.lock();
  const KeywordIndex& index = state->keyword_index;
  const auto it = index.keyword_lists.find(list);
  if (it == index.keyword_lists.end() || !it->second.is_array()) return false;
  const Json& items = it->second;
  return std::any_of(items.begin(), items.end(), [&](const Json& item) {
    if (item.is_array()) return !item.empty() && std::all_of(item.begin(), item.end(), found);
    return found(item);
  });
}

}  // namespace

SeekControlClass classify_seek_control(const NodeProperties& p) {
  // The value, not the control type: a volume slider often says so only there.
  const std::string text = element_full_text(p.class_name, p.automation_id, p.name, p.value);
  if (keyword_list_matches(text, "VideoControlVolume")) return {false, "reject:volume"};
  if (keyword_list_matches(text, "VideoControlSeekStrictClass")) return {true, "keywords:VideoControlSeekStrictClass"};
  if (keyword_list_matches(text, "VideoControlSeek")) return {true, "keywords:VideoControlSeek"};
  return {};
}

SeekControlClass classify_seek_control(const UiaElement& element) {
  return classify_seek_control(node_properties(element));
}

StrictSliderMatch strict_seek_slider_match(const NodeProperties& p) {
  const Json group = {{"tokens", Json::array({"StrictSeekSliderTokens"})}, {"mode", "any"}};
  TokenRefsOutcome outcome = eval_token_refs(group, node_texts_from(p, "", ""), nullptr);
  if (!outcome.passed) return {};
  return {true, outcome.detail.empty() ? "tokens:StrictSeekSliderTokens" : std::move(outcome.detail)};
}

StrictSliderMatch strict_seek_slider_match(const UiaElement& element) {
  return strict_seek_slider_match(node_properties(element));
}

SeekButtonMatch classify_seek_button(const UiaElement& element) {
  const NodeTexts texts = element_texts(element, "", "");
  for (const char* direction : {"backward", "forward"}) {
    const std::string list = direction[0] == 'b' ? "SeekBackwardTokens" : "SeekForwardTokens";
    TokenRefsOutcome outcome = eval_token(list, texts, nullptr);
    if (outcome.passed) return {direction, outcome.detail.empty() ? "tokens:" + list : std::move(outcome.detail)};
  }
  return {};
}

bool is_play_pause_control(const UiaElement& element) {
  const NodeProperties p = node_properties(element);
  if (keyword_list_matches(p.class_name, "VideoControlPlayPauseClass")) return true;
  if (keyword_list_matches(p.name, "VideoControlPlayPauseClass")) return true;
  const std::string t = text::unicode_lower(node_match_text(element));
  if (t.empty()) return false;
  if (keyword_list_matches(t, "VideoControlOther") || keyword_list_matches(t, "NoFocusControl")) return false;
  std::optional<Regex> pattern;
  {
    auto state = STATE.lock();
    pattern = state->play_pause_word_boundary_regex;
  }
  if (pattern && pattern->is_match(t)) return true;
  return list_word_in(t, "VideoControlPlayPause");
}

bool record_slider_candidate(DetectContext& context, const UiaElement& element, std::string_view mode_in,
                             std::string_view kind, std::string_view source, std::string_view token) {
  const std::string mode = text::unicode_lower(text::trim_view(mode_in));
  if (mode == "strict") {
    if (context.seek_slider) return false;
    const NodeProperties p = node_properties(element);
    if (keyword_list_matches(element_full_text(p.class_name, p.automation_id, p.name, p.control_type_name),
                             "VideoControlVolume"))
      return false;
    context.seek_slider = element;
    context.seek_slider_reason = "strict-direct";
    if (!token.empty()) context.seek_slider_token = std::string(token);
    return true;
  }
  if (mode == "loose") {
    if (context.seek_slider || context.loose_slider) return false;
    context.loose_slider = element;
    context.loose_slider_source = source.empty() ? std::string("None") : std::string(source);
    context.loose_slider_kind = std::string(kind);
    if (!token.empty()) context.loose_slider_token = std::string(token);
    return true;
  }
  return false;
}

bool set_seek_action_slot(DetectContext& context, const UiaElement& element, std::string_view direction_in) {
  const std::string direction = text::unicode_lower(text::trim_view(direction_in));
  UiaElement* slot = direction == "forward"    ? &context.forward_action
                     : direction == "backward" ? &context.backward_action
                                               : nullptr;
  if (!slot || *slot) return false;
  *slot = element;
  return true;
}

}  // namespace kv
