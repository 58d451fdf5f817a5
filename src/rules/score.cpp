// Score tokens, the video score, bonus rules and the special seek action score.
#include "rules/score.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <limits>

#include "config/config.h"
#include "config/state.h"
#include "rules/layout.h"
#include "rules/match_json.h"
#include "base/text.h"
#include "uia/uia.h"

namespace kv {

namespace {

std::string token_score_text(const Json& score) {
  if (score.is_string()) return score.get<std::string>();
  if (auto i = json_int64(score)) return std::to_string(*i);
  if (score.is_number_unsigned()) return std::to_string(score.get<std::uint64_t>());
  if (score.is_number_float()) return format_score_number(score.get<double>());
  return "0";
}

bool boxes_picture(TokenLayout layout) {
  return layout == TokenLayout::picture_box || layout == TokenLayout::player_box;
}

// Steps 1 to 3 of both token forms: whether the token may be tried at all.
bool token_admits(const TokenFields& token, std::int32_t depth) { return token.tried && token.depth.admits(depth); }

// Whether what scored before holds the evidence the token builds on.
bool needs_met(const TokenFields& token, const std::set<std::string>& flags) {
  return token.needs_flags.empty() || std::any_of(token.needs_flags.begin(), token.needs_flags.end(),
                                                  [&](const std::string& flag) { return flags.count(flag) > 0; });
}

// Category, flags and the dedupe test shared by the live and the replay form;
// false when the token's category already scored. `rect` reads the element's
// rectangle, asked only for the token's layout flags.
template <class Record, class ReadRect>
bool record_token_sets(Record& record, const TokenFields& token, ReadRect rect) {
  const std::string& category = token.category;
  if (!category.empty()) record.hit_categories.insert(category);
  record.score_flags.insert(token.set_flags.begin(), token.set_flags.end());
  if (!token.layout_flags.empty()) {
    const std::optional<ElementRect> own = rect();
    const LayoutSettings settings = read_layout_settings();
    for (const auto& [layout, flags] : token.layout_flags)
      if (!(boxes_picture(layout) && record.picture.frame) && layout_admits(layout, own, record.picture.rect, settings))
        record.score_flags.insert(flags.begin(), flags.end());
  }
  if (token.dedupe_by_category && !category.empty()) {
    if (record.dedupe_categories.count(category)) return false;
    record.dedupe_categories.insert(category);
  }
  return true;
}

// The category and the flag of the document's picture tokens, and the label
// of the score a frame with a bar across it earns as one.
constexpr const char* kPictureCategory = "picture";
constexpr const char* kBarredFrameLabel = "BarredFrame";

// A frame (a box of a picture's size and shape, no picture token admitted)
// with a bar across it, under a pointer whose own element is that picture, is
// a picture whose video the tree leaves out: the bar makes the frame count
// once as a picture layer over it would, by VideoScore.BarredFrameScore
// (absent: never). A sound player has no box of a picture's size for a bar to
// cross; a pointer on a line of text or a column the frame holds is on no
// picture. The score text, when it counts.
template <class Record>
std::optional<std::string> barred_frame_score(Record& record, const TokenFields& token) {
  if (!record.picture.frame || !record.picture.layer || !record.picture.rect ||
      record.hit_categories.count(kPictureCategory) ||
      std::find(token.set_flags.begin(), token.set_flags.end(), "bar") == token.set_flags.end())
    return std::nullopt;
  std::string score;
  {
    auto state = STATE.lock();
    const Json* value = config_lookup(state->config, {"VideoScore", "BarredFrameScore"});
    if (!value || !value->is_string()) return std::nullopt;
    score = value->get<std::string>();
  }
  record.hit_categories.insert(kPictureCategory);
  record.dedupe_categories.insert(kPictureCategory);
  record.score_flags.insert(kPictureCategory);
  return score;
}

// A token that says "video" from an element that is not the picture itself
// is a control the browser puts in its video element (Firefox's
// picture-in-picture toggle), which lies directly in that element: when the
// browser gives the video no type of its own it is a plain group, and its
// holder is the picture. It is no box around itself: the box layouts pass
// over it, known by its identity (texts alone name every unnamed group alike).
bool names_its_holder(const TokenFields& token) {
  return token.layout == TokenLayout::none &&
         std::find(token.set_flags.begin(), token.set_flags.end(), "video") != token.set_flags.end();
}

// A picture is player-sized. Under a mini-player docked in the viewport's
// corner it is the video within that frame, smaller than a player's; the
// player's place in the page's column, which it left, is not its picture.
bool admits_picture(const PassPicture& pass, const ElementRect& rect) {
  if (pass.docked && pass.rect) return docked_player_shaped(rect) && !outside_of(rect, *pass.rect);
  return picture_sized(rect, read_layout_settings());
}

template <class Record>
void take_holder_as_picture(Record& record, const std::optional<ElementRect>& holder, std::string identity) {
  // A video a player keeps out of sight (a poster over it) lies outside the
  // frame under the pointer: the frame stays what the layouts measure against.
  if ((record.picture.rect && !record.picture.frame) || !holder || !admits_picture(record.picture, *holder) ||
      (record.picture.rect && outside_of(*holder, *record.picture.rect)))
    return;
  record.picture = {holder, false, std::move(identity)};
}

template <class Record, class ReadIdentity>
bool is_picture_element(const Record& record, TokenLayout layout, ReadIdentity identity) {
  return boxes_picture(layout) && !record.picture.element.empty() && identity() == record.picture.element;
}

// A token with a layout hits only on an element placed as it asks; the first
// picture it admits is the one the bottom layouts measure against. Its texts
// are tested without the used-term bookkeeping, for a layout that then fails
// must not spend a term.
template <class Record, class ReadRect>
bool layout_holds(Record& record, TokenLayout layout, ReadRect read_rect) {
  if (layout == TokenLayout::none) return true;
  // A box around a frame is the frame's wrapper; only a picture admitted as
  // one is known to be a video's.
  if (boxes_picture(layout) && record.picture.frame) return false;
  const std::optional<ElementRect> rect = read_rect();
  if (layout != TokenLayout::picture) return layout_admits(layout, rect, record.picture.rect, read_layout_settings());
  if (!rect || !admits_picture(record.picture, *rect)) return false;
  if (!record.picture.rect || record.picture.frame) record.picture = {rect, false, {}};
  return true;
}

}  // namespace

std::string format_score_number(double value) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc()) return "0";
  return std::string(buffer, result.ptr);
}

