#include "platform/memory/memory_desktop.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>
#include <unordered_map>
#include <utility>

#include "base/fsutil.h"
#include "base/json.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "base/text.h"
#include "platform/uia_types.h"

namespace kv::platform {
namespace {

// ---- JSON helpers: the sample reader's tolerance ----------------------------

// The replay's bounds on a sample, so that a hostile one costs no more here:
// the whole file, and any one text in it.
constexpr std::uint64_t kMaxFileBytes = 64 * 1024 * 1024;
constexpr std::size_t kMaxTextBytes = 64 * 1024;

std::string bounded_text(const std::string& s) { return std::string(text::utf8_prefix(s, kMaxTextBytes)); }

std::int32_t low32(const Json& v) {
  if (v.is_number_integer()) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v.get<std::int64_t>()));
  if (v.is_number_unsigned()) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v.get<std::uint64_t>()));
  return 0;
}

std::int32_t int_at(const Json& obj, const char* key, std::int32_t fallback = 0) {
  if (!obj.is_object() || !obj.contains(key)) return fallback;
  const Json& v = obj[key];
  return (v.is_number_integer() || v.is_number_unsigned()) ? low32(v) : fallback;
}

std::uint64_t u64_at(const Json& obj, const char* key, std::uint64_t fallback = 0) {
  if (!obj.is_object() || !obj.contains(key)) return fallback;
  const Json& v = obj[key];
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return fallback;
}

std::string text_at(const Json& obj, const char* key) { return bounded_text(json_text_or(obj, key, "")); }

const Json& member(const Json& obj, const char* key) {
  static const Json kNull;
  const Json* v = json_member(obj, key);
  return v ? *v : kNull;
}

const Json& array_at(const Json& obj, const char* key) {
  static const Json kEmpty = Json::array();
  const Json& v = member(obj, key);
  return v.is_array() ? v : kEmpty;
}

PropValue json_prop(const Json& v) {
  if (v.is_string()) return bounded_text(v.get_ref<const std::string&>());
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_integer() || v.is_number_unsigned()) return low32(v);
  if (v.is_number_float()) return v.get<double>();
  return std::monostate{};
}

// Node rectangles follow the sample: w and h are inclusive pixel counts.
std::optional<RectL> node_rect(const Json& node) {
  const Json& ltrb = member(node, "rect_ltrb");
  if (ltrb.is_array() && ltrb.size() == 4) return RectL{low32(ltrb[0]), low32(ltrb[1]), low32(ltrb[2]), low32(ltrb[3])};
  const Json& r = member(node, "rect");
  if (!r.is_object() || !r.contains("l") || !r.contains("t") || !r.contains("w") || !r.contains("h")) {
    return std::nullopt;
  }
  const auto l = static_cast<std::uint32_t>(int_at(r, "l")), t = static_cast<std::uint32_t>(int_at(r, "t"));
  const auto w = static_cast<std::uint32_t>(int_at(r, "w")), h = static_cast<std::uint32_t>(int_at(r, "h"));
  return RectL{static_cast<std::int32_t>(l), static_cast<std::int32_t>(t), static_cast<std::int32_t>(l + w - 1),
               static_cast<std::int32_t>(t + h - 1)};
}

// Window rectangles: w and h are right − left and bottom − top.
std::optional<RectL> window_rect_of(const Json& w) {
  const Json& r = member(w, "rect");
  if (!r.is_object()) return std::nullopt;
  const auto l = static_cast<std::uint32_t>(int_at(r, "l")), t = static_cast<std::uint32_t>(int_at(r, "t"));
  return RectL{static_cast<std::int32_t>(l), static_cast<std::int32_t>(t),
               static_cast<std::int32_t>(l + static_cast<std::uint32_t>(int_at(r, "w"))),
               static_cast<std::int32_t>(t + static_cast<std::uint32_t>(int_at(r, "h")))};
}

bool contains(const RectL& r, std::int32_t x, std::int32_t y) {
  return x >= r.left && x < r.right + 1 && y >= r.top && y < r.bottom + 1;
}

int property_id_from_name(const Json& v) {
  if (v.is_number_integer()) return v.get<int>();
  static const std::unordered_map<std::string, int> kNames = {
      {"rid", prop::kRuntimeId},       {"rect", prop::kBoundingRectangle},
      {"pid", prop::kProcessId},       {"type", prop::kControlType},
      {"ctltype", prop::kControlType}, {"localized", prop::kLocalizedControlType},
      {"name", prop::kName},           {"id", prop::kAutomationId},
      {"class", prop::kClassName},     {"hwnd", prop::kNativeWindowHandle},
      {"value", prop::kValueValue},    {"legacy_value", prop::kLegacyIAccessibleValue}};
  if (v.is_string()) {
    auto it = kNames.find(v.get<std::string>());
    if (it != kNames.end()) return it->second;
  }
  return -1;
}

// A fault list: true (every property) or an array of ids / names.
struct PropFaults {
  bool all = false;
  std::set<int> ids;
  void load(const Json& v) {
    if (v.is_boolean()) all = v.get<bool>();
    if (v.is_array()) {
      for (const Json& item : v) ids.insert(property_id_from_name(item));
    }
  }
  bool hits(int id) const { return all || ids.count(id) != 0; }
};

constexpr std::uint32_t kWmMouseMove = 0x0200;
constexpr std::uint32_t kWmLButtonDown = 0x0201;
constexpr std::uint16_t kVkLeft = 0x25;
constexpr std::uint16_t kVkRight = 0x27;

