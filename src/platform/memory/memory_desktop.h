// The in-memory desktop: top-level windows, processes and one UI Automation
// tree loaded from JSON (a UI-tree sample file is a valid desktop by itself;
// tests/fixtures/desktops/README.md documents the extra keys). It implements
// the UI Automation, Windows, Input and Processes seams, records every input
// and value write in an input log, and counts backend calls.
// Thread: any; one mutex guards the whole desktop.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/uia_backend.h"
#include "base/result.h"

namespace kv::platform {

// The handle that desktop_window() answers; its first child is the topmost window.
inline constexpr WindowHandle MEMORY_DESKTOP_WINDOW = 0x10010;

class MemoryDesktop final : public UiaBackend, public Desktop, public Input, public Processes {
 public:
  static Result<std::unique_ptr<MemoryDesktop>> from_json(const Json& doc);
  static Result<std::unique_ptr<MemoryDesktop>> from_file(const std::string& path);
  ~MemoryDesktop() override;

  // ---- what tests read and steer -------------------------------------------
  // Every click, key, wheel notch, cursor move, value write, pattern action,
  // posted message, program start and exit, one text line each.
  std::vector<std::string> input_log() const;
  void clear_input_log();
  // UI Automation backend calls since the last reset (all kinds together).
  std::uint64_t uia_calls() const;
  std::uint64_t uia_calls(const std::string& kind) const;  // e.g. "find_all", "read_property"
  void reset_counters();
  // The node whose runtime-id key (or "rid" text) is `rid`; for tests that kill
  // or move things. Nodes without a "rid" get the key "7,<index>".
  bool kill_element(const std::string& rid);
  void set_cursor(Point32 p);
  // SetForegroundWindow fails (and is logged with " failed") while locked.
  void set_foreground_locked(bool locked);
  void set_key_down(int vk, bool down);
  void set_hung(WindowHandle hwnd, bool hung);
  void set_process_exited(std::uint32_t pid, bool exited);
  void set_start_fails(bool fails);
  // Whether programs started from now on count as running (default true).
  void set_started_running(bool running);
  int exit_code() const;  // -1 until exit_now was called
  std::size_t element_count() const;
  // The node keeps that many more backend calls that touch it, then is gone.
  void vanish_element_after(const std::string& rid, std::int64_t calls);
  void set_window_title(WindowHandle hwnd, const std::string& title);
  // The window and its child windows are gone (the UI tree stays as it is).
  void close_window(WindowHandle hwnd);
  void set_system_dpi(std::uint32_t dpi);
  void set_working_set_mb(std::uint64_t mb);
  // From now on the element at a point is the one whose runtime-id key `ask`
  // gives (none when no node has it); where `ask` gives nothing, the tree's own
  // hit test answers. A check that replays the program's input on a live page
  // answers from that page. An empty function restores the tree's answers.
  void answer_hit_tests(std::function<std::optional<std::string>(Point32)> ask);
  // Controls the pointer brought up fade again (the pointer rested since):
  // they wait for its moves as they did at the start.
  void fade_woken_controls();
  // The user's pointer came onto `p` a while ago, from elsewhere: the controls
  // it brings up stand shown, until fade_woken_controls.
  void wake_controls_at(Point32 p);
  // What a live page shows now, written over an element's recorded state: any
  // of "name", "value" (the Value pattern's and the property), "range"
  // ({"value", "min", "max"}) and "toggle" (0 or 1). False when no node has `rid`.
  bool show_now(const std::string& rid, const Json& now);
  // What an element shows, in show_now's terms (what it has of them); null
  // when no node has `rid`.
  Json shown(const std::string& rid) const;
  // The sample's "cursor" (0,0 without one).
  Point32 sample_cursor() const;
  // The "media" player's position in seconds and whether it is paused.
  double media_time() const;
  bool media_paused() const;

