#include "detect/player_video.h"

#include <algorithm>
#include <vector>

#include "config/config.h"
#include "config/state.h"
#include "detect/recent.h"
#include "platform/clock.h"
#include "rules/layout.h"
#include "rules/score.h"
#include "uia/uia.h"

namespace kv {

namespace {

namespace prop = platform::prop;
using Kind = UiaCondition::Kind;

// What a FindAll for a video asks for: Chromium's video element, Firefox's
// toggle by its id or by any of its names, and the unnamed images one of which
// may be the frame Firefox's video element draws. Each result is judged again
// by video_mark or frames_video_element.
std::optional<UiaCondition> video_condition() {
  std::vector<std::string> toggle_names;
  {
    auto state = STATE.lock();
    toggle_names = config_get_string_list(*state, {"Keywords", "VideoElementToggle"});
  }
  const platform::Ref<platform::UiaClient> client = uia_automation();
  std::vector<UiaCondition> any;
  if (auto c = string_property_condition(client, prop::kLocalizedControlType, "video", false)) any.push_back(*c);
  if (auto c = string_property_condition(client, prop::kAutomationId, kVideoToggleId, false)) any.push_back(*c);
  for (const std::string& name : toggle_names)
    if (auto c = string_property_condition(client, prop::kName, name, true)) any.push_back(*c);
  any.push_back(UiaCondition::combine(Kind::all_of,
                                      {UiaCondition::property(prop::kControlType, control_type_id_from_name("image")),
                                       UiaCondition::property(prop::kName, std::string())}));
  UiaCondition condition = UiaCondition::combine(Kind::any_of, std::move(any));
  if (!can_make_condition(client, condition)) return std::nullopt;
  return condition;
}

// The video element a search result marks: itself, the toggle's holder, or
// the holder of the player-sized frame (`framed`: known by nothing else).
// `candidate`: the result was worth a look (a mark, or an unnamed image of a
// picture's size); a page's small icons are passed over on what came cached.
struct MarkedVideo {
  UiaElement video;
  bool framed = false;
  bool candidate = true;
};
MarkedVideo marked_video(const UiaElement& found, const LayoutSettings& settings) {
  const NodeProperties p = node_properties(found);
  switch (video_mark(p.control_type_name, p.localized_type, p.automation_id, p.name)) {
    case VideoMark::video:
      return {found};
    case VideoMark::toggle:
      return {parent(found)};
    case VideoMark::none:
      break;
  }
  const ElementRect image = cached_element_rect(found);
  if (p.control_type_name != "image" || !p.name.empty() || !image.ok || !picture_sized(image, settings))
    return {{}, false, false};
  const UiaElement holder = parent(found);
  if (!holder) return {};
  const NodeProperties h = node_properties(holder);
  const FrameSide holder_side{h.control_type_name, h.name, is_keyboard_focusable(holder), cached_element_rect(holder)};
  if (!frames_video_element(holder_side, {p.control_type_name, p.name, false, image})) return {};
  return {holder, true};
}

// The types a still or a bar can have.
std::optional<UiaCondition> contents_condition() {
  const platform::Ref<platform::UiaClient> client = uia_automation();
  std::vector<UiaCondition> any;
  for (const char* type : kPictureContentTypes)
    any.push_back(UiaCondition::property(prop::kControlType, control_type_id_from_name(type)));
  UiaCondition condition = UiaCondition::combine(Kind::any_of, std::move(any));
  if (!can_make_condition(client, condition)) return std::nullopt;
  return condition;
}

bool is_document(const UiaElement& element) { return node_properties(element).control_type_name == "document"; }

// A player-sized video in a box, as a search below the box found it.
struct FoundVideo {
  ElementRect rect;
  std::string key;
  bool framed = false;  // known by its frame alone
};

// The player-sized videos a search found below each of the last few boxes, by
// the box's runtime id and rectangle: what a box holds does not depend on the
// pointer. A pass searches up to three boxes; a pointer moving over the page
// beside a player meets those of a column or two pass after pass.
constexpr std::size_t kVideoSearchesKept = 8;

RecentByKey<std::vector<FoundVideo>>& video_searches() {
  static RecentByKey<std::vector<FoundVideo>> searches(kPlayerVideoMemoryMs, kVideoSearchesKept);
  return searches;
}

// A box that moved or changed its size is another box.
std::string box_key(const UiaElement& at, const ElementRect& box) {
  std::string key = runtime_id_key(at);
  if (key.empty()) return key;
  for (const std::int32_t edge : {box.left, box.top, box.right, box.bottom}) key += "," + std::to_string(edge);
  return key;
}

// The player-sized videos below the box, among the first
// kPlayerVideoCandidates elements one FindAll finds there.
std::vector<FoundVideo> videos_below(const UiaElement& at, const ElementRect& box, const UiaCondition& condition,
                                     const LayoutSettings& settings) {
  const std::vector<UiaElement> found = find_all(at, condition, TreeScope::subtree).value_or(std::vector<UiaElement>{});
  std::vector<FoundVideo> videos;
  std::size_t looked = 0;
  for (std::size_t i = 0; i < found.size() && looked < kPlayerVideoCandidates; ++i) {
    const MarkedVideo marked = marked_video(found[i], settings);
    if (marked.candidate) ++looked;
    const ElementRect r = marked.video ? cached_element_rect(marked.video) : ElementRect{};
    if (!r.ok || !picture_sized(r, settings) || outside_of(r, box)) continue;
    FoundVideo video{r, runtime_id_key(marked.video), marked.framed};
    // A video met by its toggle and by its frame is known by its toggle.
    const auto same = std::find_if(videos.begin(), videos.end(),
                                   [&](const FoundVideo& v) { return !v.key.empty() && v.key == video.key; });
    if (same == videos.end())
      videos.push_back(std::move(video));
    else
      same->framed = same->framed && video.framed;
  }
  return videos;
}

}  // namespace

std::optional<PlayerVideo> find_player_video(const UiaElement& element, std::string* why, bool seek_bar) {
  const auto miss = [&](const char* reason) -> std::optional<PlayerVideo> {
    if (why) *why = reason;
    return std::nullopt;
  };
  const ElementRect own = cached_element_rect(element);
  if (!own.ok) return miss("the element has no box");
  const LayoutSettings settings = read_layout_settings();
  std::optional<UiaCondition> condition;
  int searches = 0;
  const std::uint32_t now = platform::clock().tick_ms();
  UiaElement at = element;
  for (int level = 0; at && level <= kPictureClimb; ++level, at = parent(at)) {
    const ElementRect box = cached_element_rect(at);
    const bool last = is_document(at);
    if (box.ok && picture_sized(box, settings) && !outside_of(own, box)) {
      // A box searched lately counts as searched again, so that a pass
      // decides as the first one over the page did.
      if (searches == kPlayerVideoSearches) return miss("the search spent its calls");
      ++searches;
      const std::string key = box_key(at, box);
      std::optional<std::vector<FoundVideo>> videos = video_searches().find(key, now);
      if (!videos) {
        if (!condition && !(condition = video_condition())) return miss("no condition for a video can be made");
        videos = videos_below(at, box, *condition, settings);
        video_searches().keep(key, now, *videos);
      }
      std::optional<PlayerVideo> best;
      bool held_elsewhere = false;
      for (const FoundVideo& video : *videos) {
        const ElementRect& r = video.rect;
        if (!box_holds_picture(box, r, settings) && !beside_picture(own, r, settings) &&
            !(seek_bar && bar_in_strip_under(own, r, settings))) {
          held_elsewhere = true;
          continue;
        }
        // Of two videos in one box, the one under the element, else the larger.
        const auto area = [](const ElementRect& x) {
          return (static_cast<std::int64_t>(x.right) - x.left) * (static_cast<std::int64_t>(x.bottom) - x.top);
        };
        const bool under = !outside_of(own, r);
        if (!best || (under && outside_of(own, best->video)) ||
            (under == !outside_of(own, best->video) && area(r) > area(best->video)))
          best = PlayerVideo{r, box, video.key, at, {}, level, video.framed};
      }
      if (best) return best;
      if (held_elsewhere) return miss("the nearest box that holds a video holds more than its player");
    }
    if (last) break;
  }
  return miss("no player-sized video in a box around the element");
}

void adopt_player_video(DetectContext& ctx, const PlayerVideo& video) {
  ctx.framed_video = video.framed ? std::optional(video.video) : std::nullopt;
  if (!ctx.picture.rect || ctx.picture.frame) ctx.picture = {video.video, false, video.key};
  ctx.picture.player_video = true;
  ctx.score_flags.insert("video");
}

PictureContents inspect_pass_picture(const UiaElement& element, const ElementRect& picture) {
  const LayoutSettings settings = read_layout_settings();
  const std::optional<UiaCondition> condition = contents_condition();
  // What a level and what one FindAll finds below it say of the picture.
  const auto look_below = [&](const UiaElement& at) {
    PictureContents out;
    const auto look = [&](const UiaElement& one) {
      const NodeProperties p = node_properties(one);
      const PictureContents says =
          picture_contents_of(p.control_type_name, p.name, cached_element_rect(one), picture, settings);
      out.still = out.still || says.still;
      out.bar = out.bar || says.bar;
      out.covered = out.covered || says.covered;
    };
    look(at);
    const std::vector<UiaElement> found =
        condition ? find_all(at, *condition, TreeScope::descendants).value_or(std::vector<UiaElement>{})
                  : std::vector<UiaElement>{};
    for (std::size_t i = 0; i < found.size() && i < kPictureContentsLimit && !out.still; ++i) look(found[i]);
    return out;
  };
  // The first level whose box holds the picture, and the player's box: the
  // outermost level above it that holds no more than the picture and its
  // strips of controls.
  UiaElement first, player;
  UiaElement at = element;
  for (int level = 0; at && level <= kPictureClimb; ++level, at = parent(at)) {
    const ElementRect box = cached_element_rect(at);
    const bool holds = box.ok && !outside_of(picture, box);
    if (first && (!holds || !box_holds_picture(box, picture, settings))) break;
    if (holds) (first ? player : first) = at;
  }
  if (!first) return {};
  PictureContents out = look_below(first);
  // A poster's box may be the picture's own, its bar a sibling of it: the
  // player's box is searched for the bar only (a poster is a still there).
  if (player && !out.still && !out.bar) out.bar = look_below(player).bar;
  return out;
}

std::optional<PlayerVideo> bare_player_box(const UiaElement& element, const PassPicture& picture) {
  if (!picture.frame || !picture.rect) return std::nullopt;
  const PictureContents contents = inspect_pass_picture(element, *picture.rect);
  if (contents.covered || !contents.bar) return std::nullopt;
  UiaElement at = element;
  for (int level = 0; at && level <= kPictureClimb; ++level, at = parent(at)) {
    const ElementRect box = cached_element_rect(at);
    if (box.ok && !outside_of(*picture.rect, box)) return PlayerVideo{*picture.rect, box, {}, at, {}, level};
  }
  return std::nullopt;
}

void forget_player_videos() { video_searches().clear(); }

}  // namespace kv