std::string hex(std::uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

std::string number_text(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

}  // namespace

// ---- model -----------------------------------------------------------------------

// Seeking's model (README, "Seeking's model"): controls that come up only
// once the pointer is on the player, a bar that jumps when the pointer lands
// on it, and a player whose position follows the input it takes.
struct MemReveal {
  std::string area;  // rid of the element the pointer comes onto; empty: the node itself
  std::uint32_t after_ms = 0;
  std::optional<RectL> rect;           // where the node stands once shown
  std::optional<std::uint32_t> woken;  // when the pointer came onto the area
  // The moves onto the area it takes: a player may drop the first one after
  // its controls faded.
  std::uint32_t moves = 1;
  std::uint32_t moved = 0;
  // Out of the tree until shown, not merely offscreen: some players take
  // their faded controls out of the accessibility tree.
  bool absent = false;
  // On screen all along, where it stands until the pointer comes, then at
  // `rect`: faded controls that slide into place as they come up.
  bool slides = false;
};

struct MemShift {
  RectL rect{};
  bool once = false;
};

// One place the position shows: a RangeValue, or a Value or name text made
// from a format with {t} (the time as m:ss), {d} (the length) and {p} (percent).
struct MemDisplay {
  std::string rid;
  enum class Kind { range, value, name } kind = Kind::range;
  std::string format;
};

struct MemMedia {
  double duration = 60, time = 0;
  bool paused = true, started = true;
  std::vector<MemDisplay> displays;
  std::vector<std::string> keys;  // rids that seek on arrow keys while focused; "*": any
  double key_step = 5;
  std::string bar, picture;
  std::map<std::string, double> buttons;  // rid -> seconds a press (or its pattern action) moves
};

struct MemNode {
  int parent = -1;
  std::vector<int> children;
  std::map<int, PropValue> props;
  std::vector<std::int32_t> runtime_id;
  std::string key;
  std::uint64_t hwnd = 0;
  bool dead = false;
  std::int64_t vanish_after_calls = -1;
  PropFaults cached_fails, current_fails;
  bool walk_fails = false, find_all_fails = false, find_all_empty = false, find_first_fails = false,
       refresh_fails = false;
  bool focus_fails = false;
  std::uint32_t find_all_ms = 0;
  std::uint32_t read_ms = 0;
  Json patterns = Json::object();
  std::optional<PointD> clickable;
  std::optional<MemReveal> reveal;
  std::optional<MemShift> shift;
  std::int64_t z = 0;  // "z": painted over siblings of a lower one, whatever their order
};

struct MemWindow {
  std::uint64_t hwnd = 0;
  std::uint64_t parent = 0;
  std::vector<std::uint64_t> children;
  std::string cls, title;
  std::optional<RectL> rect;
  std::uint32_t pid = 0;
  bool hung = false;
  bool visible = true;
};

struct MemProcess {
  std::string name, path;
  bool protected_ = false;  // even the limited query is refused
  bool exited = false;
};

struct MemClientObj final : UiaClient {};
struct MemRequestObj final : UiaCacheRequest {
  std::vector<int> ids;
};
struct MemWalkerObj final : UiaWalker {
  UiaCondition condition;
};
struct MemElement final : UiaNode {
  int index = 0;
  std::map<int, PropValue> cache;
};

struct MemoryDesktop::Impl {
  mutable std::mutex lock;
  std::vector<MemNode> nodes;
  int root = -1;
  int pointer_node = -1;
  Point32 sample_cursor;
  std::map<std::uint64_t, MemWindow> windows;
  std::vector<std::uint64_t> top_windows;  // z-order, topmost first
  std::map<std::uint32_t, MemProcess> procs;
  std::uint32_t next_pid = 1000;

  // faults of the whole desktop
  std::optional<std::string> create_client_error;
  std::int32_t init_hresult = 0;
  bool cache_request_fails = false, walker_fails = false, conditions_fail = false, efp_fails = false;
  std::set<int> bad_properties;

  // input and processes
  std::vector<std::string> log;
  std::optional<Point32> cursor;
  std::set<int> keys_down;
  bool elevated = false;
  std::uint32_t self_pid = 4242;
  std::uint64_t working_set = 0;
  std::uint32_t dpi = 96;
  std::uint64_t foreground = 0;
  bool foreground_locked = false;  // SetForegroundWindow refused, as for a background program
  bool start_fails = false;
  bool started_running = true;
  int exit_code = -1;

  std::map<std::string, std::uint64_t> calls;
  std::uint64_t total_calls = 0;

  // seeking's model (defined with the desktop's input below)
  bool later_on_top = false;  // "later_siblings_on_top": the hit test's painting order
  int focused = -1;
  std::vector<int> revealing, shifting;  // nodes with "reveal" and with "shifts"
  std::optional<MemMedia> media;
  void load_seek_model(MemNode& n, int i, const Json& j);
  void load_media(const Json& doc);
  int index_of_rid(const std::string& rid) const;
  bool within(int i, const std::string& rid) const;
  bool shown(int i) const;
  bool woken(const MemReveal& r) const { return r.woken && ticks_since(clock().tick_ms(), *r.woken) >= r.after_ms; }
  // Left out of walks and searches, with everything below it.
  bool out_of_tree(int i) const { return nodes[i].dead || (nodes[i].reveal && nodes[i].reveal->absent && !shown(i)); }
  std::optional<RectL> rect_of(int i) const;
  int node_at(Point32 p);
  void pointer_moved(Point32 p);
  void media_keys(std::span<const KeyInput> keys);
  void media_press(Point32 p);
  void media_written(int i);
  void media_acted(int i);
  void media_seek_to(double time);

  void count(const char* kind) {
    ++calls[kind];
    ++total_calls;
  }

  // Touching a node counts against its remaining life.
  bool alive(int i) {
    MemNode& n = nodes[i];
    if (n.dead) return false;
    if (n.vanish_after_calls >= 0 && n.vanish_after_calls-- == 0) n.dead = true;
    return !n.dead;
  }

  // The element of a hidden window is not under any point, like the real thing.
  bool hidden(int i) const {
    const auto w = windows.find(nodes[i].hwnd);
    return nodes[i].hwnd != 0 && w != windows.end() && !w->second.visible;
  }

  int index_of(const UiaNode& node) const { return static_cast<const MemElement&>(node).index; }

  PropValue current(int i, int id) const {
    if (id == prop::kBoundingRectangle && nodes[i].reveal && nodes[i].reveal->rect &&
        (nodes[i].reveal->slides ? woken(*nodes[i].reveal) : shown(i)))
      return *nodes[i].reveal->rect;
    if (id == prop::kIsOffscreen && !shown(i)) return true;
    const auto& props = nodes[i].props;
    auto it = props.find(id);
    return it == props.end() ? PropValue{} : it->second;
  }

  Ref<UiaNode> make(int i, const UiaCacheRequest* request) {
    auto* e = new MemElement;
    e->index = i;
    if (request) {
      for (int id : static_cast<const MemRequestObj*>(request)->ids) e->cache[id] = current(i, id);
    }
    return Ref<UiaNode>(e);
  }

  std::uint32_t ensure_process(const std::string& name) {
    for (auto& [pid, p] : procs) {
      if (text::ascii_lower(p.name) == text::ascii_lower(name)) return pid;
    }
    const std::uint32_t pid = next_pid++;
    procs[pid] = {name, "C:\\Program Files\\" + name, false, false};
    return pid;
  }

  bool matches(int i, const UiaCondition& c) const {
    using Kind = UiaCondition::Kind;
    switch (c.kind) {
      case Kind::always:
        return true;
      case Kind::all_of:
        return std::all_of(c.operands.begin(), c.operands.end(), [&](const auto& o) { return matches(i, o); });
      case Kind::any_of:
        return std::any_of(c.operands.begin(), c.operands.end(), [&](const auto& o) { return matches(i, o); });
      case Kind::negate:
        return !c.operands.empty() && !matches(i, c.operands.front());
      case Kind::property:
        break;
    }
    const PropValue have = current(i, c.property_id);
    const auto* want = std::get_if<std::string>(&c.value);
    const auto* got = std::get_if<std::string>(&have);
    if (!want || !got) return have == c.value;
    std::string a = *got, b = *want;
    if (c.flags & kConditionIgnoreCase) {
      a = text::unicode_lower(a);
      b = text::unicode_lower(b);
    }
    return (c.flags & kConditionSubstring) ? a.find(b) != std::string::npos : a == b;
  }

  // In document order. The walk keeps its own stack: a loaded desktop may be
  // hundreds of thousands of levels deep.
  void collect(int i, TreeScope scope, std::vector<int>& out) {
    if (scope == TreeScope::element || scope == TreeScope::subtree) out.push_back(i);
    if (scope == TreeScope::children) {
      for (int c : nodes[i].children) {
        if (!out_of_tree(c)) out.push_back(c);
      }
      return;
    }
    if (scope != TreeScope::descendants && scope != TreeScope::subtree) return;
    std::vector<int> stack;
    const auto push_children = [&](int at) {
      const std::vector<int>& children = nodes[at].children;
      for (auto c = children.rbegin(); c != children.rend(); ++c) {
        if (!out_of_tree(*c)) stack.push_back(*c);
      }
    };
    push_children(i);
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      out.push_back(at);
      push_children(at);
    }
  }

  int add_node(const Json& j, int parent_index) {
    const int i = static_cast<int>(nodes.size());
    nodes.emplace_back();
    MemNode& n = nodes.back();
    n.parent = parent_index;
    auto put_text = [&](const char* key, int id) {
      if (j.contains(key)) n.props[id] = json_prop(j[key]);
    };
    put_text("name", prop::kName);
    put_text("class", prop::kClassName);
    put_text("id", prop::kAutomationId);
    put_text("localized", prop::kLocalizedControlType);
    put_text("value", prop::kValueValue);
    put_text("legacy_value", prop::kLegacyIAccessibleValue);
    if (j.contains("ctltype")) {
      n.props[prop::kControlType] = low32(j["ctltype"]);
    } else if (j.contains("type") && j["type"].is_string()) {
      n.props[prop::kControlType] = control_type_id_from_name(j["type"].get<std::string>());
    }
    if (auto r = node_rect(j)) n.props[prop::kBoundingRectangle] = *r;
    if (j.contains("rid") && j["rid"].is_string()) {
      const std::string rid = bounded_text(j["rid"].get<std::string>());
      std::size_t pos = 0;
      while (pos < rid.size()) {
        std::size_t end = rid.find(',', pos);
        if (end == std::string::npos) end = rid.size();
        n.runtime_id.push_back(static_cast<std::int32_t>(std::strtol(rid.substr(pos, end - pos).c_str(), nullptr, 10)));
        pos = end + 1;
      }
      n.key = rid;
    } else {
      n.runtime_id = {7, i};
      n.key = "7," + std::to_string(i);
    }
    n.hwnd = u64_at(j, "hwnd");
    if (j.contains("pid")) n.props[prop::kProcessId] = int_at(j, "pid");
    n.patterns = member(j, "patterns").is_object() ? member(j, "patterns") : Json::object();
    if (const Json& cp = member(j, "clickable"); cp.is_object()) {
      n.clickable = PointD{cp.value("x", 0.0), cp.value("y", 0.0)};
    }
    if (const Json& f = member(j, "focusable"); f.is_boolean()) n.props[prop::kIsKeyboardFocusable] = f.get<bool>();
    if (const Json& raw = member(j, "props"); raw.is_object()) {
      for (auto it = raw.begin(); it != raw.end(); ++it) {
        n.props[std::atoi(it.key().c_str())] = json_prop(it.value());
      }
    }
    // Files written before the key existed keep focusing anything.
    n.props.try_emplace(prop::kIsKeyboardFocusable, true);
    const Json& f = member(j, "faults");
    n.dead = json_is_true(f, "dead");
    if (f.contains("vanish_after_calls")) n.vanish_after_calls = int_at(f, "vanish_after_calls");
    n.cached_fails.load(member(f, "cached_read_fails"));
    n.current_fails.load(member(f, "current_read_fails"));
    n.walk_fails = json_is_true(f, "walk_fails");
    n.find_all_fails = json_is_true(f, "find_all_fails");
    n.find_all_empty = json_is_true(f, "find_all_empty");
    n.find_first_fails = json_is_true(f, "find_first_fails");
    n.refresh_fails = json_is_true(f, "cache_refresh_fails");
    n.focus_fails = json_is_true(f, "focus_fails");
    n.find_all_ms = static_cast<std::uint32_t>(u64_at(f, "find_all_ms"));
    n.read_ms = static_cast<std::uint32_t>(u64_at(f, "read_ms"));
    load_seek_model(n, i, j);
    return i;
  }

  int add_subtree(const Json& j, int parent_index) {
    if (!j.is_object()) return -1;
    const int i = add_node(j, parent_index);
    for (const Json& c : array_at(j, "children")) {
      const int ci = add_subtree(c, i);
      if (ci >= 0) nodes[i].children.push_back(ci);
    }
    return i;
  }

  static bool same_node(const Json& a, const Json& b) {
    for (const char* k : {"type", "class", "id", "name", "rect"}) {
      if (member(a, k) != member(b, k)) return false;
    }
    return true;
  }

  // Levels run from the element under the pointer up to the desktop; each
  // level's children list holds the level below without its runtime id.
  void load_sample_levels(const Json& levels, const Json& descendants) {
    int below = -1;
    const Json* below_json = nullptr;
    std::vector<int> chain(levels.size(), -1);
    for (std::size_t k = 0; k < levels.size(); ++k) {
      const Json& node = member(levels[k], "node");
      chain[k] = add_node(node.is_object() ? node : Json::object(), -1);
    }
    for (std::size_t k = 0; k < levels.size(); ++k) {
      const int i = chain[k];
      if (k == 0) {
        const Json& kids = descendants.empty() ? array_at(levels[0], "children") : descendants;
        for (const Json& c : kids) {
          const int ci = add_subtree(c, i);
          if (ci >= 0) nodes[i].children.push_back(ci);
        }
      } else {
        below = chain[k - 1];
        below_json = &member(levels[k - 1], "node");
        bool placed = false;
        for (const Json& c : array_at(levels[k], "children")) {
          if (!placed && same_node(c, *below_json)) {
            nodes[i].children.push_back(below);
            placed = true;
            continue;
          }
          const int ci = add_subtree(c, i);
          if (ci >= 0) nodes[i].children.push_back(ci);
        }
        if (!placed) nodes[i].children.insert(nodes[i].children.begin(), below);
        nodes[below].parent = i;
      }
    }
    if (!chain.empty()) {
      root = chain.back();
      pointer_node = chain.front();
    }
  }

  // Each handle names one window: a window listed inside itself, or a second
  // window with its handle, would make the walks up and down the windows endless.
  std::optional<std::string> listing_error(std::uint64_t h, std::uint64_t parent_hwnd) const {
    if (h == MEMORY_DESKTOP_WINDOW) return "window " + hex(h) + " has the desktop window's handle";
    if (!windows.count(h)) return std::nullopt;
    for (std::uint64_t p = parent_hwnd; p; p = windows.at(p).parent) {
      if (p == h) return "window " + hex(h) + " is listed inside itself";
    }
    return "window " + hex(h) + " is listed twice";
  }

  void add_window(const Json& w, std::uint64_t parent_hwnd) {
    MemWindow win;
    win.hwnd = u64_at(w, "hwnd");
    if (win.hwnd == 0) return;
    if (auto error = listing_error(win.hwnd, parent_hwnd)) {
      if (!load_error) load_error = std::move(error);
      return;
    }
    win.parent = parent_hwnd;
    win.cls = text_at(w, "class");
    win.title = text_at(w, "title");
    // A title as UTF-16 code units can hold what JSON text cannot (lone surrogates).
    if (const Json& units = member(w, "title_utf16"); units.is_array()) {
      std::u16string title;
      for (const Json& u : units) title.push_back(static_cast<char16_t>(low32(u)));
      win.title = text::utf16_to_utf8(title);
    }
    win.visible = !json_is_false(w, "visible");
    win.rect = window_rect_of(w);
    win.hung = json_is_true(w, "hung");
    if (const Json& f = member(w, "faults"); f.contains("vanish_after_calls")) {
      window_lives[win.hwnd] = int_at(f, "vanish_after_calls");
    }
    if (w.contains("pid")) {
      win.pid = static_cast<std::uint32_t>(u64_at(w, "pid"));
      if (!text_at(w, "process").empty() && !procs.count(win.pid)) {
        procs[win.pid] = {text_at(w, "process"), "C:\\Program Files\\" + text_at(w, "process"), false, false};
      }
    } else if (!text_at(w, "process").empty()) {
      win.pid = ensure_process(text_at(w, "process"));
    } else if (parent_hwnd) {
      win.pid = windows[parent_hwnd].pid;
    }
    const std::uint64_t h = win.hwnd;
    windows[h] = win;
    if (parent_hwnd) {
      windows[parent_hwnd].children.push_back(h);
    } else {
      top_windows.push_back(h);
    }
    for (const Json& c : array_at(w, "children")) add_window(c, h);
  }

  // A node without a process id takes its window's, else its parent's; with
  // its own stack, as a loaded desktop may be very deep.
  void inherit_pids(int root_index) {
    std::vector<std::pair<int, std::int32_t>> stack{{root_index, 0}};
    while (!stack.empty()) {
      auto [i, pid] = stack.back();
      stack.pop_back();
      MemNode& n = nodes[i];
      if (!n.props.count(prop::kProcessId)) {
        if (auto w = windows.find(n.hwnd); n.hwnd && w != windows.end()) pid = static_cast<std::int32_t>(w->second.pid);
        n.props[prop::kProcessId] = pid;
      } else if (const auto* own = std::get_if<std::int32_t>(&n.props[prop::kProcessId])) {
        pid = *own;
      }
      if (n.hwnd) n.props[prop::kNativeWindowHandle] = static_cast<std::int32_t>(n.hwnd);
      for (int c : n.children) stack.emplace_back(c, pid);
    }
  }

  // The topmost window of `order` whose rectangle holds the point. The
  // rectangles are copied once into a flat list: desktops of thousands of
  // windows are hit-tested thousands of times in tests.
  std::optional<std::uint64_t> window_at(const std::vector<std::uint64_t>& order, Point32 p) {
    auto& flat = hit_lists[&order];
    if (flat.size() != order.size()) {
      flat.clear();
      for (std::uint64_t h : order) {
        const MemWindow& w = windows.at(h);
        flat.push_back({w.visible ? w.rect.value_or(RectL{0, 0, 0, 0}) : RectL{0, 0, 0, 0}, h});
      }
    }
    const std::size_t n = flat.size();
    const HitEntry* e = flat.data();
    for (std::size_t i = 0; i < n; ++i) {
      const RectL& r = e[i].rect;
      if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return e[i].hwnd;
    }
    return std::nullopt;
  }
  struct HitEntry {
    RectL rect;
    std::uint64_t hwnd;
  };
  std::map<const std::vector<std::uint64_t>*, std::vector<HitEntry>> hit_lists;

  // The first fault of the file that refuses it.
  std::optional<std::string> load_error;

  // Windows that close after that many more calls that look them up.
  std::map<std::uint64_t, std::int64_t> window_lives;

  void remove_window(std::uint64_t h) {
    auto it = windows.find(h);
    if (it == windows.end()) return;
    for (const std::uint64_t child : std::vector<std::uint64_t>(it->second.children)) remove_window(child);
    auto& siblings = it->second.parent ? windows[it->second.parent].children : top_windows;
    std::erase(siblings, h);
    windows.erase(h);
    window_lives.erase(h);
    hit_lists.clear();
  }
  void touch_window(std::uint64_t h) {
    auto it = window_lives.find(h);
    if (it != window_lives.end() && it->second-- == 0) remove_window(h);
  }
};

