// Element texts (lower-cased), snapshots with their short-lived cache,
// runtime-id keys, rectangles, liveness and the control-type tables.
#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/state.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "base/text.h"
#include "uia/uia.h"
#include "uia/internal.h"

namespace kv {
namespace {

using platform::PropValue;
namespace prop = platform::prop;

// A cached or current property read of one type; none when the read fails or
// the value has another type.
template <class T>
std::optional<T> read_as(const UiaElement& e, int property_id, bool cached) {
  if (!e) return std::nullopt;
  auto v = platform::uia_backend().read_property(*e, property_id, cached);
  if (!v) return std::nullopt;
  if (auto* t = std::get_if<T>(&*v)) return std::move(*t);
  return std::nullopt;
}

constexpr std::size_t kSnapshotNameLimit = 200;

bool valid_control_type(std::int32_t id) { return id >= kFirstControlType && id <= kLastControlType; }

std::string lower(std::string_view s) { return text::unicode_lower(s); }

// The cached properties an element's texts are made of, its rectangle and its
// runtime id, read in one call: scoring measures the elements whose texts it
// reads, and a pass tells the element under the pointer by its id.
enum TextRead : std::size_t {
  kNameRead,
  kClassRead,
  kIdRead,
  kTypeRead,
  kLocalizedRead,
  kValueRead,
  kLegacyValueRead,
  kRectRead,
  kRuntimeIdRead
};
constexpr int kTextProperties[] = {prop::kName,
                                   prop::kClassName,
                                   prop::kAutomationId,
                                   prop::kControlType,
                                   prop::kLocalizedControlType,
                                   prop::kValueValue,
                                   prop::kLegacyIAccessibleValue,
                                   prop::kBoundingRectangle,
                                   prop::kRuntimeId};

bool anything_read(const NodeProperties& p) {
  return !p.name.empty() || !p.class_name.empty() || !p.automation_id.empty() || !p.localized_type.empty() ||
         p.control_type_id != 0;
}

// The control type a read gives, when it is a known one.
std::optional<std::int32_t> control_type_of(const std::optional<PropValue>& v) {
  const auto* id = v ? std::get_if<std::int32_t>(&*v) : nullptr;
  if (id && valid_control_type(*id)) return *id;
  return std::nullopt;
}

const std::string* text_of(const std::optional<PropValue>& v) { return v ? std::get_if<std::string>(&*v) : nullptr; }

std::string lower_text(const std::optional<PropValue>& v) {
  const std::string* t = text_of(v);
  return t ? lower(*t) : std::string();
}

// The live text, for a field whose cached read failed.
std::string current_text(const UiaElement& e, int id) {
  return lower_text(platform::uia_backend().read_property(*e, id, false));
}

std::string cut_name(const std::string& name) {
  if (text::count_scalars(name) <= kSnapshotNameLimit) return name;
  std::size_t pos = 0;
  for (std::size_t n = 0; n < kSnapshotNameLimit && pos < name.size(); ++n) text::decode_utf8(name, pos);
  return name.substr(0, pos) + "...";
}

std::string pointer_key(const UiaElement& e) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(e.get())));
  return buf;
}

using ReadMemo = std::unordered_map<const platform::UiaNode*, uia_detail::ElementReads>;
thread_local ReadMemo* open_memo = nullptr;

// Answers from the scope's entry when it holds the value, else reads and keeps it.
template <class T, class Read>
T remembered(const UiaElement& e, std::optional<T> uia_detail::ElementReads::*slot, Read read) {
  uia_detail::ElementReads* reads = uia_detail::element_reads(e);
  if (reads && reads->*slot) return *(reads->*slot);
  T value = read();
  if (reads) reads->*slot = value;
  return value;
}

using KeyMemo = std::unordered_map<const platform::UiaNode*, std::pair<UiaElement, std::string>>;
thread_local KeyMemo* open_keys = nullptr;

void keep_key(const UiaElement& e, const std::string& key) {
  if (open_keys && e) open_keys->try_emplace(e.get(), e, key);
}

std::string key_text(const std::vector<std::int32_t>& ids) {
  std::string key;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) key += ',';
    key += std::to_string(ids[i]);
  }
  return key;
}

