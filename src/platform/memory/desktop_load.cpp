// Loading a desktop from JSON: the sample reader's helpers, the tree (a
// "tree" or a sample's levels), windows, processes and the desktop's faults.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <unordered_map>
#include <utility>

#include "base/fsutil.h"
#include "base/text.h"
#include "platform/files.h"
#include "platform/memory/desktop_internal.h"

namespace kv::platform {
namespace {

// The replay's bounds on a sample, so that a hostile one costs no more here:
// the whole file, and any one text in it.
constexpr std::uint64_t kMaxFileBytes = 64 * 1024 * 1024;
constexpr std::size_t kMaxTextBytes = 64 * 1024;

}  // namespace

namespace mem {

std::string bounded_text(const std::string& s) { return std::string(text::utf8_prefix(s, kMaxTextBytes)); }

std::int32_t low32(const Json& v) {
  if (v.is_number_integer()) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v.get<std::int64_t>()));
  if (v.is_number_unsigned()) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v.get<std::uint64_t>()));
  return 0;
}

std::int32_t int_at(const Json& obj, const char* key, std::int32_t fallback) {
  if (!obj.is_object() || !obj.contains(key)) return fallback;
  const Json& v = obj[key];
  return (v.is_number_integer() || v.is_number_unsigned()) ? low32(v) : fallback;
}

std::uint64_t u64_at(const Json& obj, const char* key, std::uint64_t fallback) {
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

}  // namespace mem

using namespace mem;

namespace {

// Window rectangles: w and h are right − left and bottom − top.
std::optional<RectL> window_rect_of(const Json& w) {
  const Json& r = member(w, "rect");
  if (!r.is_object()) return std::nullopt;
  const auto l = static_cast<std::uint32_t>(int_at(r, "l")), t = static_cast<std::uint32_t>(int_at(r, "t"));
  return RectL{static_cast<std::int32_t>(l), static_cast<std::int32_t>(t),
               static_cast<std::int32_t>(l + static_cast<std::uint32_t>(int_at(r, "w"))),
               static_cast<std::int32_t>(t + static_cast<std::uint32_t>(int_at(r, "h")))};
}

}  // namespace

void PropFaults::load(const Json& v) {
  if (v.is_boolean()) all = v.get<bool>();
  if (v.is_array()) {
    for (const Json& item : v) ids.insert(property_id_from_name(item));
  }
}

std::uint32_t MemoryDesktop::Impl::ensure_process(const std::string& name) {
  for (auto& [pid, p] : procs) {
    if (text::ascii_lower(p.name) == text::ascii_lower(name)) return pid;
  }
  const std::uint32_t pid = next_pid++;
  procs[pid] = {name, "C:\\Program Files\\" + name, false, false};
  return pid;
}

int MemoryDesktop::Impl::add_node(const Json& j, int parent_index) {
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

int MemoryDesktop::Impl::add_subtree(const Json& j, int parent_index) {
  if (!j.is_object()) return -1;
  const int i = add_node(j, parent_index);
  for (const Json& c : array_at(j, "children")) {
    const int ci = add_subtree(c, i);
    if (ci >= 0) nodes[i].children.push_back(ci);
  }
  return i;
}

// Levels run from the element under the pointer up to the desktop; each
// level's children list holds the level below without its runtime id.
void MemoryDesktop::Impl::load_sample_levels(const Json& levels, const Json& descendants) {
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
      const Json& listed = array_at(levels[k], "children");
      const std::size_t below_entry = level_below_entry(listed, *below_json);
      for (std::size_t c = 0; c < listed.size(); ++c) {
        if (c == below_entry) {
          nodes[i].children.push_back(below);
          continue;
        }
        const int ci = add_subtree(listed[c], i);
        if (ci >= 0) nodes[i].children.push_back(ci);
      }
      if (below_entry == listed.size()) nodes[i].children.insert(nodes[i].children.begin(), below);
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
std::optional<std::string> MemoryDesktop::Impl::listing_error(std::uint64_t h, std::uint64_t parent_hwnd) const {
  if (h == MEMORY_DESKTOP_WINDOW) return "window " + hex(h) + " has the desktop window's handle";
  if (!windows.count(h)) return std::nullopt;
  for (std::uint64_t p = parent_hwnd; p; p = windows.at(p).parent) {
    if (p == h) return "window " + hex(h) + " is listed inside itself";
  }
  return "window " + hex(h) + " is listed twice";
}

void MemoryDesktop::Impl::add_window(const Json& w, std::uint64_t parent_hwnd) {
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
void MemoryDesktop::Impl::inherit_pids(int root_index) {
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
      // A window's right and bottom lie one past its element's, as far as the range reaches.
      const auto extent = [](std::int32_t from, std::int32_t to) {
        return std::min(std::int64_t{to} - from + 1, std::int64_t{std::numeric_limits<std::int32_t>::max()} - from);
      };
      w["rect"] = {{"l", r->left}, {"t", r->top}, {"w", extent(r->left, r->right)}, {"h", extent(r->top, r->bottom)}};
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

}  // namespace kv::platform