// ---- loading ------------------------------------------------------------------------

MemoryDesktop::MemoryDesktop() : impl_(std::make_unique<Impl>()) {}
MemoryDesktop::~MemoryDesktop() = default;

Result<std::unique_ptr<MemoryDesktop>> MemoryDesktop::from_file(const std::string& path) {
  // A pipe or a device would block the read or never end it.
  std::error_code ec;
  const auto status = std::filesystem::status(fs::path_from_utf8(path), ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    return Error{"cannot read desktop " + path + ": not a regular file"};
  auto bytes = read_file(path, kMaxFileBytes);
  if (!bytes) return Error{"cannot read desktop " + path + ": " + bytes.error()};
  auto doc = parse_json(*bytes);
  if (!doc) return Error{"desktop " + path + " is not JSON: " + doc.error()};
  auto desktop = from_json(*doc);
  if (!desktop) return Error{desktop.error() + " (" + path + ")"};
  return desktop;
}

Result<std::unique_ptr<MemoryDesktop>> MemoryDesktop::from_json(const Json& doc) {
  std::unique_ptr<MemoryDesktop> d(new MemoryDesktop());
  Impl& m = *d->impl_;
  for (const Json& p : array_at(doc, "processes")) {
    const auto pid = static_cast<std::uint32_t>(u64_at(p, "pid"));
    const std::string name = text_at(p, "name");
    std::string path = text_at(p, "path");
    if (path.empty()) path = "C:\\Program Files\\" + name;
    m.procs[pid] = {name, path, json_is_true(p, "protected"), json_is_true(p, "exited")};
    m.next_pid = std::max(m.next_pid, pid + 1);
  }
  for (const Json& w : array_at(doc, "windows")) m.add_window(w, 0);
  if (m.load_error) return Error{"desktop refused: " + *m.load_error};

  const Json& window = member(doc, "window");
  const std::uint64_t sample_hwnd = u64_at(window, "hwnd");
  if (const Json& tree = member(doc, "tree"); tree.is_object()) {
    m.root = m.add_subtree(tree, -1);
  } else {
    m.load_sample_levels(array_at(doc, "levels"), array_at(doc, "descendants"));
  }
  if (m.root < 0) m.root = m.add_node(Json{{"type", "pane"}, {"name", "desktop"}}, -1);

  // A sample names its window: make it a top-level window when the windows
  // list does not, and give the top of the chain below the desktop its handle.
  const Json& levels = array_at(doc, "levels");
  if (sample_hwnd && !m.windows.count(sample_hwnd)) {
    Json w = {{"hwnd", sample_hwnd}, {"title", text_at(window, "title")}, {"process", text_at(window, "process")}};
    std::optional<RectL> r;
    if (levels.size() >= 2) r = node_rect(member(levels[levels.size() - 2], "node"));
    if (!r && !levels.empty()) r = node_rect(member(levels[0], "node"));
    if (r) {
      w["rect"] = {{"l", r->left}, {"t", r->top}, {"w", r->right - r->left + 1}, {"h", r->bottom - r->top + 1}};
    } else {
      w["rect"] = {{"l", -100000}, {"t", -100000}, {"w", 200000}, {"h", 200000}};
    }
    m.add_window(w, 0);
  }
  if (sample_hwnd && m.pointer_node >= 0 && levels.size() >= 1) {
    int top = m.pointer_node;
    while (m.nodes[top].parent >= 0 && m.nodes[top].parent != m.root) top = m.nodes[top].parent;
    if (m.nodes[top].hwnd == 0) m.nodes[top].hwnd = sample_hwnd;
  }
  m.inherit_pids(m.root);

  const Json& cursor = member(doc, "cursor");
  m.sample_cursor = {int_at(cursor, "x"), int_at(cursor, "y")};
  if (cursor.is_object()) m.cursor = m.sample_cursor;
  const Json& f = member(doc, "faults");
  if (f.contains("create_client")) m.create_client_error = text_at(f, "create_client");
  m.init_hresult = int_at(f, "init_hresult");
  m.cache_request_fails = json_is_true(f, "cache_request_fails");
  m.walker_fails = json_is_true(f, "walker_fails");
  m.conditions_fail = json_is_true(f, "conditions_fail");
  m.efp_fails = json_is_true(f, "element_from_point_fails");
  for (const Json& id : array_at(f, "bad_properties")) m.bad_properties.insert(property_id_from_name(id));
  m.elevated = json_is_true(doc, "elevated");
  m.self_pid = static_cast<std::uint32_t>(u64_at(doc, "self_pid", m.self_pid));
  m.working_set = u64_at(doc, "working_set_mb") * 1024 * 1024;
  m.dpi = static_cast<std::uint32_t>(u64_at(doc, "dpi", 96));
  m.foreground = u64_at(doc, "foreground");
  m.foreground_locked = json_is_true(doc, "foreground_locked");
  m.later_on_top = json_is_true(doc, "later_siblings_on_top");
  m.load_media(doc);
  return d;
}

// ---- test controls -------------------------------------------------------------------

std::vector<std::string> MemoryDesktop::input_log() const {
  std::lock_guard g(impl_->lock);
  return impl_->log;
}
void MemoryDesktop::clear_input_log() {
  std::lock_guard g(impl_->lock);
  impl_->log.clear();
}
std::uint64_t MemoryDesktop::uia_calls() const {
  std::lock_guard g(impl_->lock);
  return impl_->total_calls;
}
std::uint64_t MemoryDesktop::uia_calls(const std::string& kind) const {
  std::lock_guard g(impl_->lock);
  auto it = impl_->calls.find(kind);
  return it == impl_->calls.end() ? 0 : it->second;
}
void MemoryDesktop::reset_counters() {
  std::lock_guard g(impl_->lock);
  impl_->calls.clear();
  impl_->total_calls = 0;
}
bool MemoryDesktop::kill_element(const std::string& rid) {
  std::lock_guard g(impl_->lock);
  for (auto& n : impl_->nodes) {
    if (n.key == rid) {
      n.dead = true;
      return true;
    }
  }
  return false;
}
void MemoryDesktop::set_foreground_locked(bool locked) {
  std::lock_guard g(impl_->lock);
  impl_->foreground_locked = locked;
}
void MemoryDesktop::set_cursor(Point32 p) {
  std::lock_guard g(impl_->lock);
  impl_->cursor = p;
}
void MemoryDesktop::set_key_down(int vk, bool down) {
  std::lock_guard g(impl_->lock);
  if (down) {
    impl_->keys_down.insert(vk);
  } else {
    impl_->keys_down.erase(vk);
  }
}
void MemoryDesktop::set_hung(WindowHandle hwnd, bool hung) {
  std::lock_guard g(impl_->lock);
  if (auto it = impl_->windows.find(hwnd); it != impl_->windows.end()) it->second.hung = hung;
}
void MemoryDesktop::set_process_exited(std::uint32_t pid, bool exited) {
  std::lock_guard g(impl_->lock);
  impl_->procs[pid].exited = exited;
}
void MemoryDesktop::set_start_fails(bool fails) {
  std::lock_guard g(impl_->lock);
  impl_->start_fails = fails;
}
void MemoryDesktop::set_started_running(bool running) {
  std::lock_guard g(impl_->lock);
  impl_->started_running = running;
}
int MemoryDesktop::exit_code() const {
  std::lock_guard g(impl_->lock);
  return impl_->exit_code;
}
std::size_t MemoryDesktop::element_count() const {
  std::lock_guard g(impl_->lock);
  return impl_->nodes.size();
}
void MemoryDesktop::vanish_element_after(const std::string& rid, std::int64_t calls) {
  std::lock_guard g(impl_->lock);
  for (auto& n : impl_->nodes) {
    if (n.key == rid) n.vanish_after_calls = calls;
  }
}
void MemoryDesktop::set_window_title(WindowHandle hwnd, const std::string& title) {
  std::lock_guard g(impl_->lock);
  if (auto it = impl_->windows.find(hwnd); it != impl_->windows.end()) it->second.title = title;
}
void MemoryDesktop::close_window(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->remove_window(hwnd);
}
void MemoryDesktop::set_system_dpi(std::uint32_t dpi) {
  std::lock_guard g(impl_->lock);
  impl_->dpi = dpi;
}
void MemoryDesktop::set_working_set_mb(std::uint64_t mb) {
  std::lock_guard g(impl_->lock);
  impl_->working_set = mb * 1024 * 1024;
}
double MemoryDesktop::media_time() const {
  std::lock_guard g(impl_->lock);
  return impl_->media ? impl_->media->time : 0;
}
bool MemoryDesktop::media_paused() const {
  std::lock_guard g(impl_->lock);
  return impl_->media && impl_->media->paused;
}
Point32 MemoryDesktop::sample_cursor() const {
  std::lock_guard g(impl_->lock);
  return impl_->sample_cursor;
}

// ---- UiaBackend -------------------------------------------------------------------------

std::int32_t MemoryDesktop::init_thread() {
  std::lock_guard g(impl_->lock);
  impl_->count("init_thread");
  return impl_->init_hresult;
}

Result<Ref<UiaClient>> MemoryDesktop::create_client() {
  std::lock_guard g(impl_->lock);
  impl_->count("create_client");
  if (impl_->create_client_error) return Error{*impl_->create_client_error};
  return Ref<UiaClient>(new MemClientObj);
}

Ref<UiaCacheRequest> MemoryDesktop::create_cache_request(UiaClient&) {
  std::lock_guard g(impl_->lock);
  impl_->count("create_cache_request");
  if (impl_->cache_request_fails) return {};
  return Ref<UiaCacheRequest>(new MemRequestObj);
}

bool MemoryDesktop::add_cache_property(UiaCacheRequest& request, int property_id) {
  std::lock_guard g(impl_->lock);
  impl_->count("add_cache_property");
  if (impl_->bad_properties.count(property_id)) return false;
  static_cast<MemRequestObj&>(request).ids.push_back(property_id);
  return true;
}

bool MemoryDesktop::set_cache_scope(UiaCacheRequest&, TreeScope scope) {
  std::lock_guard g(impl_->lock);
  impl_->count("set_cache_scope");
  return scope == TreeScope::element;
}

Ref<UiaWalker> MemoryDesktop::raw_view_walker(UiaClient&) {
  std::lock_guard g(impl_->lock);
  impl_->count("raw_view_walker");
  if (impl_->walker_fails) return {};
  return Ref<UiaWalker>(new MemWalkerObj);
}

Ref<UiaWalker> MemoryDesktop::create_walker(UiaClient&, const UiaCondition& condition) {
  std::lock_guard g(impl_->lock);
  impl_->count("create_walker");
  if (impl_->walker_fails || impl_->conditions_fail) return {};
  auto* w = new MemWalkerObj;
  w->condition = condition;
  return Ref<UiaWalker>(w);
}

bool MemoryDesktop::can_create_condition(UiaClient&, const UiaCondition&) {
  std::lock_guard g(impl_->lock);
  impl_->count("create_condition");
  return !impl_->conditions_fail;
}

Ref<UiaNode> MemoryDesktop::element_from_point(UiaClient&, std::int32_t x, std::int32_t y, UiaCacheRequest& request) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count("element_from_point");
  if (m.efp_fails || m.root < 0) return {};
  const int at = m.node_at({x, y});
  if (!m.alive(at)) return {};
  return m.make(at, &request);
}