uia_detail::CachedTexts read_cached_texts(const UiaElement& e);
NodeProperties read_node_properties(const UiaElement& element);
ElementRect to_element_rect(const std::optional<PropValue>& v);
std::string read_runtime_id_key(const UiaElement& e);
std::string live_runtime_id_key(const UiaElement& e);

}  // namespace

namespace uia_detail {

ElementReads* element_reads(const UiaElement& element) {
  if (!open_memo || !element) return nullptr;
  auto [it, made] = open_memo->try_emplace(element.get());
  if (made) it->second.element = element;
  return &it->second;
}

}  // namespace uia_detail

RuntimeKeyScope::RuntimeKeyScope() {
  if (open_keys) return;
  open_keys = new KeyMemo();
  owner_ = true;
}

RuntimeKeyScope::~RuntimeKeyScope() {
  if (owner_) delete std::exchange(open_keys, nullptr);
}

void note_runtime_key(const UiaElement& element, const std::string& key) {
  if (!key.empty()) keep_key(element, key);
}

ElementReadScope::ElementReadScope() {
  if (open_memo) return;
  open_memo = new ReadMemo();
  owner_ = true;
}

ElementReadScope::~ElementReadScope() {
  if (!owner_) return;
  delete std::exchange(open_memo, nullptr);
}

namespace {
uia_detail::CachedTexts cached_texts(const UiaElement& e) {
  return remembered(e, &uia_detail::ElementReads::cached_texts, [&] { return read_cached_texts(e); });
}
}  // namespace

NodeProperties cached_node_properties(const UiaElement& e) { return cached_texts(e).properties; }

NodeProperties node_properties(const UiaElement& element) {
  return remembered(element, &uia_detail::ElementReads::properties, [&] { return read_node_properties(element); });
}

std::string runtime_id_key(const UiaElement& e) {
  if (open_keys && e)
    if (const auto it = open_keys->find(e.get()); it != open_keys->end()) return it->second.second;
  std::string key = remembered(e, &uia_detail::ElementReads::runtime_key, [&] {
    if (!uia_detail::element_reads(e)) return read_runtime_id_key(e);
    // In a read scope the id comes with the texts, which the scope keeps.
    std::string cached = cached_texts(e).runtime_key;
    return cached.empty() ? live_runtime_id_key(e) : cached;
  });
  keep_key(e, key);
  return key;
}

KeyedProperties cached_keyed_properties(const UiaElement& e) {
  if (!e) return {};
  uia_detail::CachedTexts c = cached_texts(e);
  std::string key = c.runtime_key.empty() ? live_runtime_id_key(e) : std::move(c.runtime_key);
  return {std::move(key), std::move(c.properties)};
}

namespace {

uia_detail::CachedTexts read_cached_texts(const UiaElement& e) {
  uia_detail::CachedTexts c;
  if (!e) return c;
  auto reads = platform::uia_backend().read_cached_properties(*e, kTextProperties);
  reads.resize(std::size(kTextProperties));  // a short answer counts as failed reads
  NodeProperties& p = c.properties;
  p.name = lower_text(reads[kNameRead]);
  p.class_name = lower_text(reads[kClassRead]);
  p.automation_id = lower_text(reads[kIdRead]);
  if (auto id = control_type_of(reads[kTypeRead])) {
    p.control_type_id = *id;
    p.control_type_name = lower(control_type_name_from_id(*id));
  }
  p.localized_type = lower_text(reads[kLocalizedRead]);
  if (p.control_type_name.empty()) p.control_type_name = p.localized_type;
  // Value pattern value, else the LegacyIAccessible value: the first that is
  // a text with something left after trimming.
  for (std::size_t k : {kValueRead, kLegacyValueRead}) {
    if (const std::string* t = text_of(reads[k]); t && p.value.empty()) p.value = text::trim(*t);
  }
  p.ok = anything_read(p);
  p.rect = to_element_rect(reads[kRectRead]);
  c.name_failed = !reads[kNameRead];
  c.class_failed = !reads[kClassRead];
  c.id_failed = !reads[kIdRead];
  c.localized_failed = !reads[kLocalizedRead];
  c.rect_failed = !reads[kRectRead];
  if (const auto* v = reads[kRuntimeIdRead] ? std::get_if<std::vector<std::int32_t>>(&*reads[kRuntimeIdRead]) : nullptr;
      v && !v->empty())
    c.runtime_key = key_text(*v);
  return c;
}

// A cached read gives the same answer every time, so the cached texts are
// read once; only a field whose cached read failed is read live.
NodeProperties read_node_properties(const UiaElement& element) {
  uia_detail::CachedTexts c = cached_texts(element);
  if (!element) return c.properties;
  UiaElement e = element;
  if (!c.properties.ok) {
    if (const auto request = full_cache_request()) {
      if (UiaElement refreshed = platform::uia_backend().build_updated_cache(*element, *request)) {
        e = std::move(refreshed);
        c = cached_texts(e);
        // The refresh measured the element too: its rectangle costs no second one.
        uia_detail::ElementReads* reads = uia_detail::element_reads(element);
        if (reads && !c.rect_failed && !reads->rect) reads->rect = c.properties.rect;
      }
    }
  }
  NodeProperties& p = c.properties;
  if (p.name.empty() && c.name_failed) p.name = current_text(e, prop::kName);
  if (p.class_name.empty() && c.class_failed) p.class_name = current_text(e, prop::kClassName);
  if (p.automation_id.empty() && c.id_failed) p.automation_id = current_text(e, prop::kAutomationId);
  if (p.control_type_id == 0) {
    if (auto id = control_type_of(platform::uia_backend().read_property(*e, prop::kControlType, false))) {
      p.control_type_id = *id;
    }
  }
  if (p.localized_type.empty() && c.localized_failed) p.localized_type = current_text(e, prop::kLocalizedControlType);
  if (p.control_type_id != 0 && p.control_type_name.empty()) {
    p.control_type_name = lower(control_type_name_from_id(p.control_type_id));
  }
  if (p.control_type_name.empty()) p.control_type_name = p.localized_type;
  p.ok = anything_read(p);
  return p;
}

}  // namespace