  // ---- UiaBackend ------------------------------------------------------------
  std::int32_t init_thread() override;
  Result<Ref<UiaClient>> create_client() override;
  Ref<UiaCacheRequest> create_cache_request(UiaClient& client) override;
  bool add_cache_property(UiaCacheRequest& request, int property_id) override;
  bool set_cache_scope(UiaCacheRequest& request, TreeScope scope) override;
  Ref<UiaWalker> raw_view_walker(UiaClient& client) override;
  Ref<UiaWalker> create_walker(UiaClient& client, const UiaCondition& condition) override;
  bool can_create_condition(UiaClient& client, const UiaCondition& condition) override;
  Ref<UiaNode> element_from_point(UiaClient& client, std::int32_t x, std::int32_t y, UiaCacheRequest& request) override;
  Ref<UiaNode> element_from_handle(UiaClient& client, WindowHandle hwnd, UiaCacheRequest& request) override;
  Ref<UiaNode> walk(UiaWalker& walker, const UiaNode& node, WalkStep step, UiaCacheRequest* request) override;
  std::optional<std::vector<Ref<UiaNode>>> find_all(UiaClient& client, const UiaNode& node, TreeScope scope,
                                                    const UiaCondition& condition, UiaCacheRequest& request) override;
  Ref<UiaNode> find_first(UiaClient& client, const UiaNode& node, TreeScope scope, const UiaCondition& condition,
                          UiaCacheRequest& request) override;
  Ref<UiaNode> build_updated_cache(const UiaNode& node, UiaCacheRequest& request) override;
  std::optional<PropValue> read_property(const UiaNode& node, int property_id, bool cached) override;
  std::vector<std::optional<PropValue>> read_cached_properties(const UiaNode& node,
                                                               std::span<const int> property_ids) override;
  std::optional<std::vector<std::int32_t>> runtime_id(const UiaNode& node) override;
  bool has_pattern(const UiaNode& node, PatternId pattern) override;
  std::optional<PropValue> read_pattern(const UiaNode& node, PatternRead what) override;
  bool act(const UiaNode& node, PatternAction action, const PropValue& argument) override;
  std::optional<PointD> clickable_point(const UiaNode& node) override;

  // ---- Desktop -----------------------------------------------------------------
  WindowHandle window_from_point(Point32 p) override;
  WindowHandle desktop_window() override;
  WindowHandle ancestor(WindowHandle hwnd, AncestorKind kind) override;
  WindowHandle first_child(WindowHandle hwnd) override;
  WindowHandle next_sibling(WindowHandle hwnd) override;
  bool is_window(WindowHandle hwnd) override;
  bool is_hung(WindowHandle hwnd) override;
  bool is_visible(WindowHandle hwnd) override;
  bool hide_window(WindowHandle hwnd) override;
  std::optional<std::string> class_name(WindowHandle hwnd) override;
  std::string window_text(WindowHandle hwnd) override;
  std::optional<RectL> window_rect(WindowHandle hwnd) override;
  std::optional<Point32> screen_to_client(WindowHandle hwnd, Point32 p) override;
  std::optional<Point32> client_to_screen(WindowHandle hwnd, Point32 p) override;
  std::uint32_t window_process_id(WindowHandle hwnd) override;
  WindowHandle foreground_window() override;
  bool set_foreground_window(WindowHandle hwnd) override;
  void send_get_object(WindowHandle hwnd, std::uint32_t timeout_ms) override;
  bool post_message(WindowHandle hwnd, std::uint32_t msg, std::uint64_t wparam, std::int64_t lparam) override;
  std::uint32_t system_dpi() override;

  // ---- Input -------------------------------------------------------------------
  std::optional<Point32> cursor_pos() override;
  bool set_cursor_pos(Point32 p) override;
  std::uint16_t scan_code(std::uint16_t vk) override;
  std::uint32_t send_keys(std::span<const KeyInput> keys) override;
  std::uint32_t send_mouse(std::span<const MouseInput> events) override;
  bool key_down(int vk) override;
  bool async_key_down(int vk) override;

  // ---- Processes ---------------------------------------------------------------
  std::optional<std::string> image_path_limited(std::uint32_t pid) override;
  std::optional<std::string> image_name_snapshot(std::uint32_t pid) override;
  ProcessLiveness liveness(std::uint32_t pid) override;
  bool is_elevated() override;
  std::uint32_t current_process_id() override;
  std::uint64_t working_set_bytes() override;
  bool start_program(const StartRequest& request) override;
  std::unique_ptr<StartedProcess> start_tracked(const StartRequest& request) override;
  void exit_now(int code) override;

  struct Impl;

 private:
  MemoryDesktop();
  std::unique_ptr<Impl> impl_;
};

// Installs a memory desktop as all four seams for one scope and restores the
// previous ones.
class ScopedDesktop {
 public:
  explicit ScopedDesktop(MemoryDesktop& d);
  ~ScopedDesktop();
  ScopedDesktop(const ScopedDesktop&) = delete;
  ScopedDesktop& operator=(const ScopedDesktop&) = delete;

 private:
  UiaBackend* uia_;
  Desktop* desktop_;
  Input* input_;
  Processes* processes_;
};

}  // namespace kv::platform
