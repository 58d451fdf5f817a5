// The check that a road's target belongs to the video it seeks. What only a
// player carries decides, never a library's class: a seek control reads as a
// position in the video's length (a clock, "54 seconds of 3 minutes", a share
// of the length the player shows), it lies across the bottom of the picture,
// and a photo, page, price, zoom, volume or settings control says what it is
// in its texts or in the class and name words of its holders. A count such as
// "2 / 4" or "Photo 4 of 18" reads as a page, never as a time.
#include "seek/target_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

#include "base/text.h"
#include "config/config.h"
#include "config/debug.h"
#include "platform/input.h"
#include "rules/layout.h"
#include "rules/score.h"
#include "rules/bar_edges.h"
#include "seek/engine.h"
#include "uia/uia.h"

namespace kv {
namespace {

using platform::PatternRead;

// The words that name a control of something other than the video's position.
constexpr std::string_view kForeignList = "SeekTargetForeign";
// The words of a spelled time ("54 seconds of 3 minutes").
constexpr std::string_view kTimeUnitList = "MediaTimeUnits";
// The words of a live stream's badge ("LIVE").
constexpr std::string_view kLiveList = "LiveWords";
// Libraries wrap their slider in a few layers inside the player; a player
// more than this far above it is not found (nor anything of the page above).
constexpr int kHolderClimb = 10;
// A seek slider spans at least this share of the picture's width (a control
// row full of buttons leaves it half), and lies within it.
constexpr double kMinSpan = 0.25;
constexpr double kInsideShare = 0.9;
// How far a range's maximum may be from the length the player shows (its
// clock rounds to whole seconds).
constexpr double kLengthSlackMs = 2000;
constexpr double kLengthSlackShare = 0.02;
// How far the focus check climbs towards the page's document: deeper than
// any player's controls sit in a real page.
constexpr int kFocusClimb = 40;

bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

using Phrase = KeywordPhrase;
using ListItem = KeywordItem;

// The list's items as words, compiled with the document.
SharedKeywordItems list_items(std::string_view list) {
  auto state = STATE.lock();
  const auto& lists = state->keyword_index.keyword_words;
  const auto it = lists.find(list);
  return it != lists.end() ? it->second : nullptr;
}

// Words of other scripts run together ("音量調整"): such a word matches
// inside one of the text's; a Latin one matches only a whole word.
bool word_matches(const std::string& listed, const std::string& found) {
  return is_ascii(listed) ? listed == found : found.find(listed) != std::string::npos;
}

bool phrase_in(const Phrase& phrase, const std::vector<std::string>& words) {
  if (phrase.size() > words.size()) return false;
  for (std::size_t at = 0; at + phrase.size() <= words.size(); ++at) {
    std::size_t k = 0;
    while (k < phrase.size() && word_matches(phrase[k], words[at + k])) ++k;
    if (k == phrase.size()) return true;
  }
  return false;
}

bool any_item_in(const SharedKeywordItems& items, const std::vector<std::string>& words) {
  return items && std::any_of(items->begin(), items->end(), [&](const ListItem& item) {
           return std::all_of(item.begin(), item.end(), [&](const Phrase& p) { return phrase_in(p, words); });
         });
}

// Numbers of a text: digits with at most one '.' or ',' inside ("54.0024").
struct Number {
  bool whole = true;
  std::uint64_t value = 0;
};
std::vector<Number> numbers_in(std::string_view text) {
  std::vector<Number> out;
  for (std::size_t i = 0; i < text.size();) {
    if (!is_ascii_digit(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    Number n;
    for (; i < text.size() && is_ascii_digit(static_cast<unsigned char>(text[i])); ++i)
      n.value = std::min<std::uint64_t>(n.value * 10 + static_cast<std::uint64_t>(text[i] - '0'), 1u << 30);
    if (i + 1 < text.size() && (text[i] == '.' || text[i] == ',') &&
        is_ascii_digit(static_cast<unsigned char>(text[i + 1]))) {
      n.whole = false;
      for (++i; i < text.size() && is_ascii_digit(static_cast<unsigned char>(text[i])); ++i) {
      }
    }
    out.push_back(n);
  }
  return out;
}

// A number followed by a time unit: "54 seconds", "1 minute", "3分".
bool spells_time(std::string_view text) {
  const std::vector<std::string> words = text::words(text);
  const SharedKeywordItems units = list_items(kTimeUnitList);
  if (!units) return false;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (!is_ascii_digit(static_cast<unsigned char>(words[i].front()))) continue;
    for (const ListItem& unit : *units)
      if (unit.front().size() == 1 && word_matches(unit.front().front(), words[i + 1])) return true;
  }
  return false;
}

struct Range {
  double value = 0, minimum = 0, maximum = 0;
};
std::optional<Range> range_of(const UiaElement& e) {
  const auto v = pattern_number(e, PatternRead::range_value);
  const auto lo = pattern_number(e, PatternRead::range_minimum);
  const auto hi = pattern_number(e, PatternRead::range_maximum);
  if (!v || !lo || !hi || !std::isfinite(*v) || !std::isfinite(*lo) || !std::isfinite(*hi) || !(*hi > *lo))
    return std::nullopt;
  return Range{*v, *lo, *hi};
}

// A range of a share of the length: from 0 to 1, 100, 1000 or 10000.
bool share_range(const Range& r) {
  return r.minimum == 0 && (r.maximum == 1 || r.maximum == 100 || r.maximum == 1000 || r.maximum == 10000);
}

// A range's end (or value) in seconds or in milliseconds of that length (or time).
bool matches_length(double maximum, std::uint64_t length_ms) {
  const double length = static_cast<double>(length_ms);
  const double slack = std::max(kLengthSlackMs, kLengthSlackShare * length);
  return std::fabs(maximum * 1000 - length) <= slack || std::fabs(maximum - length) <= slack;
}

// The first clock time of the texts, in milliseconds.
std::optional<std::uint64_t> first_clock(const std::vector<std::string>& texts) {
  for (const std::string& t : texts)
    if (const std::vector<std::uint64_t> times = clock_times(t); !times.empty()) return times.front();
  return std::nullopt;
}

// The first time of the texts counted back from an end ("-1:00": a live
// stream's time behind its live edge, or the time left), in milliseconds.
std::optional<std::uint64_t> first_counted_back(const std::vector<std::string>& texts) {
  for (const std::string& t : texts)
    if (text::trim(t).starts_with('-'))
      if (const std::vector<std::uint64_t> times = clock_times(t); !times.empty()) return times.front();
  return std::nullopt;
}

// The element's own texts: its name and its value text.
std::vector<std::string> own_texts(const UiaElement& e, const NodeProperties& p) {
  std::vector<std::string> texts{p.name, p.value};
  if (p.value.empty())
    if (auto legacy = pattern_text(e, PatternRead::legacy_value)) texts.push_back(std::move(*legacy));
  return texts;
}

// Whether the control reads as a place in the video's length; `why` says why not.
// A bar of plain elements has no range: where the player's clock shows the
// time and the length, that is its position.
bool reads_as_position(const UiaElement& control, const std::vector<std::string>& texts, const UiaElement& player,
                       bool plain, std::string& why) {
  const std::optional<Range> range = range_of(control);
  std::optional<std::uint64_t> length;
  bool time = false;
  for (const std::string& t : texts) {
    time = time || reads_as_time(t);
    if (!length) length = length_in(t);
  }
  if (time) {
    // A clock beside a range of something else (a gallery's 500 photos
    // named "1:00"): a range that is no share holds that time and length.
    if (range && !share_range(*range)) {
      // A live stream's range is the window it can seek in (the last
      // minutes), not the length; its time may count back from the live
      // edge, the range's end.
      const bool live =
          !length && range->value >= range->minimum && range->value <= range->maximum && shows_live_badge(player);
      if (length && !matches_length(range->maximum, *length)) {
        why = "range-not-the-length";
        return false;
      }
      const auto back = first_counted_back(texts);
      const bool behind_end = back && matches_length(range->maximum - range->value, *back);
      if (const auto at = first_clock(texts); at && !behind_end && !live && !matches_length(range->value, *at)) {
        why = "range-not-the-time";
        return false;
      }
    }
    return true;
  }
  length = shown_length_ms(player, control);
  // A plain bar beside a clock of the time left: its played part tells the rest.
  if (!length && plain && !range)
    if (const auto played = played_part(control, player)) length = played->length_ms;
  if (!length) {
    why = "no-time-no-length";
    return false;
  }
  const bool percent = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
    return t.find('%') != std::string::npos && percent_from_text(t).has_value();
  });
  if (percent || (range && (share_range(*range) || matches_length(range->maximum, *length)))) return true;
  if (plain && !range) return true;
  why = range ? "range-not-the-length" : "no-position";
  return false;
}

struct Holder {
  UiaElement element;
  NodeProperties properties;
};
struct Holders {
  std::vector<Holder> chain;  // from the element's parent up to the picture, the picture last
  std::optional<ElementRect> picture;
};

// The element's holders up to the first one as large as a video container.
Holders holders_up_to_picture(const UiaElement& e) {
  double min_w = 200, min_h = 200;
  {
    auto state = STATE.lock();
    min_w = config_get_number(*state, {"Rect", "VideoContainerMinWidth"}, min_w);
    min_h = config_get_number(*state, {"Rect", "VideoContainerMinHeight"}, min_h);
  }
  Holders h;
  UiaElement at = parent(e);
  for (int k = 0; at && k < kHolderClimb; ++k, at = parent(at)) {
    NodeProperties p = node_properties(at);
    if (p.control_type_name == "document") break;
    h.chain.push_back({at, std::move(p)});
    // The rectangle the walk fetched the holder with: one round trip less per level.
    const ElementRect r = cached_element_rect(at);
    if (r.ok && rect_size_in_range(r) && static_cast<double>(r.width()) + 1 >= min_w &&
        static_cast<double>(r.height()) + 1 >= min_h) {
      h.picture = r;
      break;
    }
  }
  return h;
}

bool centre_in(const ElementRect& a, const ElementRect& b) {
  const std::int64_t cx = (static_cast<std::int64_t>(a.left) + a.right) / 2;
  const std::int64_t cy = (static_cast<std::int64_t>(a.top) + a.bottom) / 2;
  return cx >= b.left && cx <= b.right && cy >= b.top && cy <= b.bottom;
}

// The same picture or one holding the other: the player the video is in.
bool over_video(const ElementRect& box, const ElementRect& picture) {
  return box.ok && picture.ok && (centre_in(box, picture) || centre_in(picture, box));
}

// Along the bottom band of the picture: a good share of its width within it,
// no taller than a bar, its middle near the bottom edge (faded controls may
// have slid below it).
bool along_bottom(const ElementRect& s, const ElementRect& picture) {
  const LayoutSettings layout = read_layout_settings();
  const std::int64_t covered =
      std::min<std::int64_t>(s.right, picture.right) - std::max<std::int64_t>(s.left, picture.left);
  const double band = layout.bottom_band * static_cast<double>(picture.height());
  const double middle = (static_cast<double>(s.top) + s.bottom) / 2;
  return s.width() > 0 && static_cast<double>(covered) >= kMinSpan * static_cast<double>(picture.width()) &&
         static_cast<double>(covered) >= kInsideShare * static_cast<double>(s.width()) &&
         static_cast<double>(s.height()) <= layout.bar_max_height * static_cast<double>(picture.height()) &&
         std::fabs(middle - picture.bottom) <= band;
}

// Along the bottom of the picture (or of the video in it), or along its top
// (a strip of controls above the picture); an upright slider down a side.
bool along_an_edge(const ElementRect& s, const ElementRect& picture, const ElementRect& video) {
  const auto along = [&](PictureEdge edge) {
    const ElementRect turned = seen_from(edge, s);
    return along_bottom(turned, seen_from(edge, picture)) || along_bottom(turned, seen_from(edge, video));
  };
  const std::span<const PictureEdge> edges = upright(s) ? std::span(kSideEdges) : std::span(kBarEdges);
  return std::any_of(edges.begin(), edges.end(), along);
}

// Whether the pointer rests on the video the target belongs to: on the
// target's picture or on the player around it. The video found from the
// pointer is the first element up from it as large as a picture, which for a
// pointer on a page's text is the column around the text; a player in a frame
// of that column lies inside it, but the pointer is on neither.
bool pointer_on_player_of(const UiaElement& target, const ElementRect& picture) {
  const std::optional<platform::Point32> p = platform::input().cursor_pos();
  if (!p) return false;
  if (rect_holds(picture, *p)) return true;
  const UiaElement player = player_box(target, picture);
  return player && rect_holds(element_rect(player), *p);
}

// A video element is a video whatever words its page gives it (a carousel
// classes its slide's video as the slide's): the element, not its words,
// decides. Firefox's is a plain group, known by the picture-in-picture toggle
// it draws in it; that costs a search, so it is asked only of a group whose
// words would refuse it.
bool is_video_element(const NodeProperties& p) { return p.localized_type == "video"; }
bool is_video_element_or_toggle_group(const UiaElement& e, const NodeProperties& p) {
  return is_video_element(p) || (p.control_type_name == "group" && holds_video_toggle(e));
}
bool is_video_element(const UiaElement& e, const NodeProperties& p, const std::vector<std::string>& words) {
  if (is_video_element(p)) return true;
  return any_item_in(list_items(kForeignList), words) && is_video_element_or_toggle_group(e, p);
}

// A box that holds a video element of about its own size among its children
// is that video's player, whatever the page calls it: a carousel's slide of a
// film holds the film and its controls side by side (Firefox leaves the
// site's unnamed wrapper out, so the slide is the controls' holder). A box
// much larger than its video (a page section) is not.
bool frames_its_video(const Holder& h) {
  const auto children = find_all(h.element, UiaCondition::truth(), TreeScope::children);
  if (!children) return false;
  const ElementRect box = cached_element_rect(h.element);
  return std::any_of(children->begin(), children->end(), [&](const UiaElement& child) {
    return is_video_element_or_toggle_group(child, node_properties(child)) && frames_video(box, element_rect(child));
  });
}

// The words of the element's texts and of its holders' classes and names,
// but for a holder that is the video itself or its player's box.
std::vector<std::string> texts_with_holders(std::vector<std::string> texts, const NodeProperties& own,
                                            const std::vector<Holder>& holders) {
  texts.push_back(own.class_name);
  for (const Holder& h : holders) {
    std::vector<std::string> words = text::words(h.properties.class_name);
    for (std::string& w : text::words(h.properties.name)) words.push_back(std::move(w));
    if (is_video_element(h.element, h.properties, words)) continue;
    // Asked only of a holder whose words would refuse it: the search costs a read per child.
    if (any_item_in(list_items(kForeignList), words) && frames_its_video(h)) continue;
    texts.push_back(h.properties.class_name);
    texts.push_back(h.properties.name);
  }
  return texts;
}

// A photo's, a page's, a price's or a setting's control, by its words or by a count.
std::optional<std::string> foreign_reason(const std::vector<std::string>& own, const std::vector<std::string>& all) {
  if (std::any_of(own.begin(), own.end(), [](const std::string& t) { return reads_as_count(t); })) return "count";
  const SharedKeywordItems foreign = list_items(kForeignList);
  for (const std::string& t : all)
    if (any_item_in(foreign, text::words(t))) return "named-" + text::ascii_lower(text::trim(t)).substr(0, 40);
  return std::nullopt;
}

TargetVerdict refuse(std::string why, bool foreign = false) { return {std::move(why), foreign}; }

// A holder of its own holder's size, moved out of it along a row or a column,
// while that holder encloses the element: a carousel's track of slides,
// translated by whole slides, with the slide shown in the carousel's box. It
// scrolls nothing; a scroller the element was scrolled out of lies where its
// holder lies, or that holder would not enclose the element either.
bool track_moved_aside(const ElementRect& box, const UiaElement& holder, const ElementRect& element) {
  if (!holder || node_properties(holder).control_type_name == "document") return false;
  const ElementRect around = cached_element_rect(holder);
  const auto near = [](std::int64_t a, std::int64_t b) { return std::abs(a - b) <= kEdgeSlack; };
  return around.ok && encloses(around, element) && near(box.width(), around.width()) &&
         near(box.height(), around.height()) && (near(box.left, around.left) || near(box.top, around.top));
}

// The slider and the plain bar: a media position along the picture's bottom.
TargetVerdict check_position_control(const UiaElement& control, const SeekVideo& video, bool plain) {
  const ElementReadScope reads;
  const ElementRect r = cached_element_rect(control);
  if (!r.ok || !rect_size_in_range(r)) return refuse("no-rectangle");
  const NodeProperties p = node_properties(control);
  const std::vector<std::string> own = own_texts(control, p);
  const Holders holders = holders_up_to_picture(control);
  if (auto why = foreign_reason(own, texts_with_holders(own, p, holders.chain))) return refuse(*why, true);
  if (is_volume_slider(control, video.picture)) return refuse("volume");
  if (!holders.picture) return refuse("no-picture-around");
  if (!over_video(*holders.picture, video.picture)) return refuse("not-over-the-video");
  if (!pointer_on_player_of(control, *holders.picture)) return refuse("pointer-off-the-video");
  if (!along_an_edge(r, *holders.picture, video.picture)) return refuse("not-along-the-bottom");
  std::string why;
  if (!reads_as_position(control, own, video.player ? video.player : holders.chain.back().element, plain, why))
    return refuse(why);
  return {};
}

}  // namespace