namespace {

// A decimal number making up the whole text; non-finite and unreadable give 0.
double parse_decimal(std::string_view s) {
  s = text::trim_view(s);
  if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return 0;
  return value;
}

std::string one_decimal(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

}  // namespace

ScoreDelta parse_score_expr(std::string_view score_text, double total) {
  const std::string_view s = text::trim_view(score_text);
  if (s.empty()) return {"add", 0, total};
  if (s.front() == '=') {
    const double number = parse_decimal(s.substr(1));
    return {"set", number - total, number};
  }
  const double number = parse_decimal(s);
  return {"add", number, total + number};
}

namespace {

// An element is known by its texts, so that one met again through another
// search (the FindAll meets the pointer's own chain) scores once; one
// without any text by its identity.
std::string texts_key(std::string_view type, std::string_view name, std::string_view class_name, std::string_view id) {
  if (type.empty() && name.empty() && class_name.empty() && id.empty()) return {};
  std::string key(type);
  key.append("|").append(name).append("|").append(class_name).append("|").append(id);
  return key;
}

std::string score_key_of(const NodeProperties& p, const UiaElement& element) {
  std::string key = texts_key(p.control_type_name, p.name, p.class_name, p.automation_id);
  return key.empty() ? runtime_id_key(element) : key;
}

// The live pass's key of a recorded element.
std::string recorded_key(const LevelSnapshot& level, std::string_view level_key) {
  std::string key = texts_key(level.control_type, level.name, level.class_name, level.automation_id);
  return key.empty() ? std::string(level_key) : key;
}

bool key_counted(const DetectContext& context, const std::string& key) {
  if (context.counted_elements.empty() || key.empty()) return false;
  const auto it = context.counted_elements.find(key);
  return it != context.counted_elements.end() && it->second;
}

// apply_score_line with the element key already known (empty: no element).
void apply_keyed_score_line(DetectContext& context, std::string_view label, std::string_view score_text,
                            std::string_view detail, const std::string& key) {
  const double d = parse_score_expr(score_text, context.video_score).delta;
  bool replaced = false;
  if (!key.empty()) {
    if (const auto it = context.score_contributions.find(key); it != context.score_contributions.end()) {
      // Per element only its largest contribution counts.
      if (it->second >= d) return;
      context.video_score = context.video_score - it->second + d;
      it->second = d;
      replaced = true;
    } else {
      context.score_contributions[key] = d;
    }
  }
  if (!replaced) context.video_score = parse_score_expr(score_text, context.video_score).total;
  std::string line(label);
  line.append(" | score=").append(score_text);
  line.append(" | total=").append(format_score_number(context.video_score));
  line.append(" | detail=").append(detail);
  context.score_lines.push_back(std::move(line));
}

}  // namespace

void apply_score_line(DetectContext& context, std::string_view label, std::string_view score_text,
                      std::string_view detail, const UiaElement& element) {
  apply_keyed_score_line(context, label, score_text, detail, element ? element_score_key(element) : std::string());
}

std::string element_score_key(const UiaElement& element) { return score_key_of(node_properties(element), element); }

std::string recorded_score_key(const LevelSnapshot& level) { return recorded_key(level, level.runtime_key); }

bool element_score_excluded(const DetectContext& context, const UiaElement& element) {
  return !context.counted_elements.empty() && key_counted(context, element_score_key(element));
}

void push_score_category(DetectContext& context, std::string_view category) {
  context.hit_categories.emplace(category);
}

namespace {

// One element's texts, read once for every token tried on it.
struct TokenSubject {
  explicit TokenSubject(NodeTexts t) : texts(std::move(t)) {}
  TokenSubject(const TokenSubject&) = delete;
  TokenSubject& operator=(const TokenSubject&) = delete;