Ref<UiaNode> MemoryDesktop::element_from_handle(UiaClient&, WindowHandle hwnd, UiaCacheRequest& request) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count("element_from_handle");
  for (std::size_t i = 0; i < m.nodes.size(); ++i) {
    if (hwnd != 0 && m.nodes[i].hwnd == hwnd && m.alive(static_cast<int>(i))) {
      return m.make(static_cast<int>(i), &request);
    }
  }
  return {};
}

Ref<UiaNode> MemoryDesktop::walk(UiaWalker& walker, const UiaNode& node, WalkStep step, UiaCacheRequest* request) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count(step == WalkStep::parent        ? "walk_parent"
          : step == WalkStep::first_child ? "walk_first_child"
                                          : "walk_next_sibling");
  const int i = m.index_of(node);
  if (!m.alive(i) || m.nodes[i].walk_fails) return {};
  const UiaCondition& cond = static_cast<MemWalkerObj&>(walker).condition;
  auto usable = [&](int c) { return !m.out_of_tree(c) && m.matches(c, cond); };
  int found = -1;
  if (step == WalkStep::parent) {
    for (int p = m.nodes[i].parent; p >= 0 && found < 0; p = m.nodes[p].parent) {
      if (usable(p)) found = p;
    }
  } else if (step == WalkStep::first_child) {
    for (int c : m.nodes[i].children) {
      if (usable(c)) {
        found = c;
        break;
      }
    }
  } else if (const int p = m.nodes[i].parent; p >= 0) {
    const auto& sibs = m.nodes[p].children;
    auto it = std::find(sibs.begin(), sibs.end(), i);
    for (++it; it < sibs.end() && found < 0; ++it) {
      if (usable(*it)) found = *it;
    }
  }
  if (found < 0) return {};
  return m.make(found, request);
}

