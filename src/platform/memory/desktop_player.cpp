// Seeking's model: controls that come up once the pointer is on the player,
// bars that jump under the pointer, and a player whose position follows the
// keys, presses, value writes and button actions it takes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/memory/desktop_internal.h"

namespace kv::platform {

using namespace mem;

namespace {

constexpr std::uint16_t kVkLeft = 0x25;
constexpr std::uint16_t kVkRight = 0x27;

std::optional<RectL> rect_at(const Json& j, const char* key) {
  const Json& r = member(j, key);
  if (!r.is_object()) return std::nullopt;
  return node_rect(Json{{"rect", r}});
}

// m:ss, or h:mm:ss from an hour on.
std::string clock_text(double seconds) {
  const auto total = static_cast<long long>(std::max(0.0, seconds));
  char buf[32];
  if (total >= 3600) {
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%lld:%02lld", total / 60, total % 60);
  }
  return buf;
}

double json_number_or(const Json& obj, const char* key, double fallback) {
  const Json& v = member(obj, key);
  return v.is_number() ? v.get<double>() : fallback;
}

std::string display_text(std::string format, double time, double duration) {
  const std::pair<const char*, std::string> fields[] = {
      {"{t}", clock_text(time)},
      {"{d}", clock_text(duration)},
      {"{p}", std::to_string(static_cast<int>(duration > 0 ? time / duration * 100 : 0))},
      {"{r}", clock_text(duration - time)}};
  for (const auto& [field, text] : fields) {
    for (auto at = format.find(field); at != std::string::npos; at = format.find(field, at + text.size()))
      format.replace(at, 3, text);
  }
  return format;
}

}  // namespace

void MemoryDesktop::Impl::load_seek_model(MemNode& n, int i, const Json& j) {
  if (const auto z = json_int64(member(j, "z"))) n.z = *z;
  if (const Json& r = member(j, "reveal"); r.is_object()) {
    n.reveal = MemReveal{text_at(r, "area"), static_cast<std::uint32_t>(u64_at(r, "after_ms")), rect_at(r, "rect"),
                         std::nullopt};
    if (const std::uint64_t moves = u64_at(r, "moves"); moves > 1) n.reveal->moves = static_cast<std::uint32_t>(moves);
    if (json_is_true(r, "shown")) n.reveal->woken = clock().tick_ms() - n.reveal->after_ms;
    n.reveal->absent = json_is_true(r, "absent");
    n.reveal->slides = json_is_true(r, "slides");
    n.reveal->passes = json_is_true(r, "passes");
    n.reveal->still_ignored = json_is_true(r, "still_ignored");
    revealing.push_back(i);
  }
  if (const Json& d = member(j, "drifts"); d.is_object()) {
    n.drift = MemDrift{json_number_or(d, "px_per_s", 0) / 1000, clock().tick_ms()};
  }
}

void MemoryDesktop::Impl::load_media(const Json& doc) {
  const Json& j = member(doc, "media");
  if (!j.is_object()) return;
  MemMedia m;
  m.duration = json_number_or(j, "duration", 60);
  m.time = json_number_or(j, "time", 0);
  m.paused = !json_is_false(j, "paused");
  m.started = !json_is_false(j, "started");
  m.key_step = json_number_or(j, "key_step", 5);
  m.bar = text_at(j, "bar");
  m.picture = text_at(j, "picture");
  for (const Json& k : array_at(j, "keys"))
    if (k.is_string()) m.keys.push_back(k.get<std::string>());
  for (const Json& k : array_at(j, "plays"))
    if (k.is_string()) m.plays.push_back(k.get<std::string>());
  for (const Json& k : array_at(j, "vanish_on_seek"))
    if (k.is_string()) m.vanish_on_seek.push_back(k.get<std::string>());
  m.starts_on_seek = json_is_true(j, "starts_on_seek");
  m.plays_on_seek = json_is_true(j, "plays_on_seek");
  m.bar_knows_length = !json_is_true(j, "bar_learns_length");
  m.rate = std::max(0.0, json_number_or(j, "rate", 0));
  m.seek_late_ms = static_cast<std::uint32_t>(u64_at(j, "seek_late_ms"));
  m.played_at = clock().tick_ms();
  if (const Json& b = member(j, "buttons"); b.is_object())
    for (auto it = b.begin(); it != b.end(); ++it) m.buttons[it.key()] = json_number_or(b, it.key().c_str(), 0);
  for (const Json& d : array_at(j, "shows")) {
    MemDisplay display;
    display.rid = text_at(d, "rid");
    for (const auto& [key, kind] : {std::pair{"value", MemDisplay::Kind::value}, std::pair{"name", MemDisplay::Kind::name},
                                    std::pair{"played_in", MemDisplay::Kind::played}}) {
      if (!d.contains(key)) continue;
      display.kind = kind;
      display.format = text_at(d, key);
    }
    display.late_ms = static_cast<std::uint32_t>(u64_at(d, "late_ms"));
    display.whole = json_is_true(d, "whole");
    display.redraw_ms = static_cast<std::uint32_t>(u64_at(d, "redraw_ms"));
    m.displays.push_back(std::move(display));
  }
  media = std::move(m);
  media_seek_to(media->time);
  media_set_paused(media->paused);
}

int MemoryDesktop::Impl::index_of_rid(const std::string& rid) const {
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].key == rid) return static_cast<int>(i);
  return -1;
}