std::string element_text(const UiaElement& e) {
  if (!e) return "none";
  const NodeProperties p = node_properties(e);
  return log_field(p.control_type_name + ":" + p.class_name + ":" + runtime_id_key(e));
}

std::optional<SeekVideo> seek_video_of(const UiaElement& from) {
  const std::optional<ElementRect> picture = video_box(from);
  if (!picture) return std::nullopt;
  return SeekVideo{*picture, player_box(from, *picture)};
}

TargetVerdict check_seek_slider(const UiaElement& slider, const SeekVideo& video) {
  if (!slider) return refuse("no-target");
  return check_position_control(slider, video, false);
}

TargetVerdict check_seek_bar(const UiaElement& bar, const SeekVideo& video) {
  if (!bar) return refuse("no-target");
  return check_position_control(bar, video, true);
}

TargetVerdict check_seek_button(const UiaElement& button, const SeekVideo& video) {
  if (!button) return refuse("no-target");
  const ElementRect r = element_rect(button);
  const ElementRect box = video.player ? element_rect(video.player) : video.picture;
  if (!r.ok || !box.ok) return refuse("no-rectangle");
  // A button of the player lies inside its box, give or take a border.
  const bool inside = r.left >= box.left - kEdgeSlack && r.right <= box.right + kEdgeSlack &&
                      r.top >= box.top - kEdgeSlack && r.bottom <= box.bottom + kEdgeSlack;
  if (!inside) return refuse("outside-the-player");
  const Holders around = holders_up_to_picture(button);
  if (!around.picture) return refuse("no-picture-around");
  if (!pointer_on_player_of(button, *around.picture)) return refuse("pointer-off-the-video");
  const NodeProperties p = node_properties(button);
  std::vector<Holder> holders;
  const std::string stop = video.player ? runtime_id_key(video.player) : std::string();
  UiaElement at = parent(button);
  for (int k = 0; at && !stop.empty() && k < kHolderClimb && runtime_id_key(at) != stop; ++k, at = parent(at))
    holders.push_back({at, node_properties(at)});
  const std::vector<std::string> own{p.name, p.value};
  if (auto why = foreign_reason({}, texts_with_holders(own, p, holders))) return refuse(*why, true);
  return {};
}