std::optional<std::vector<Ref<UiaNode>>> MemoryDesktop::find_all(UiaClient&, const UiaNode& node, TreeScope scope,
                                                                 const UiaCondition& condition,
                                                                 UiaCacheRequest& request) {
  std::uint32_t delay = 0;
  std::optional<std::vector<Ref<UiaNode>>> out;
  {
    std::lock_guard g(impl_->lock);
    Impl& m = *impl_;
    m.count("find_all");
    const int i = m.index_of(node);
    delay = m.nodes[i].find_all_ms;
    if (m.alive(i) && !m.nodes[i].find_all_fails && !m.conditions_fail) {
      std::vector<int> candidates;
      if (!m.nodes[i].find_all_empty) m.collect(i, scope, candidates);
      out.emplace();
      for (int c : candidates) {
        if (m.matches(c, condition)) out->push_back(m.make(c, &request));
      }
    }
  }
  // The call's duration passes on the installed clock (a manual one in tests).
  if (delay) clock().sleep_ms(delay);
  return out;
}

Ref<UiaNode> MemoryDesktop::find_first(UiaClient&, const UiaNode& node, TreeScope scope, const UiaCondition& condition,
                                       UiaCacheRequest& request) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count("find_first");
  const int i = m.index_of(node);
  if (!m.alive(i) || m.nodes[i].find_first_fails || m.conditions_fail) return {};
  std::vector<int> candidates;
  m.collect(i, scope, candidates);
  for (int c : candidates) {
    if (m.matches(c, condition)) return m.make(c, &request);
  }
  return {};
}

Ref<UiaNode> MemoryDesktop::build_updated_cache(const UiaNode& node, UiaCacheRequest& request) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count("build_updated_cache");
  const int i = m.index_of(node);
  if (!m.alive(i) || m.nodes[i].refresh_fails) return {};
  return m.make(i, &request);
}

namespace {
// Only what the request the element came with fetched is cached.
std::optional<PropValue> cached_value(const MemNode& n, const UiaNode& node, int property_id) {
  const auto& cache = static_cast<const MemElement&>(node).cache;
  auto it = cache.find(property_id);
  if (n.cached_fails.hits(property_id) || it == cache.end()) return std::nullopt;
  return property_id == prop::kRuntimeId ? PropValue(n.runtime_id) : it->second;
}
}  // namespace

std::optional<PropValue> MemoryDesktop::read_property(const UiaNode& node, int property_id, bool cached) {
  std::uint32_t delay = 0;
  std::optional<PropValue> out;
  {
    std::lock_guard g(impl_->lock);
    Impl& m = *impl_;
    m.count(cached ? "read_cached" : "read_current");
    const int i = m.index_of(node);
    const MemNode& n = m.nodes[i];
    delay = n.read_ms;
    if (!m.alive(i)) {
      // gone: the read fails
    } else if (cached) {
      out = cached_value(n, node, property_id);
    } else if (!n.current_fails.hits(property_id)) {
      out = property_id == prop::kRuntimeId ? PropValue(n.runtime_id) : m.current(i, property_id);
    }
  }
  if (delay) clock().sleep_ms(delay);
  return out;
}

