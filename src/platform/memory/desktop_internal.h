// What the files of the in-memory desktop share among themselves: the model
// of nodes, windows and processes, the desktop's state, and the sample
// reader's JSON helpers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/json.h"
#include "platform/clock.h"
#include "platform/memory/memory_desktop.h"
#include "platform/uia_types.h"

namespace kv::platform {
namespace mem {

// ---- JSON helpers: the sample reader's tolerance ----------------------------

std::string bounded_text(const std::string& s);
std::int32_t low32(const Json& v);
std::int32_t int_at(const Json& obj, const char* key, std::int32_t fallback = 0);
std::uint64_t u64_at(const Json& obj, const char* key, std::uint64_t fallback = 0);
std::string text_at(const Json& obj, const char* key);
const Json& member(const Json& obj, const char* key);
const Json& array_at(const Json& obj, const char* key);
PropValue json_prop(const Json& v);
// Node rectangles follow the sample: w and h are inclusive pixel counts.
std::optional<RectL> node_rect(const Json& node);
int property_id_from_name(const Json& v);

// Whether the node rectangle (inclusive right and bottom) holds the point.
bool contains(const RectL& r, std::int32_t x, std::int32_t y);

// A coordinate sum's low 32 bits, as the system's 32-bit arithmetic gives it: a
// desktop file may place windows anywhere, and a sum past the range must wrap,
// not overflow.
inline std::int32_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// The input log's numbers.
std::string hex(std::uint64_t v);
std::string number_text(double v);

}  // namespace mem

// A fault list: true (every property) or an array of ids / names.
struct PropFaults {
  bool all = false;
  std::set<int> ids;
  void load(const Json& v);
  bool hits(int id) const { return all || ids.count(id) != 0; }
};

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
  // The move that would wake it is not taken onto the point where the player
  // last saw the pointer (the sample's cursor): browsers send moves that do
  // not move, and players guard against them.
  bool still_ignored = false;
  // Out of the tree until shown, not merely offscreen: some players take
  // their faded controls out of the accessibility tree.
  bool absent = false;
  // On screen all along, where it stands until the pointer comes, then at
  // `rect`: faded controls that slide into place as they come up.
  bool slides = false;
  // On screen and in the tree all along, but the hit test passes through it
  // until shown: faded controls that take no pointer events meanwhile.
  bool passes = false;
};

// A node that keeps moving down the screen (negative: up) with the clock, from
// when the desktop was loaded: a bar that never stands still.
struct MemDrift {
  double px_per_ms = 0;
  std::uint32_t since = 0;
};

// One place the position shows: a RangeValue, or a Value or name text made
// from a format with {t} (the time as m:ss), {d} (the length) and {p} (percent).
struct MemDisplay {
  std::string rid;
  // played: the element's width follows playback from the left of the bar `format` names.
  enum class Kind { range, value, name, played } kind = Kind::range;
  std::string format;
  // It redraws this long after the position changed: it shows where playback
  // stood that long ago.
  std::uint32_t late_ms = 0;
  // range: the value moves by whole units, as an input of whole seconds does.
  bool whole = false;
  // Playback shows at most this often (a page that redraws on the media's
  // time updates); a seek shows at once.
  std::uint32_t redraw_ms = 0;
  std::optional<double> drawn;  // the time it shows, and since when
  std::uint32_t drawn_at = 0;
};

struct MemMedia {
  double duration = 60, time = 0;
  bool paused = true, started = true;
  std::vector<MemDisplay> displays;
  std::vector<std::string> keys;  // rids that seek on arrow keys while focused; "*": any
  double key_step = 5;
  std::string bar, picture;
  std::map<std::string, double> buttons;  // rid -> seconds a press (or its pattern action) moves
  // The play/pause toggles: their Toggle state shows playback (1 playing),
  // and their action flips it.
  std::vector<std::string> plays;
  bool starts_on_seek = false;  // before the first play, a seek on the bar starts playback
  bool plays_on_seek = false;   // every seek on the bar starts a paused video, as some players do
  // The bar takes the length from the player's first time report, which
  // only a seek brings before the first play: its first press seeks to 0.
  bool bar_knows_length = true;
  // Seconds of playback a second of the clock, while playing; 0: the time
  // moves only on seeks.
  double rate = 0;
  std::uint32_t played_at = 0;  // the tick up to which playback was counted
  // A seek by input lands this long after it (the player seeks asynchronously).
  std::uint32_t seek_late_ms = 0;
  // Elements the player takes out of the page on a seek by input (it redraws its controls).
  std::vector<std::string> vanish_on_seek;
  std::vector<std::pair<std::uint32_t, double>> landing;  // seeks on their way: when they land, where to
  // Where playback stood from each tick on, kept while a display redraws late.
  std::vector<std::pair<std::uint32_t, double>> history;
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
  std::optional<MemDrift> drift;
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