TargetVerdict check_key_target(const UiaElement& target, const SeekVideo& video) {
  if (!target) return refuse("no-target");
  if (!frames_video(element_rect(target), video.picture)) return refuse("does-not-hold-the-video");
  const NodeProperties p = node_properties(target);
  std::vector<std::string> words = text::words(p.class_name);
  for (std::string& w : text::words(p.name)) words.push_back(std::move(w));
  if (is_video_element(target, p, words)) return {};
  if (auto why = foreign_reason({}, {p.name, p.class_name})) return refuse(*why, true);
  return {};
}

TargetVerdict check_focus_in_view(const UiaElement& target) {
  const ElementRect r = element_rect(target);
  if (!r.ok) return {};
  UiaElement at = parent(target);
  for (int k = 0; at && k < kFocusClimb; ++k, at = parent(at)) {
    if (node_properties(at).control_type_name == "document") break;
    const ElementRect box = cached_element_rect(at);
    if (!box.ok || box.width() <= 0 || box.height() <= 0) continue;  // a holder of no size clips nothing
    if (!rects_meet(r, box) && !track_moved_aside(box, parent(at), r)) return refuse("outside-a-holder");
  }
  return {};
}

bool target_accepted(const TargetVerdict& verdict, std::string_view road, const UiaElement& target) {
  if (verdict) return true;
  held_back("SeekTargetRefused",
            "road=" + std::string(road) + "|reason=" + verdict.refusal + "|target=" + element_text(target));
  return false;
}