std::vector<std::optional<PropValue>> MemoryDesktop::read_cached_properties(const UiaNode& node,
                                                                            std::span<const int> property_ids) {
  std::uint32_t delay = 0;
  std::vector<std::optional<PropValue>> out(property_ids.size());
  {
    std::lock_guard g(impl_->lock);
    Impl& m = *impl_;
    m.count("read_cached");
    const int i = m.index_of(node);
    delay = m.nodes[i].read_ms;
    if (m.alive(i)) {
      for (std::size_t k = 0; k < property_ids.size(); ++k) out[k] = cached_value(m.nodes[i], node, property_ids[k]);
    }
  }
  if (delay) clock().sleep_ms(delay);
  return out;
}

std::optional<std::vector<std::int32_t>> MemoryDesktop::runtime_id(const UiaNode& node) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count("runtime_id");
  const int i = m.index_of(node);
  if (!m.alive(i)) return std::nullopt;
  return m.nodes[i].runtime_id;
}

namespace {
const char* pattern_key(PatternId p) {
  switch (p) {
    case PatternId::value:
      return "Value";
    case PatternId::range_value:
      return "RangeValue";
    case PatternId::expand_collapse:
      return "ExpandCollapse";
    case PatternId::selection_item:
      return "SelectionItem";
    case PatternId::toggle:
      return "Toggle";
    case PatternId::legacy_iaccessible:
      return "LegacyIAccessible";
  }
  return "";
}
}  // namespace

bool MemoryDesktop::has_pattern(const UiaNode& node, PatternId pattern) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count("get_pattern");
  const int i = m.index_of(node);
  return m.alive(i) && m.nodes[i].patterns.contains(pattern_key(pattern));
}

std::optional<PropValue> MemoryDesktop::read_pattern(const UiaNode& node, PatternRead what) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count("read_pattern");
  const int i = m.index_of(node);
  if (!m.alive(i)) return std::nullopt;
  struct PatternField {
    const char* pattern;
    const char* key;
  };
  static const PatternField kFields[] = {{"RangeValue", "value"},        {"RangeValue", "min"},
                                         {"RangeValue", "max"},          {"Value", "value"},
                                         {"LegacyIAccessible", "value"}, {"Toggle", "state"},
                                         {"ExpandCollapse", "state"},    {"SelectionItem", "selected"}};
  const PatternField& s = kFields[static_cast<int>(what)];
  const Json& p = member(m.nodes[i].patterns, s.pattern);
  if (!p.is_object() || json_is_true(p, "fails") || !p.contains(s.key)) return std::nullopt;
  const Json& v = p[s.key];
  if (what <= PatternRead::range_maximum) {
    if (!v.is_number()) return std::nullopt;
    return v.get<double>();
  }
  return json_prop(v);
}

bool MemoryDesktop::act(const UiaNode& node, PatternAction action, const PropValue& argument) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count("pattern_action");
  const int i = m.index_of(node);
  static const char* const kNames[] = {
      "range_set_value", "value_set_value", "legacy_set_value", "legacy_default_action", "toggle", "expand",
      "collapse",        "select",          "set_focus"};
  std::string line = std::string("uia ") + kNames[static_cast<int>(action)] + " rid=" + m.nodes[i].key;
  if (const auto* d = std::get_if<double>(&argument)) line += " arg=" + number_text(*d);
  if (const auto* t = std::get_if<std::string>(&argument)) line += " arg=\"" + *t + "\"";
  if (!m.alive(i)) {
    m.log.push_back(line + " failed");
    return false;
  }
  MemNode& n = m.nodes[i];
  const Json patterns_before = n.patterns;
  bool ok = true;
  auto with = [&](const char* pattern, const auto& change) {
    if (!n.patterns.contains(pattern)) return false;
    Json& p = n.patterns[pattern];
    if (json_is_true(p, "fails") || json_is_true(p, "write_fails")) return false;
    if (!json_is_true(p, "stuck")) change(p);
    return true;
  };
  switch (action) {
    case PatternAction::range_set_value:
      ok = std::holds_alternative<double>(argument) &&
           with("RangeValue", [&](Json& p) { p["value"] = std::get<double>(argument); });
      break;
    case PatternAction::value_set_value:
      ok = std::holds_alternative<std::string>(argument) && with("Value", [&](Json& p) {
             p["value"] = std::get<std::string>(argument);
             n.props[prop::kValueValue] = std::get<std::string>(argument);
           });
      break;
    case PatternAction::legacy_set_value:
      ok = std::holds_alternative<std::string>(argument) &&
           with("LegacyIAccessible", [&](Json& p) { p["value"] = std::get<std::string>(argument); });
      break;
    case PatternAction::legacy_default_action:
      ok = with("LegacyIAccessible", [](Json&) {});
      break;
    case PatternAction::toggle:
      ok = with("Toggle", [](Json& p) { p["state"] = int_at(p, "state") == 1 ? 0 : 1; });
      break;
    case PatternAction::expand:
      ok = with("ExpandCollapse", [](Json& p) { p["state"] = 1; });
      break;
    case PatternAction::collapse:
      ok = with("ExpandCollapse", [](Json& p) { p["state"] = 0; });
      break;
    case PatternAction::select:
      ok = with("SelectionItem", [](Json& p) { p["selected"] = true; });
      break;
    case PatternAction::set_focus: {
      // As the system does, an element that cannot take the keyboard focus refuses it.
      const auto* focusable = std::get_if<bool>(&n.props[prop::kIsKeyboardFocusable]);
      ok = !n.focus_fails && (!focusable || *focusable);
      if (ok) m.focused = i;
      break;
    }
  }
  if (ok && action == PatternAction::range_set_value) m.media_written(i);
  // A button's action reaches the player when it did something: a default
  // action, or a state that changed.
  if (ok && (action == PatternAction::legacy_default_action || n.patterns != patterns_before)) m.media_acted(i);
  m.log.push_back(ok ? line : line + " failed");
  return ok;
}

std::optional<PointD> MemoryDesktop::clickable_point(const UiaNode& node) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count("clickable_point");
  const int i = m.index_of(node);
  if (!m.alive(i)) return std::nullopt;
  return m.nodes[i].clickable;
}

// ---- Desktop ---------------------------------------------------------------------------------

WindowHandle MemoryDesktop::window_from_point(Point32 p) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  auto top = m.window_at(m.top_windows, p);
  if (!top) return 0;
  std::uint64_t at = *top;
  while (auto child = m.window_at(m.windows[at].children, p)) at = *child;
  return at;
}

WindowHandle MemoryDesktop::desktop_window() { return MEMORY_DESKTOP_WINDOW; }

WindowHandle MemoryDesktop::ancestor(WindowHandle hwnd, AncestorKind kind) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  Impl& m = *impl_;
  if (!m.windows.count(hwnd)) return 0;
  if (kind == AncestorKind::parent) return m.windows[hwnd].parent;
  while (m.windows[hwnd].parent) hwnd = m.windows[hwnd].parent;
  return hwnd;
}

WindowHandle MemoryDesktop::first_child(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  if (hwnd == MEMORY_DESKTOP_WINDOW) return impl_->top_windows.empty() ? 0 : impl_->top_windows.front();
  auto it = impl_->windows.find(hwnd);
  return it == impl_->windows.end() || it->second.children.empty() ? 0 : it->second.children.front();
}

WindowHandle MemoryDesktop::next_sibling(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  Impl& m = *impl_;
  auto it = m.windows.find(hwnd);
  if (it == m.windows.end()) return 0;
  const auto& sibs = it->second.parent ? m.windows[it->second.parent].children : m.top_windows;
  auto pos = std::find(sibs.begin(), sibs.end(), hwnd);
  return pos == sibs.end() || pos + 1 == sibs.end() ? 0 : *(pos + 1);
}

bool MemoryDesktop::is_window(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  return impl_->windows.count(hwnd) != 0;
}

bool MemoryDesktop::is_hung(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  auto it = impl_->windows.find(hwnd);
  return it != impl_->windows.end() && it->second.hung;
}

bool MemoryDesktop::is_visible(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  auto it = impl_->windows.find(hwnd);
  return it != impl_->windows.end() && it->second.visible;
}

bool MemoryDesktop::hide_window(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->log.push_back("hide hwnd=" + hex(hwnd));
  auto it = impl_->windows.find(hwnd);
  if (it == impl_->windows.end()) return false;
  const bool was_visible = std::exchange(it->second.visible, false);
  impl_->hit_lists.clear();  // the hit-test lists hold the visibility
  return was_visible;
}

std::optional<std::string> MemoryDesktop::class_name(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  auto it = impl_->windows.find(hwnd);
  if (it == impl_->windows.end()) return std::nullopt;
  return it->second.cls;
}