  NodeTexts texts;
  MatchInput input{texts};
};

// A token given as JSON, read as the document's own tokens are.
CompiledToken token_from_json(const Json& entry) {
  CompiledToken token;
  token.entry = entry;
  auto state = STATE.lock();
  token.fields = token_fields(entry, state->config);
  return token;
}

// The token's "match" group on the element, its detail when it passes: the
// compiled rule when the bucket carries one, else the rule as written.
// A token with a layout spends no used term (see layout_holds).
std::optional<std::string> token_match_hit(const CompiledToken& token, TokenSubject& subject, UsedTermSet& used) {
  const std::string& name = token.fields.name;
  UsedTermSet* spent = token.fields.layout == TokenLayout::none ? &used : nullptr;
  if (token.match) return match_rule_hit(token.match, subject.input, spent, name);
  GroupOutcome outcome = eval_condition_group(*json_member(token.entry, "match"), subject.texts, spent, name);
  if (!outcome.passed) return std::nullopt;
  return std::move(outcome.detail);
}

// The caller has made sure that the element has not scored yet.
TokenHit score_live(DetectContext& context, const CompiledToken& compiled, const UiaElement& element,
                    const std::string& key, TokenSubject& subject, std::int32_t depth) {
  const TokenFields& token = compiled.fields;
  if (!token_admits(token, depth) || !needs_met(token, context.score_flags)) return {};
  const std::string_view name = token.name;
  const std::optional<std::string> detail = token_match_hit(compiled, subject, context.used_terms);
  if (!detail) return {};
  const auto own_rect = [&]() -> std::optional<ElementRect> {
    const ElementRect r = cached_element_rect(element);
    return r.ok ? std::optional(r) : std::nullopt;
  };
  if (is_picture_element(context, token.layout, [&] { return runtime_id_key(element); }) ||
      !layout_holds(context, token.layout, own_rect))
    return {};
  if (token.pass_only) return {true, *detail};

  select_control_profile(context, subject.texts);

  auto named = [&](std::string_view n) { return name == n || token.referred == n; };
  if (named("SeekForwardTokens")) {
    set_seek_action_slot(context, element, "forward");
  } else if (named("SeekBackwardTokens")) {
    set_seek_action_slot(context, element, "backward");
  }
  if (names_strict_seek_slider(name) || names_strict_seek_slider(token.referred)) {
    record_slider_candidate(context, element, "strict", "video-score-token", *detail, "");
  } else if (named("LooseSeekSliderToken")) {
    record_slider_candidate(context, element, "loose", "video-score-token", *detail, "");
  } else if (named("AnySliderScoreToken")) {
    if (!keyword_list_matches(subject.texts.full, "VideoControlVolume"))
      record_slider_candidate(context, element, "loose", "any-slider-score-token", *detail, "");
  }

  if (!key.empty()) {
    context.counted_elements[key] = true;
    context.scored_element = element;
    context.scored_token = name;
  }
  if (record_token_sets(context, token, own_rect))
    apply_keyed_score_line(context, name, token_score_text(token.score), *detail, key);
  if (const std::optional<std::string> frame = barred_frame_score(context, token))
    apply_keyed_score_line(context, kBarredFrameLabel, *frame, name, {});
  if (names_its_holder(token))
    if (const UiaElement holder = parent(element)) {
      const ElementRect r = cached_element_rect(holder);
      take_holder_as_picture(context, r.ok ? std::optional(r) : std::nullopt, runtime_id_key(holder));
    }
  return {true, *detail};
}

TokenHit score_recorded(ReplayScoringRecord& record, const CompiledToken& compiled, std::string_view level_key,
                        const LevelSnapshot& level, TokenSubject& subject, std::int32_t depth) {
  const std::optional<ElementRect>& rect = level.rect;
  const TokenFields& token = compiled.fields;
  if (!level_key.empty()) {
    const auto it = record.counted_elements.find(level_key);
    if (it != record.counted_elements.end() && it->second) return {};
  }
  if (!token_admits(token, depth) || !needs_met(token, record.score_flags)) return {};
  const std::string_view name = token.name;
  const std::optional<std::string> detail = token_match_hit(compiled, subject, record.used_terms);
  if (!detail) return {};
  if (is_picture_element(record, token.layout, [&] { return level.runtime_key; }) ||
      !layout_holds(record, token.layout, [&] { return rect; }))
    return {};
  if (token.pass_only) return {true, *detail};
  if (!level_key.empty()) record.counted_elements[std::string(level_key)] = true;
  record.scored_token = name;
  const auto add = [&](std::string_view label, const std::string& score, std::string_view why) {
    const ScoreDelta r = parse_score_expr(score, record.video_score);
    if (r.delta == 0) return;
    record.video_score = r.total;
    record.score_lines.push_back(std::string(label) + " | score=" + one_decimal(r.delta) +
                                 " | total=" + one_decimal(r.total) + " | detail=" + std::string(why));
  };
  if (record_token_sets(record, token, [&] { return rect; })) add(name, token_score_text(token.score), *detail);
  if (const std::optional<std::string> frame = barred_frame_score(record, token)) add(kBarredFrameLabel, *frame, name);
  return {true, *detail};
}

NodeTexts level_texts(const LevelSnapshot& level, std::string_view title, std::string_view process) {
  return make_node_texts(level.class_name, level.automation_id, level.name, level.control_type, level.value, title,
                         process, level.localized);
}

}  // namespace

TokenHit score_token_on_element(DetectContext& context, const Json& token, const UiaElement& element,
                                std::int32_t depth, std::string_view title, std::string_view process) {
  if (!token.is_object()) return {};
  // One read of the element's texts serves the key, the rules and the volume test.
  return score_token_on_properties(context, token, element, node_properties(element), depth, title, process);
}

TokenHit score_token_on_properties(DetectContext& context, const Json& token, const UiaElement& element,
                                   const NodeProperties& props, std::int32_t depth, std::string_view title,
                                   std::string_view process) {
  if (!token.is_object()) return {};
  const std::string key = score_key_of(props, element);
  if (key_counted(context, key)) return {};
  TokenSubject subject(node_texts_from(props, title, process));
  return score_live(context, token_from_json(token), element, key, subject, depth);
}

TokenHit score_token_on_level(ReplayScoringRecord& record, const Json& token, std::string_view level_key,
                              const LevelSnapshot& level, std::int32_t depth, std::string_view title,
                              std::string_view process) {
  TokenSubject subject(level_texts(level, title, process));
  return score_recorded(record, token_from_json(token), recorded_key(level, level_key), level, subject, depth);
}

BucketHit score_bucket_on_properties(DetectContext& context, const TokenBucket& bucket, const UiaElement& element,
                                     const NodeProperties& props, std::int32_t depth, std::string_view title,
                                     std::string_view process, const TokenTried& tried) {
  if (!bucket) return {};
  TokenSubject subject(node_texts_from(props, title, process));
  const std::string key = score_key_of(props, element);
  // Only a hit, which ends the loop, counts the element.
  const bool counted = key_counted(context, key);
  for (const CompiledToken& token : *bucket) {
    if (!token.entry.is_object()) continue;
    TokenHit hit = counted ? TokenHit{} : score_live(context, token, element, key, subject, depth);
    if (tried) tried(token, hit);
    if (hit.hit) return {&token, std::move(hit)};
  }
  return {};
}

BucketHit score_bucket_on_level(ReplayScoringRecord& record, const TokenBucket& bucket, std::string_view level_key,
                                const LevelSnapshot& level, std::int32_t depth, std::string_view title,
                                std::string_view process) {
  if (!bucket) return {};
  TokenSubject subject(level_texts(level, title, process));
  const std::string key = recorded_key(level, level_key);
  for (const CompiledToken& token : *bucket)
    if (TokenHit hit = score_recorded(record, token, key, level, subject, depth); hit.hit)
      return {&token, std::move(hit)};
  return {};
}

bool token_names_its_holder(const CompiledToken& token) { return names_its_holder(token.fields); }

bool names_strict_seek_slider(std::string_view token) {
  return token == "StrictSeekSliderTokens" || token == "PositionSliderToken";
}

void take_recorded_holder_as_picture(ReplayScoringRecord& record, const LevelSnapshot& holder) {
  take_holder_as_picture(record, holder.rect, holder.runtime_key);
}

bool score_element_type_bucket(DetectContext& context, const UiaElement& element, std::int32_t depth,
                               std::string_view title, std::string_view process) {
  // One read of the element serves every token of its bucket.
  const NodeProperties props = node_properties(element);
  const std::string type = props.control_type_name.empty() ? std::string("group") : props.control_type_name;
  TokenBucket bucket;
  {
    auto state = STATE.lock();
    if (const auto it = state->gate_token_buckets.find(type); it != state->gate_token_buckets.end())
      bucket = it->second;
  }
  return score_bucket_on_properties(context, bucket, element, props, depth, title, process).token != nullptr;
}

bool video_score_hit(DetectContext& context) {
  double threshold = 10;
  {
    auto state = STATE.lock();
    threshold = config_get_number(*state, {"VideoScore", "HitThreshold"}, 10);
  }
  if (context.min_hit_score > threshold) threshold = context.min_hit_score;
  context.video_hit = threshold <= context.video_score && hit_flags_present(context.score_flags);
  return context.video_hit;
}

PictureSearch::PictureSearch() : settings_(read_layout_settings()) {
  auto state = STATE.lock();
  buckets_ = state->gate_token_buckets;
}

bool PictureSearch::add(const ChainLevel& level) {
  // A bare layer over the picture has no name of its own; a named image is a still.
  if (!pointer_read_) {
    pointer_read_ = true;
    if (level.rect && picture_sized(*level.rect, settings_) && text::trim_view(level.texts.name).empty())
      pointer_box_ = level.rect;
  }
  if (picture_) return true;
  if (!level.texts.class_name.empty() && keyword_list_matches(level.texts.class_name, "WebHost")) page_window_ = true;
  // The player's place in the page's column, which its docked box below
  // has left, is neither its picture nor its frame.
  if (level.rect && note_docked(level)) return false;
  if (!level.rect || !picture_sized(*level.rect, settings_)) return false;
  // A group that fills its document is the page's body (an app's, a music
  // player's), not a player's frame.
  if (frame_ && level.texts.type == "document" && fills(*frame_, *level.rect)) frame_.reset();
  // A group that a document below it fills holds that page: the browser's
  // frames around it (groups through the MSAA proxy) or an iframe's element.
  const bool holds_page = document_below_ && fills(*document_below_, *level.rect);
  if (level.texts.type == "document") document_below_ = level.rect;
  if (!frame_ && level.texts.type == "group" && player_shaped(*level.rect) && !holds_page)
    frame_ = level.rect;
  else if (frame_ && level.texts.type == "group" && holds_controls_strip(*level.rect, *frame_, settings_))
    frame_ = level.rect;
  const auto bucket = buckets_.find(level.texts.type.empty() ? std::string_view("group") : level.texts.type);
  if (bucket == buckets_.end() || !bucket->second) return false;
  MatchInput input(level.texts);
  for (const CompiledToken& token : *bucket->second) {
    if (token.fields.layout != TokenLayout::picture || !token_admits(token.fields, 0)) continue;
    const bool admitted =
        token.match ? match_rule_hit(token.match, input, nullptr, token.name).has_value()
                    : eval_condition_group(*json_member(token.entry, "match"), level.texts, nullptr, token.name).passed;
    if (admitted) {
      picture_ = level.rect;
      return true;
    }
  }
  return false;
}

// A docked mini-player is smaller than a player's picture: the nearest group
// of its shape that lies out of its holder's box frames the bottom layouts
// once the page's document shows it in the viewport's bottom corner, in place
// of anything player-shaped between them (the page's column it left).
bool PictureSearch::note_docked(const ChainLevel& level) {
  const bool left = shaped_below_ && !docked_ && outside_of(*shaped_below_, *level.rect);
  if (left) {
    docked_ = shaped_below_;
    awaits_document_ = true;
  }
  shaped_below_.reset();
  if (level.texts.type == "group" && docked_player_shaped(*level.rect)) shaped_below_ = level.rect;
  if (docked_ && level.texts.type == "document") {
    if (docked_in_corner(*docked_, *level.rect)) frame_ = docked_;
    awaits_document_ = false;
  }
  return left;
}

PictureUnderPointer PictureSearch::result() const {
  if (picture_) return {picture_, false};
  return {frame_, frame_.has_value(), frame_ && docked_ && *frame_ == *docked_,
          frame_ && pointer_box_ && box_holds_picture(*frame_, *pointer_box_, settings_)};
}

PictureUnderPointer picture_among(const std::vector<ChainLevel>& levels) {
  PictureSearch search;
  for (std::size_t i = 0; i < levels.size() && !search.settled(static_cast<int>(i)); ++i) search.add(levels[i]);
  return search.result();
}

namespace {
// What a box of a picture's size shows besides a bar that a sound player
// does not: a bar scored across it, a big play layer over the picture, full
// screen, captions or picture-in-picture, a region named as a video player.
constexpr const char* kFrameEvidence[] = {"bar", "picture", "fullscreen", "video-button", "player-region"};
}  // namespace

VideoMark video_mark(std::string_view type, std::string_view localized, std::string_view id, std::string_view name) {
  if ((type == "group" || type == "pane" || type == "custom") && text::unicode_lower(localized) == "video")
    return VideoMark::video;
  if (type != "button" && type != "group") return VideoMark::none;
  if (text::unicode_lower(id) == kVideoToggleId) return VideoMark::toggle;
  return keyword_list_matches(name, "VideoElementToggle") ? VideoMark::toggle : VideoMark::none;
}

bool frames_video_element(const FrameSide& holder, const FrameSide& image) {
  // A pixel of rounding between the element's box and its frame's.
  const auto near = [](std::int32_t a, std::int32_t b) { return std::abs(std::int64_t{a} - b) <= 1; };
  const ElementRect& h = holder.rect;
  const ElementRect& i = image.rect;
  return holder.type == "group" && holder.name.empty() && holder.focusable && image.type == "image" &&
         image.name.empty() && h.ok && i.ok && near(h.left, i.left) && near(h.top, i.top) && near(h.right, i.right) &&
         near(h.bottom, i.bottom);
}

namespace {

// The toggle's token as compiled with the document's others; nullopt without one.
std::optional<TokenFields> video_toggle_token() {
  auto state = STATE.lock();
  for (const auto& [type, bucket] : state->gate_token_buckets)
    for (const CompiledToken& token : *bucket)
      if (token.name == "VideoElementToggleToken") return token.fields;
  return std::nullopt;
}

constexpr std::string_view kFramedVideoDetail = "the player's video, known by its frame";

// The toggle's token, where the video known by its frame alone lies below the root.
std::optional<TokenFields> framed_video_token(const std::optional<ElementRect>& video, const ElementRect& root) {
  if (!video || !root.ok || outside_of(*video, root)) return std::nullopt;
  return video_toggle_token();
}

}  // namespace

void score_framed_video(DetectContext& context, const ElementRect& root) {
  const std::optional<TokenFields> token = framed_video_token(context.framed_video, root);
  if (!token) return;
  const auto no_rect = [] { return std::optional<ElementRect>(); };
  if (record_token_sets(context, *token, no_rect))
    apply_keyed_score_line(context, token->name, token_score_text(token->score), kFramedVideoDetail, {});
}

void score_framed_video(ReplayScoringRecord& record, const ElementRect& root) {
  const std::optional<TokenFields> token = framed_video_token(record.framed_video, root);
  if (!token) return;
  const auto no_rect = [] { return std::optional<ElementRect>(); };
  if (!record_token_sets(record, *token, no_rect)) return;
  const ScoreDelta r = parse_score_expr(token_score_text(token->score), record.video_score);
  if (r.delta == 0) return;
  record.video_score = r.total;
  record.score_lines.push_back(token->name + " | score=" + one_decimal(r.delta) + " | total=" + one_decimal(r.total) +
                               " | detail=" + std::string(kFramedVideoDetail));
}

PictureContents picture_contents_of(std::string_view type, std::string_view name, const ElementRect& rect,
                                    const ElementRect& picture, const LayoutSettings& settings) {
  PictureContents out;
  if (!rect.ok) return out;
  const bool image = type == "image";
  // What of the image lies on the picture: one wider than a figure's box,
  // named by its alt text, shows a still there too.
  ElementRect on = rect;
  on.left = std::max(on.left, picture.left);
  on.top = std::max(on.top, picture.top);
  on.right = std::min(on.right, picture.right);
  on.bottom = std::min(on.bottom, picture.bottom);
  out.covered = image && on.left < on.right && on.top < on.bottom && still_on_picture(on, picture);
  out.still = out.covered && !name.empty();
  out.bar = (!image || name.empty()) &&
            std::find(std::begin(kPictureContentTypes), std::end(kPictureContentTypes), type) !=
                std::end(kPictureContentTypes) &&
            (bar_along_an_edge(rect, picture, settings) || track_along_an_edge(rect, picture, settings));
  return out;
}

const char* picture_missing(const PassPicture& picture, const PictureContents& contents,
                            const std::set<std::string>& flags) {
  if (picture.player_video) return nullptr;
  if (!picture.rect) return "no video in a player's box and no box of a picture's size around the pointer";
  if (contents.still)
    return "the picture shows a still image (a cover, a slide or a photo), and no video lies in its box";
  if (picture.frame && !contents.bar && contents.covered &&
      !std::any_of(std::begin(kFrameEvidence), std::end(kFrameEvidence),
                   [&](const char* flag) { return flags.count(flag) > 0; }))
    return "a box of a picture's size with no bar across it and no control only a video has, and no video in it";
  return nullptr;
}

bool hit_needs_picture() {
  auto state = STATE.lock();
  return config_get_bool(*state, {"VideoScore", "HitNeedsPicture"}, false);
}

bool hit_flags_present(const std::set<std::string>& flags) {
  std::vector<std::string> needed;
  {
    auto state = STATE.lock();
    needed = config_get_string_list(*state, {"VideoScore", "HitNeedsFlags"});
  }
  return needed.empty() ||
         std::any_of(needed.begin(), needed.end(), [&](const std::string& flag) { return flags.count(flag) > 0; });
}

bool token_is_pass_only(std::string_view token_name) {
  if (token_name.empty()) return false;
  auto state = STATE.lock();
  const Json* entry = config_lookup(state->config, {"MatchTokens", token_name});
  return entry && json_is_true(*entry, "passonly");
}

void apply_bonus_rules(DetectContext& context) {
  Json rules;
  {
    auto state = STATE.lock();
    if (const Json* r = config_lookup(state->config, {"VideoScore", "BonusRulesScores"}); r && r->is_array())
      rules = *r;
  }
  if (!rules.is_array()) return;
  const std::size_t count = context.hit_categories.size();
  const std::set<std::string>& flags = context.score_flags;
  std::int64_t best_threshold = -1;
  std::optional<std::string> best_name;
  std::string best_score;
  for (const Json& rule : rules) {
    if (!rule.is_object()) continue;
    if (json_is_false(rule, "enabled")) continue;
    const std::string name = json_text_or(rule, "name", "unnamed-bonus");
    const std::string* score_text = json_text_member(rule, "score");
    const std::string score = score_text ? *score_text : std::string("0");
    const Json* at_least = json_member(rule, "categoryCountAtLeast");
    if (const auto v = at_least ? json_int64(*at_least) : std::nullopt) {
      if (static_cast<std::int64_t>(count) >= *v && *v > best_threshold) {
        best_threshold = *v;
        best_name = name;
        best_score = score;
      }
      continue;
    }
    if (context.applied_bonus_rules.count(name)) continue;
    const Json* all_flags = json_member(rule, "allFlags");
    if (!all_flags || !all_flags->is_array()) continue;
    bool satisfied = true;
    for (const Json& flag : *all_flags)
      if (flag.is_string() && !flags.count(flag.get<std::string>())) satisfied = false;
    if (!satisfied) continue;
    apply_score_line(context, name, score, "bonus-rule", UiaElement());
    context.applied_bonus_rules.insert(name);
  }
  if (best_name && !best_name->empty() && !context.applied_bonus_rules.count(*best_name)) {
    apply_score_line(context, *best_name, best_score, "bonus-rule", UiaElement());
    context.applied_bonus_rules.insert(*best_name);
  }
}

void apply_special_seek_action_score(DetectContext& context, const UiaElement& element) {
  if (!context.special_seek_action.empty()) return;
  if (!context.control_profile_meta || !context.control_profile_meta->is_object()) return;
  const std::string* action = json_text_member(*context.control_profile_meta, "specialSeekAction");
  if (!action || action->empty()) return;
  const std::string name = *action;
  std::string score;
  {
    auto state = STATE.lock();
    score = config_get_string(*state, {"VideoScore", "SpecialSeekActionScore"}, "+10");
  }
  apply_score_line(context, "SpecialSeekActionHit", score, "specialSeekAction=" + name, element);
  context.special_seek_action = name;
}

}  // namespace kv