UiaElement player_control_in(const UiaElement& player) {
  const auto found = player ? find_all(player, UiaCondition::truth(), TreeScope::descendants) : std::nullopt;
  if (!found) return {};
  const auto it = std::find_if(found->begin(), found->end(), [](const UiaElement& e) {
    const NodeProperties p = node_properties(e);
    if (p.control_type_name == "slider") return true;
    if (p.control_type_name == "text") return !clock_times(p.name).empty();
    // The video element, or a control the browser draws in every one (Firefox's picture-in-picture toggle).
    if (video_mark(p.control_type_name, p.localized_type, p.automation_id, p.name) != VideoMark::none) return false;
    const std::string words = p.name + " " + p.class_name;
    return is_play_pause_control(e) || has_listed_word(words, "VideoControlFullscreen") ||
           has_listed_word(words, "VideoControlVolume");
  });
  return it == found->end() ? UiaElement{} : *it;
}

bool holds_video_toggle(const UiaElement& e) {
  const auto children = find_all(e, UiaCondition::truth(), TreeScope::children);
  return children && std::any_of(children->begin(), children->end(), [](const UiaElement& child) {
           const NodeProperties p = node_properties(child);
           return video_mark(p.control_type_name, p.localized_type, p.automation_id, p.name) == VideoMark::toggle;
         });
}