std::string MemoryDesktop::window_text(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  auto it = impl_->windows.find(hwnd);
  if (it == impl_->windows.end()) return {};
  // The system copies at most 511 UTF-16 units into the 512-unit buffer.
  std::u16string units = text::utf8_to_utf16(it->second.title);
  if (units.size() > 511) units.resize(511);
  return text::utf16_to_utf8(units);
}

std::optional<RectL> MemoryDesktop::window_rect(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  auto it = impl_->windows.find(hwnd);
  if (it == impl_->windows.end()) return std::nullopt;
  return it->second.rect;
}

std::optional<Point32> MemoryDesktop::screen_to_client(WindowHandle hwnd, Point32 p) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  auto it = impl_->windows.find(hwnd);
  if (it == impl_->windows.end() || !it->second.rect) return std::nullopt;
  return Point32{p.x - it->second.rect->left, p.y - it->second.rect->top};
}

std::optional<Point32> MemoryDesktop::client_to_screen(WindowHandle hwnd, Point32 p) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  auto it = impl_->windows.find(hwnd);
  if (it == impl_->windows.end() || !it->second.rect) return std::nullopt;
  return Point32{p.x + it->second.rect->left, p.y + it->second.rect->top};
}

std::uint32_t MemoryDesktop::window_process_id(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  auto it = impl_->windows.find(hwnd);
  return it == impl_->windows.end() ? 0 : it->second.pid;
}

WindowHandle MemoryDesktop::foreground_window() {
  std::lock_guard g(impl_->lock);
  return impl_->foreground;
}

bool MemoryDesktop::set_foreground_window(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  if (impl_->foreground_locked) {
    impl_->log.push_back("foreground hwnd=" + hex(hwnd) + " failed");
    return false;
  }
  impl_->log.push_back("foreground hwnd=" + hex(hwnd));
  if (!impl_->windows.count(hwnd)) return false;
  impl_->foreground = hwnd;
  return true;
}

void MemoryDesktop::send_get_object(WindowHandle hwnd, std::uint32_t timeout_ms) {
  std::lock_guard g(impl_->lock);
  impl_->log.push_back("getobject hwnd=" + hex(hwnd) + " timeout=" + std::to_string(timeout_ms));
}

bool MemoryDesktop::post_message(WindowHandle hwnd, std::uint32_t msg, std::uint64_t wparam, std::int64_t lparam) {
  std::lock_guard g(impl_->lock);
  impl_->log.push_back("post hwnd=" + hex(hwnd) + " msg=" + hex(msg) + " wparam=" + std::to_string(wparam) +
                       " lparam=" + std::to_string(lparam));
  const auto it = impl_->windows.find(hwnd);
  if (it == impl_->windows.end()) return false;
  if (it->second.rect && (msg == kWmMouseMove || msg == kWmLButtonDown)) {
    const Point32 at{it->second.rect->left + static_cast<std::int16_t>(lparam & 0xFFFF),
                     it->second.rect->top + static_cast<std::int16_t>((lparam >> 16) & 0xFFFF)};
    if (msg == kWmMouseMove) impl_->pointer_moved(at);
    if (msg == kWmLButtonDown) impl_->media_press(at);
  }
  return true;
}

std::uint32_t MemoryDesktop::system_dpi() {
  std::lock_guard g(impl_->lock);
  return impl_->dpi;
}

// ---- Input ------------------------------------------------------------------------------------

std::optional<Point32> MemoryDesktop::cursor_pos() {
  std::lock_guard g(impl_->lock);
  return impl_->cursor;
}

bool MemoryDesktop::set_cursor_pos(Point32 p) {
  std::lock_guard g(impl_->lock);
  impl_->log.push_back("cursor " + std::to_string(p.x) + "," + std::to_string(p.y));
  // A pointer put where it already is does not move: the page sees nothing.
  if (std::exchange(impl_->cursor, p) != std::optional(p)) impl_->pointer_moved(p);
  return true;
}

std::uint16_t MemoryDesktop::scan_code(std::uint16_t vk) {
  switch (vk) {
    case 0x25:
      return 0x4B;
    case 0x27:
      return 0x4D;
    default:
      return vk & 0xFF;
  }
}

std::uint32_t MemoryDesktop::send_keys(std::span<const KeyInput> keys) {
  std::lock_guard g(impl_->lock);
  for (const KeyInput& k : keys) {
    impl_->log.push_back(std::string("key ") + (k.up ? "up" : "down") + " vk=" + hex(k.vk) + " scan=" + hex(k.scan) +
                         (k.extended ? " ext" : "") + " extra=" + hex(k.extra_info));
  }
  impl_->media_keys(keys);
  return static_cast<std::uint32_t>(keys.size());
}

std::uint32_t MemoryDesktop::send_mouse(std::span<const MouseInput> events) {
  std::lock_guard g(impl_->lock);
  const Point32 at = impl_->cursor.value_or(Point32{});
  const std::string where = " at=" + std::to_string(at.x) + "," + std::to_string(at.y);
  for (const MouseInput& e : events) {
    switch (e.kind) {
      case MouseInput::Kind::left_down:
        impl_->log.push_back("mouse left_down" + where + " extra=" + hex(e.extra_info));
        impl_->media_press(at);
        break;
      case MouseInput::Kind::left_up:
        impl_->log.push_back("mouse left_up" + where + " extra=" + hex(e.extra_info));
        break;
      case MouseInput::Kind::wheel:
        impl_->log.push_back("mouse wheel delta=" + std::to_string(e.wheel_delta) + where +
                             " extra=" + hex(e.extra_info));
        break;
    }
  }
  return static_cast<std::uint32_t>(events.size());
}

bool MemoryDesktop::key_down(int vk) {
  std::lock_guard g(impl_->lock);
  return impl_->keys_down.count(vk) != 0;
}

bool MemoryDesktop::async_key_down(int vk) { return key_down(vk); }

// ---- seeking's model ----------------------------------------------------------------------------

