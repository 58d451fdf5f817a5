// The seek cache: slider pairs and location-seek history per rule and video
// element, so that the notches of one wheel burst skip the slider search.
#include "config/config.h"
#include "platform/clock.h"
#include "seek/engine.h"
#include "seek/seek.h"
#include "uia/uia.h"

namespace kv {
namespace {

// Removes whatever the key holds now; the entry's elements are released after
// the lock.
void remove_entry(const std::string& key) {
  SeekCacheEntry removed;
  auto state = STATE.lock();
  auto& cache = state->seek.cache;
  if (auto it = cache.find(key); it != cache.end()) {
    removed = std::move(it->second);
    cache.erase(it);
  }
}

}  // namespace

std::optional<std::string> seek_cache_key(std::string_view rule, const UiaElement& element) {
  std::string id = runtime_id_key(element);
  if (id.empty()) return std::nullopt;
  return std::string(rule) + "|" + id;
}

std::optional<SeekCacheHit> seek_cache_lookup(const std::optional<std::string>& key, bool enabled, std::uint32_t ttl_ms,
                                              WindowHandle target_window) {
  if (!enabled || !key) return std::nullopt;
  SeekCacheEntry entry;
  {
    auto state = STATE.lock();
    const auto it = state->seek.cache.find(*key);
    if (it == state->seek.cache.end()) return std::nullopt;
    entry = it->second;
  }
  if (platform::ticks_since(platform::clock().tick_ms(), entry.stamp) > ttl_ms) {
    remove_entry(*key);
    return std::nullopt;
  }
  SeekCacheHit hit;
  static_cast<SeekHistory&>(hit) = entry;
  hit.slider_rect = entry.slider_rect;
  if (entry.pressed) {
    // The engine reads their position first: one that no longer answers
    // sends it back to the search (seek_cache_remove), at no cost to the rest
    // of a burst.
    hit.pressed = true;
    hit.pressed_key = std::move(entry.pressed_key);
    hit.primary = std::move(entry.primary);
    hit.alternative = std::move(entry.alternative);
    return hit;
  }
  const bool primary_alive = is_element_alive(entry.primary, target_window);
  const bool alternative_alive = is_element_alive(entry.alternative, target_window);
  if (!primary_alive && !alternative_alive) {
    remove_entry(*key);
    return std::nullopt;
  }
  if (primary_alive) hit.primary = std::move(entry.primary);
  if (alternative_alive) hit.alternative = std::move(entry.alternative);
  return hit;
}

void seek_cache_remove(const std::string& key) { remove_entry(key); }

void seek_cache_insert(std::string key, SeekCacheEntry entry) {
  if (key.empty()) return;
  SeekCacheEntry dropped;
  auto state = STATE.lock();
  const std::int64_t capacity = config_get_int(*state, {"Cache", "NativeSeekCacheMaxEntries"}, 50);
  auto& cache = state->seek.cache;
  if (auto it = cache.find(key); it != cache.end()) {
    dropped = std::exchange(it->second, std::move(entry));
    return;
  }
  // Compared unsigned: a negative capacity never evicts, 0 keeps one entry.
  if (cache.size() >= static_cast<std::uint64_t>(capacity) && !cache.empty()) {
    const auto oldest = std::min_element(cache.begin(), cache.end(),
                                         [](const auto& a, const auto& b) { return a.second.stamp < b.second.stamp; });
    dropped = std::move(oldest->second);
    cache.erase(oldest);
  }
  cache.emplace(std::move(key), std::move(entry));
}

void reset_seek_cache(AppState& state) {
  // The entries' elements may belong to a stalled worker's apartment: they
  // are abandoned, never released on this thread.
  for (auto& [key, entry] : state.seek.cache) {
    (void)entry.primary.detach();
    (void)entry.alternative.detach();
  }
  state.seek.cache.clear();
}

}  // namespace kv