  // seeking's model (desktop_player.cpp) and the hit test (desktop_hit_test.cpp)
  bool later_on_top = false;  // "later_siblings_on_top": the hit test's painting order
  std::function<std::optional<std::string>(Point32)> hit_answers;  // answer_hit_tests
  int focused = -1;
  std::vector<int> revealing;  // nodes with "reveal"
  std::optional<MemMedia> media;
  void load_seek_model(MemNode& n, int i, const Json& j);
  void load_media(const Json& doc);
  int index_of_rid(const std::string& rid) const;
  bool within(int i, const std::string& rid) const;
  bool shown(int i) const;
  bool takes_pointer(int i) const;
  bool woken(const MemReveal& r) const { return r.woken && ticks_since(clock().tick_ms(), *r.woken) >= r.after_ms; }
  // Left out of walks and searches, with everything below it.
  bool out_of_tree(int i) const { return nodes[i].dead || (nodes[i].reveal && nodes[i].reveal->absent && !shown(i)); }
  std::optional<RectL> rect_of(int i) const;
  int node_at(Point32 p);
  void pointer_moved(Point32 p);
  // Whether `r`'s area (the node `i` itself when it names none) holds `p`.
  bool in_reveal_area(int i, const MemReveal& r, Point32 p) const;
  void media_keys(std::span<const KeyInput> keys);
  void media_press(Point32 p);
  void media_written(int i);
  void media_acted(int i);
  // `sought`: a seek (input, or the media loaded), not playback moving on.
  void media_seek_to(double time, bool sought = true);
  // A seek by the input the player takes: it lands at once, or `seek_late_ms` later.
  void media_input_seek(double time);
  void media_redraw(bool sought = false);
  void media_set_paused(bool paused);
  void media_play_on();

  // the UI Automation backend (desktop_uia.cpp)
  // Every call sees the page as it is by then: a playing video has moved on.
  void count(const char* kind) {
    ++calls[kind];
    ++total_calls;
    media_play_on();
  }

  // A control its player took out of the tree, or one below it, while it
  // stays out: the browser drops the accessible of a node it no longer lays out.
  bool taken_out(int i) const {
    if (revealing.empty()) return false;
    for (; i >= 0; i = nodes[i].parent)
      if (const auto& r = nodes[i].reveal; r && r->absent && !woken(*r)) return true;
    return false;
  }

  // Touching a node counts against its remaining life; one taken out of the
  // tree is gone while out.
  bool alive(int i) {
    MemNode& n = nodes[i];
    if (n.dead || taken_out(i)) return false;
    if (n.vanish_after_calls >= 0 && n.vanish_after_calls-- == 0) n.dead = true;
    return !n.dead;
  }

  // The element of a hidden window is not under any point, like the real thing.
  bool hidden(int i) const {
    const auto w = windows.find(nodes[i].hwnd);
    return nodes[i].hwnd != 0 && w != windows.end() && !w->second.visible;
  }

  int index_of(const UiaNode& node) const { return static_cast<const MemElement&>(node).index; }

  PropValue current(int i, int id) const;
  Ref<UiaNode> make(int i, const UiaCacheRequest* request);
  bool matches(int i, const UiaCondition& c) const;
  // In document order.
  void collect(int i, TreeScope scope, std::vector<int>& out);

  // loading (desktop_load.cpp)
  std::uint32_t ensure_process(const std::string& name);
  int add_node(const Json& j, int parent_index);
  int add_subtree(const Json& j, int parent_index);
  void load_sample_levels(const Json& levels, const Json& descendants);
  std::optional<std::string> listing_error(std::uint64_t h, std::uint64_t parent_hwnd) const;
  void add_window(const Json& w, std::uint64_t parent_hwnd);
  void inherit_pids(int root_index);
  // The first fault of the file that refuses it.
  std::optional<std::string> load_error;

  // windows (desktop_windows.cpp)
  std::optional<std::uint64_t> window_at(const std::vector<std::uint64_t>& order, Point32 p);
  struct HitEntry {
    RectL rect;
    std::uint64_t hwnd;
  };
  std::map<const std::vector<std::uint64_t>*, std::vector<HitEntry>> hit_lists;
  // Windows that close after that many more calls that look them up.
  std::map<std::uint64_t, std::int64_t> window_lives;
  void remove_window(std::uint64_t h);
  void touch_window(std::uint64_t h);
};

}  // namespace kv::platform