NodeSnapshot build_node_snapshot(const UiaElement& element) {
  const NodeProperties p = node_properties(element);
  NodeSnapshot s;
  s.name = cut_name(p.name);
  s.class_name = p.class_name;
  s.automation_id = p.automation_id;
  s.value = p.value;
  s.control_type_name = p.control_type_name;
  s.match_text =
      s.class_name + " | " + s.automation_id + " | " + s.name + " | " + s.value + " | " + s.control_type_name;
  s.brief = "name=" + s.name + " | value=" + s.value + " | type=" + s.control_type_name + " | class=" + s.class_name +
            " | id=" + s.automation_id;
  s.element = element;
  s.control_type_id = p.control_type_id;
  s.built_tick = platform::clock().tick_ms();
  return s;
}

NodeSnapshot node_snapshot(const UiaElement& element) {
  std::string key = runtime_id_key(element);
  if (key.empty()) key = pointer_key(element);
  const std::uint32_t now = platform::clock().tick_ms();
  bool enabled = true;
  std::uint32_t ttl = 0;
  std::uint64_t capacity = 1;
  std::optional<NodeSnapshot> hit;
  WindowHandle target = 0;
  {
    auto state = STATE.lock();
    enabled = state->node_snapshot_enabled;
    ttl = state->node_snapshot_ttl_ms;
    capacity = std::max<std::uint64_t>(state->node_snapshot_max_entries, 1);
    if (enabled) {
      if (auto it = state->node_snapshot_cache.find(key); it != state->node_snapshot_cache.end()) hit = it->second;
      target = state->video.target_window;
    }
  }
  if (!enabled) return build_node_snapshot(element);

  if (hit && platform::ticks_since(now, hit->built_tick) < ttl) {
    if (is_element_alive(hit->element, target)) return *hit;
    auto state = STATE.lock();
    state->node_snapshot_cache.erase(key);
  }
  hit.reset();  // the old entry's element is released outside the lock

  NodeSnapshot snapshot = build_node_snapshot(element);
  NodeSnapshot evicted;
  {
    auto state = STATE.lock();
    auto& cache = state->node_snapshot_cache;
    if (cache.size() >= capacity) {
      auto oldest = std::min_element(cache.begin(), cache.end(), [](const auto& a, const auto& b) {
        return a.second.built_tick < b.second.built_tick;
      });
      evicted = std::move(oldest->second);
      cache.erase(oldest);
    }
    cache.insert_or_assign(key, snapshot);
  }
  return snapshot;
}

std::string node_brief(const UiaElement& element) { return node_snapshot(element).brief; }
std::string node_match_text(const UiaElement& element) { return node_snapshot(element).match_text; }