bool MemoryDesktop::Impl::within(int i, const std::string& rid) const {
  for (; i >= 0 && !rid.empty(); i = nodes[i].parent)
    if (nodes[i].key == rid) return true;
  return false;
}

bool MemoryDesktop::Impl::in_reveal_area(int i, const MemReveal& r, Point32 p) const {
  // The node's own area is where it stands while hidden.
  const int area = r.area.empty() ? i : index_of_rid(r.area);
  if (area < 0) return false;
  const auto box = nodes[area].props.find(prop::kBoundingRectangle);
  const auto* b = box == nodes[area].props.end() ? nullptr : std::get_if<RectL>(&box->second);
  return b && contains(*b, p.x, p.y);
}

void MemoryDesktop::Impl::pointer_moved(Point32 p) {
  for (int i : revealing) {
    MemReveal& r = *nodes[i].reveal;
    if (r.woken || !in_reveal_area(i, r, p)) continue;
    if (r.still_ignored && r.moved + 1 >= r.moves && p == sample_cursor) continue;
    if (++r.moved >= r.moves) r.woken = clock().tick_ms();
  }
}

void MemoryDesktop::Impl::media_keys(std::span<const KeyInput> keys) {
  media_play_on();
  if (!media || focused < 0) return;
  const bool takes = std::any_of(media->keys.begin(), media->keys.end(),
                                 [&](const std::string& rid) { return rid == "*" || nodes[focused].key == rid; });
  if (!takes) return;
  for (const KeyInput& k : keys) {
    if (k.up || (k.vk != kVkLeft && k.vk != kVkRight)) continue;
    // A player on its poster starts playing on its first key.
    if (!media->started) media->started = true, media_set_paused(false);
    media_input_seek(media->time + (k.vk == kVkRight ? media->key_step : -media->key_step));
  }
}

void MemoryDesktop::Impl::media_press(Point32 p) {
  media_play_on();
  if (!media) return;
  const int at = node_at(p);
  if (at < 0) return;
  for (const auto& [rid, seconds] : media->buttons) {
    if (within(at, rid)) return media_input_seek(media->time + seconds);
  }
  const int bar = index_of_rid(media->bar);
  if (bar >= 0 && within(at, media->bar)) {
    if (const auto r = rect_of(bar)) {
      const double width = static_cast<double>(r->right) - r->left + 1;
      media_input_seek((static_cast<double>(p.x) - r->left) / width * (media->bar_knows_length ? media->duration : 0));
      media->bar_knows_length = true;
      if ((!media->started && media->starts_on_seek) || media->plays_on_seek)
        media->started = true, media_set_paused(false);
    }
  } else if (within(at, media->picture)) {
    media_set_paused(!media->paused);
  }
}

void MemoryDesktop::Impl::media_set_paused(bool paused) {
  media->paused = paused;
  for (const std::string& rid : media->plays) {
    const int i = index_of_rid(rid);
    if (i < 0) continue;
    if (auto t = nodes[i].patterns.find("Toggle"); t != nodes[i].patterns.end() && t->is_object())
      (*t)["state"] = paused ? 0 : 1;
  }
}

void MemoryDesktop::Impl::media_acted(int i) {
  if (!media) return;
  if (std::find(media->plays.begin(), media->plays.end(), nodes[i].key) != media->plays.end()) {
    media->started = true;
    return media_set_paused(!media->paused);
  }
  // Blink carries out a button's pattern action as a click on it.
  if (const auto b = media->buttons.find(nodes[i].key); b != media->buttons.end())
    media_input_seek(media->time + b->second);
}