bool in_browsers_own_controls(const UiaElement& control) {
  const UiaElement holder = control ? parent(control) : UiaElement{};
  return holder && is_video_element_or_toggle_group(holder, node_properties(holder));
}

bool shows_live_badge(const UiaElement& player) {
  // A player's own texts and buttons, not a page's worth of them.
  constexpr std::size_t kMostRead = 256;
  const SharedKeywordItems items = list_items(kLiveList);
  const auto found = player && items ? find_all(player, UiaCondition::truth(), TreeScope::descendants) : std::nullopt;
  if (!found) return false;
  for (const UiaElement& e : std::span(*found).first(std::min(found->size(), kMostRead))) {
    const NodeProperties p = node_properties(e);
    if (p.control_type_name != "text" && p.control_type_name != "button") continue;
    const std::vector<std::string> words = text::words(p.name);
    // The badge says only that: a title that mentions a live show is no badge.
    if (std::any_of(items->begin(), items->end(), [&](const ListItem& item) {
          return item.size() == 1 && item.front().size() == words.size() && phrase_in(item.front(), words);
        }))
      return true;
  }
  return false;
}

bool reads_as_time(std::string_view text) { return !clock_times(text).empty() || spells_time(text); }

bool reads_as_count(std::string_view text) {
  if (text.find('%') != std::string_view::npos || reads_as_time(text)) return false;
  const std::vector<Number> numbers = numbers_in(text);
  return numbers.size() == 2 && numbers[0].whole && numbers[1].whole && numbers[1].value >= 1 &&
         numbers[0].value <= numbers[1].value;
}

bool has_listed_word(std::string_view text, std::string_view list) {
  return !text.empty() && any_item_in(list_items(list), text::words(text));
}

}  // namespace kv