void reset_node_snapshot_cache(AppState& state) {
  // The watchdog calls this while a stalled worker may still own the
  // elements: the old entries are set aside, never released on this thread.
  static std::mutex lock;
  static std::vector<NodeSnapshotCache> abandoned;
  std::lock_guard guard(lock);
  abandoned.push_back(std::exchange(state.node_snapshot_cache, NodeSnapshotCache()));
}

namespace {

std::string live_runtime_id_key(const UiaElement& e) {
  if (!e) return {};
  const auto ids = platform::uia_backend().runtime_id(*e);
  return ids ? key_text(*ids) : std::string();
}

std::string read_runtime_id_key(const UiaElement& e) {
  if (!e) return {};
  if (auto v = platform::uia_backend().read_property(*e, prop::kRuntimeId, true))
    if (auto* a = std::get_if<std::vector<std::int32_t>>(&*v); a && !a->empty()) return key_text(*a);
  return live_runtime_id_key(e);
}

std::optional<platform::RectL> read_rect(const UiaElement& e, bool cached) {
  return read_as<platform::RectL>(e, prop::kBoundingRectangle, cached);
}

bool rect_valid(const platform::RectL& r) {
  const std::uint32_t w = static_cast<std::uint32_t>(r.right) - static_cast<std::uint32_t>(r.left);
  const std::uint32_t h = static_cast<std::uint32_t>(r.bottom) - static_cast<std::uint32_t>(r.top);
  return w < 2147483647u && h < 2147483647u;
}

ElementRect to_element_rect(const std::optional<PropValue>& v) {
  const auto* r = v ? std::get_if<platform::RectL>(&*v) : nullptr;
  if (!r || !rect_valid(*r)) return {};
  return {true, r->left, r->top, r->right, r->bottom};
}

ElementRect read_element_rect(const UiaElement& element) {
  ElementRect out;
  if (!element) return out;
  const auto request = walk_cache_request();
  if (!request) return out;
  std::optional<platform::RectL> r;
  if (UiaElement refreshed = platform::uia_backend().build_updated_cache(*element, *request)) {
    r = read_rect(refreshed, true);
    if (!r || !rect_valid(*r)) r = read_rect(refreshed, false);
  } else {
    r = read_rect(element, false);
  }
  if (!r || !rect_valid(*r)) return out;
  return {true, r->left, r->top, r->right, r->bottom};
}

}  // namespace

ElementRect element_rect(const UiaElement& element) {
  return remembered(element, &uia_detail::ElementReads::rect, [&] { return read_element_rect(element); });
}

ElementRect cached_element_rect(const UiaElement& element) {
  if (!element) return {};
  // An element fetched with its rectangle is measured by what came with it,
  // also when that says it has none: asking again would answer the same.
  const uia_detail::CachedTexts c = cached_texts(element);
  if (!c.rect_failed) return c.properties.rect;
  return element_rect(element);
}

std::optional<platform::RectL> current_bounding_rectangle(const UiaElement& element) {
  return read_rect(element, false);
}

std::optional<ElementRect> current_element_rect(const UiaElement& element) {
  if (!element) return std::nullopt;
  const auto v = platform::uia_backend().read_property(*element, prop::kBoundingRectangle, false);
  if (!v) return std::nullopt;
  return to_element_rect(v);
}

bool is_element_alive(const UiaElement& element, WindowHandle window) {
  if (!element) return false;
  if (window != 0 && !platform::desktop().is_window(window)) return false;
  auto& backend = platform::uia_backend();
  if (auto pid = read_as<std::int32_t>(element, prop::kProcessId, true); pid && *pid != 0) {
    if (*pid < 0) return false;
    // Opened with the limited query right, so that elements of elevated
    // programs are not taken for dead.
    if (platform::processes().liveness(static_cast<std::uint32_t>(*pid)) != platform::ProcessLiveness::running) {
      return false;
    }
  }
  const auto ids = backend.runtime_id(*element);
  if (ids && !ids->empty()) keep_key(element, key_text(*ids));
  return ids.has_value();
}

std::string control_type_name_from_id(std::int32_t id) {
  auto state = STATE.lock();
  if (auto it = state->control_type_names.find(id); it != state->control_type_names.end()) return it->second;
  return "unknown";
}

}  // namespace kv