void MemoryDesktop::Impl::media_written(int i) {
  if (!media || nodes[i].key != media->bar) return;
  const Json& p = member(nodes[i].patterns, "RangeValue");
  const double value = json_number_or(p, "value", 0), lo = json_number_or(p, "min", 0),
               hi = json_number_or(p, "max", 0);
  if (hi > lo) media_input_seek((value - lo) / (hi - lo) * media->duration);
}

void MemoryDesktop::Impl::media_play_on() {
  if (!media) return;
  const std::uint32_t now = clock().tick_ms();
  // Seeks that landed meanwhile, in their order.
  auto& landing = media->landing;
  while (!landing.empty() && static_cast<std::int32_t>(now - landing.front().first) >= 0) {
    const double to = landing.front().second;
    landing.erase(landing.begin());
    media_seek_to(to);
  }
  if (media->rate > 0) {
    const std::uint32_t since = std::exchange(media->played_at, now);
    if (!media->paused && media->started)
      media_seek_to(media->time + media->rate * ticks_since(now, since) / 1000.0, false);
  }
  if (!media->history.empty()) media_redraw();
}

void MemoryDesktop::Impl::media_input_seek(double time) {
  for (const std::string& rid : media->vanish_on_seek)
    if (const int i = index_of_rid(rid); i >= 0) nodes[i].dead = true;
  if (media->seek_late_ms == 0) return media_seek_to(time);
  media->landing.emplace_back(clock().tick_ms() + media->seek_late_ms, time);
}

void MemoryDesktop::Impl::media_seek_to(double time, bool sought) {
  MemMedia& m = *media;
  m.time = std::clamp(time, 0.0, m.duration);
  const bool late =
      std::any_of(m.displays.begin(), m.displays.end(), [](const MemDisplay& d) { return d.late_ms > 0; });
  if (late) m.history.emplace_back(clock().tick_ms(), m.time);
  media_redraw(sought);
}

void MemoryDesktop::Impl::media_redraw(bool sought) {
  MemMedia& m = *media;
  const std::uint32_t now = clock().tick_ms();
  // Where playback stood `late` ms ago: the last change at or before then.
  auto stood = [&](std::uint32_t late) {
    double at = m.history.empty() ? m.time : m.history.front().second;
    for (const auto& [tick, time] : m.history)
      if (ticks_since(now, tick) >= late) at = time;
    return at;
  };
  std::uint32_t latest = 0;
  for (MemDisplay& d : m.displays) {
    latest = std::max(latest, d.late_ms);
    const int i = index_of_rid(d.rid);
    if (i < 0) continue;
    double time = d.late_ms ? stood(d.late_ms) : m.time;
    if (d.redraw_ms) {
      if (sought || !d.drawn || ticks_since(now, d.drawn_at) >= d.redraw_ms) {
        d.drawn = time;
        d.drawn_at = now;
      }
      time = *d.drawn;
    }
    MemNode& n = nodes[i];
    switch (d.kind) {
      case MemDisplay::Kind::range:
        if (auto r = n.patterns.find("RangeValue"); r != n.patterns.end() && r->is_object()) {
          const double lo = json_number_or(*r, "min", 0), hi = json_number_or(*r, "max", 0);
          const double value = lo + (hi - lo) * (m.duration > 0 ? time / m.duration : 0);
          (*r)["value"] = d.whole ? std::floor(value) : value;
        }
        break;
      case MemDisplay::Kind::value:
        n.props[prop::kValueValue] = display_text(d.format, time, m.duration);
        if (n.patterns.contains("Value")) n.patterns["Value"]["value"] = display_text(d.format, time, m.duration);
        break;
      case MemDisplay::Kind::name:
        n.props[prop::kName] = display_text(d.format, time, m.duration);
        break;
      case MemDisplay::Kind::played: {
        const auto bar = rect_of(index_of_rid(d.format));
        auto& box = n.props[prop::kBoundingRectangle];
        if (auto* r = std::get_if<RectL>(&box); r && bar && m.duration > 0)
          r->right = r->left + static_cast<std::int32_t>((bar->right - bar->left) * (time / m.duration));
        break;
      }
    }
  }
  // The changes every late display has drawn already, but the last of them, are of no more use.
  while (m.history.size() > 1 && ticks_since(now, m.history[1].first) >= latest) m.history.erase(m.history.begin());
}

}  // namespace kv::platform