namespace {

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

std::string display_text(std::string format, const MemMedia& media) {
  const std::pair<const char*, std::string> fields[] = {
      {"{t}", clock_text(media.time)},
      {"{d}", clock_text(media.duration)},
      {"{p}", std::to_string(static_cast<int>(media.duration > 0 ? media.time / media.duration * 100 : 0))}};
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
    revealing.push_back(i);
  }
  if (const Json& sh = member(j, "shifts"); sh.is_object()) {
    if (auto r = rect_at(sh, "rect")) {
      n.shift = MemShift{*r, json_is_true(sh, "once")};
      shifting.push_back(i);
    }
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
  if (const Json& b = member(j, "buttons"); b.is_object())
    for (auto it = b.begin(); it != b.end(); ++it) m.buttons[it.key()] = json_number_or(b, it.key().c_str(), 0);
  for (const Json& d : array_at(j, "shows")) {
    MemDisplay display{text_at(d, "rid"), MemDisplay::Kind::range, ""};
    if (d.contains("value")) display = {display.rid, MemDisplay::Kind::value, text_at(d, "value")};
    if (d.contains("name")) display = {display.rid, MemDisplay::Kind::name, text_at(d, "name")};
    m.displays.push_back(std::move(display));
  }
  media = std::move(m);
  media_seek_to(media->time);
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

// Shown unless the node or one above it waits for the pointer.
bool MemoryDesktop::Impl::shown(int i) const {
  if (revealing.empty()) return true;
  for (; i >= 0; i = nodes[i].parent) {
    const auto& r = nodes[i].reveal;
    if (r && !r->slides && !woken(*r)) return false;
  }
  return true;
}

std::optional<RectL> MemoryDesktop::Impl::rect_of(int i) const {
  const PropValue rect = current(i, prop::kBoundingRectangle);
  const auto* r = std::get_if<RectL>(&rect);
  return r ? std::optional(*r) : std::nullopt;
}

// The deepest shown element whose rectangle holds the point; an element
// without a rectangle is passed through to its children only at the root.
// Of overlapping siblings the first one wins, unless the desktop says that
// later ones lie on top, as a page paints them (a control bar over its video).
// Where no child holds the point, a child one of whose descendants does is
// taken: a page paints what reaches out of its box (a seek bar raised above
// its row of controls); a native window clips what it holds.
int MemoryDesktop::Impl::node_at(Point32 p) {
  if (pointer_node >= 0 && p == sample_cursor && shown(pointer_node)) return pointer_node;
  auto holds = [&](int c) {
    const auto r = rect_of(c);
    return !nodes[c].dead && !hidden(c) && shown(c) && r && contains(*r, p.x, p.y);
  };
  auto reaches = [&](int c) {
    std::vector<int> stack{c};
    while (!stack.empty()) {
      const int d = stack.back();
      stack.pop_back();
      if (nodes[d].dead || nodes[d].hwnd != 0 || hidden(d) || !shown(d)) continue;
      if (d != c && holds(d)) return true;
      stack.insert(stack.end(), nodes[d].children.begin(), nodes[d].children.end());
    }
    return false;
  };
  int at = root;
  for (bool deeper = at >= 0; deeper;) {
    const std::vector<int>& children = nodes[at].children;
    int hit = -1;
    // The highest "z" first; of equal ones, the painting order decides.
    auto over = [&](int c) {
      return hit < 0 || nodes[c].z > nodes[hit].z || (later_on_top && nodes[c].z == nodes[hit].z);
    };
    for (int c : children)
      if (holds(c) && over(c)) hit = c;
    if (hit < 0 && nodes[at].hwnd == 0)
      for (int c : children)
        if (reaches(c) && over(c)) hit = c;
    deeper = hit >= 0;
    if (deeper) at = hit;
  }
  return at;
}

void MemoryDesktop::Impl::pointer_moved(Point32 p) {
  for (int i : revealing) {
    MemReveal& r = *nodes[i].reveal;
    if (r.woken) continue;
    // The node's own area is where it stands while hidden.
    const int area = r.area.empty() ? i : index_of_rid(r.area);
    if (area < 0) continue;
    const auto box = nodes[area].props.find(prop::kBoundingRectangle);
    const auto* b = box == nodes[area].props.end() ? nullptr : std::get_if<RectL>(&box->second);
    if (b && contains(*b, p.x, p.y) && ++r.moved >= r.moves) r.woken = clock().tick_ms();
  }
  for (int i : shifting) {
    MemNode& n = nodes[i];
    const auto box = rect_of(i);
    if (!n.shift || !box || !contains(*box, p.x, p.y)) continue;
    n.props[prop::kBoundingRectangle] = std::exchange(n.shift->rect, *box);
    if (n.shift->once) n.shift.reset();
  }
}

void MemoryDesktop::Impl::media_keys(std::span<const KeyInput> keys) {
  if (!media || focused < 0) return;
  const bool takes = std::any_of(media->keys.begin(), media->keys.end(),
                                 [&](const std::string& rid) { return rid == "*" || nodes[focused].key == rid; });
  if (!takes) return;
  for (const KeyInput& k : keys) {
    if (k.up || (k.vk != kVkLeft && k.vk != kVkRight)) continue;
    // A player on its poster starts playing on its first key.
    if (!media->started) media->started = true, media->paused = false;
    media_seek_to(media->time + (k.vk == kVkRight ? media->key_step : -media->key_step));
  }
}

void MemoryDesktop::Impl::media_press(Point32 p) {
  if (!media) return;
  const int at = node_at(p);
  if (at < 0) return;
  for (const auto& [rid, seconds] : media->buttons) {
    if (within(at, rid)) return media_seek_to(media->time + seconds);
  }
  const int bar = index_of_rid(media->bar);
  if (bar >= 0 && within(at, media->bar)) {
    if (const auto r = rect_of(bar)) {
      const double width = static_cast<double>(r->right) - r->left + 1;
      media_seek_to((p.x - r->left) / width * media->duration);
    }
  } else if (within(at, media->picture)) {
    media->paused = !media->paused;
  }
}

void MemoryDesktop::Impl::media_acted(int i) {
  if (!media) return;
  // Blink carries out a button's pattern action as a click on it.
  if (const auto b = media->buttons.find(nodes[i].key); b != media->buttons.end())
    media_seek_to(media->time + b->second);
}

void MemoryDesktop::Impl::media_written(int i) {
  if (!media || nodes[i].key != media->bar) return;
  const Json& p = member(nodes[i].patterns, "RangeValue");
  const double value = json_number_or(p, "value", 0), lo = json_number_or(p, "min", 0),
               hi = json_number_or(p, "max", 0);
  if (hi > lo) media_seek_to((value - lo) / (hi - lo) * media->duration);
}

void MemoryDesktop::Impl::media_seek_to(double time) {
  MemMedia& m = *media;
  m.time = std::clamp(time, 0.0, m.duration);
  for (const MemDisplay& d : m.displays) {
    const int i = index_of_rid(d.rid);
    if (i < 0) continue;
    MemNode& n = nodes[i];
    switch (d.kind) {
      case MemDisplay::Kind::range:
        if (auto r = n.patterns.find("RangeValue"); r != n.patterns.end() && r->is_object()) {
          const double lo = json_number_or(*r, "min", 0), hi = json_number_or(*r, "max", 0);
          (*r)["value"] = lo + (hi - lo) * (m.duration > 0 ? m.time / m.duration : 0);
        }
        break;
      case MemDisplay::Kind::value:
        n.props[prop::kValueValue] = display_text(d.format, m);
        if (n.patterns.contains("Value")) n.patterns["Value"]["value"] = display_text(d.format, m);
        break;
      case MemDisplay::Kind::name:
        n.props[prop::kName] = display_text(d.format, m);
        break;
    }
  }
}

// ---- Processes --------------------------------------------------------------------------------

std::optional<std::string> MemoryDesktop::image_path_limited(std::uint32_t pid) {
  std::lock_guard g(impl_->lock);
  auto it = impl_->procs.find(pid);
  if (it == impl_->procs.end() || it->second.protected_ || it->second.exited) return std::nullopt;
  return it->second.path;
}

std::optional<std::string> MemoryDesktop::image_name_snapshot(std::uint32_t pid) {
  std::lock_guard g(impl_->lock);
  auto it = impl_->procs.find(pid);
  if (it == impl_->procs.end() || it->second.exited) return std::nullopt;
  return it->second.name;
}

ProcessLiveness MemoryDesktop::liveness(std::uint32_t pid) {
  std::lock_guard g(impl_->lock);
  auto it = impl_->procs.find(pid);
  if (it == impl_->procs.end() || it->second.protected_) return ProcessLiveness::unknown;
  return it->second.exited ? ProcessLiveness::exited : ProcessLiveness::running;
}

bool MemoryDesktop::is_elevated() {
  std::lock_guard g(impl_->lock);
  return impl_->elevated;
}

std::uint32_t MemoryDesktop::current_process_id() {
  std::lock_guard g(impl_->lock);
  return impl_->self_pid;
}

std::uint64_t MemoryDesktop::working_set_bytes() {
  std::lock_guard g(impl_->lock);
  return impl_->working_set;
}

bool MemoryDesktop::start_program(const StartRequest& r) {
  std::lock_guard g(impl_->lock);
  impl_->log.push_back("start path=\"" + r.path + "\" params=\"" + r.parameters + "\" verb=\"" + r.verb + "\"" +
                       (impl_->start_fails ? " failed" : ""));
  return !impl_->start_fails;
}

namespace {
// A started program that keeps the answer it had when it started.
class MemoryStartedProcess final : public StartedProcess {
 public:
  explicit MemoryStartedProcess(bool running) : running_(running) {}
  bool running() override { return running_; }

 private:
  bool running_;
};
}  // namespace

std::unique_ptr<StartedProcess> MemoryDesktop::start_tracked(const StartRequest& r) {
  if (!start_program(r)) return nullptr;
  std::lock_guard g(impl_->lock);
  return std::make_unique<MemoryStartedProcess>(impl_->started_running);
}

void MemoryDesktop::exit_now(int code) {
  std::lock_guard g(impl_->lock);
  impl_->log.push_back("exit " + std::to_string(code));
  impl_->exit_code = code;
}

// ---- installation ------------------------------------------------------------------------------

ScopedDesktop::ScopedDesktop(MemoryDesktop& d)
    : uia_(&uia_backend()), desktop_(&desktop()), input_(&input()), processes_(&processes()) {
  install_uia_backend(&d);
  install_desktop(&d);
  install_input(&d);
  install_processes(&d);
}

ScopedDesktop::~ScopedDesktop() {
  install_uia_backend(uia_ == &real_uia_backend() ? nullptr : uia_);
  install_desktop(desktop_ == &real_desktop() ? nullptr : desktop_);
  install_input(input_ == &real_input() ? nullptr : input_);
  install_processes(processes_ == &real_processes() ? nullptr : processes_);
}

}  // namespace kv::platform
