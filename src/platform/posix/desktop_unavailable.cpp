// Linux has no desktop of its own: the seams answer "nothing there" until the
// in-memory desktop is installed, and UI Automation cannot start.
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/uia_backend.h"

#include <unistd.h>

#include <cstdlib>

namespace kv::platform {
namespace {

class NoUia final : public UiaBackend {
 public:
  std::int32_t init_thread() override { return 0; }
  Result<Ref<UiaClient>> create_client() override { return Error{"UI Automation is not available on this platform"}; }
  Ref<UiaCacheRequest> create_cache_request(UiaClient&) override { return {}; }
  bool add_cache_property(UiaCacheRequest&, int) override { return false; }
  bool set_cache_scope(UiaCacheRequest&, TreeScope) override { return false; }
  Ref<UiaWalker> raw_view_walker(UiaClient&) override { return {}; }
  Ref<UiaWalker> create_walker(UiaClient&, const UiaCondition&) override { return {}; }
  bool can_create_condition(UiaClient&, const UiaCondition&) override { return false; }
  Ref<UiaNode> element_from_point(UiaClient&, std::int32_t, std::int32_t, UiaCacheRequest&) override { return {}; }
  Ref<UiaNode> element_from_handle(UiaClient&, WindowHandle, UiaCacheRequest&) override { return {}; }
  Ref<UiaNode> walk(UiaWalker&, const UiaNode&, WalkStep, UiaCacheRequest*) override { return {}; }
  std::optional<std::vector<Ref<UiaNode>>> find_all(UiaClient&, const UiaNode&, TreeScope, const UiaCondition&,
                                                    UiaCacheRequest&) override {
    return std::nullopt;
  }
  Ref<UiaNode> find_first(UiaClient&, const UiaNode&, TreeScope, const UiaCondition&, UiaCacheRequest&) override {
    return {};
  }
  Ref<UiaNode> build_updated_cache(const UiaNode&, UiaCacheRequest&) override { return {}; }
  std::optional<PropValue> read_property(const UiaNode&, int, bool) override { return std::nullopt; }
  std::vector<std::optional<PropValue>> read_cached_properties(const UiaNode&, std::span<const int> ids) override {
    return std::vector<std::optional<PropValue>>(ids.size());
  }
  std::optional<std::vector<std::int32_t>> runtime_id(const UiaNode&) override { return std::nullopt; }
  bool has_pattern(const UiaNode&, PatternId) override { return false; }
  std::optional<PropValue> read_pattern(const UiaNode&, PatternRead) override { return std::nullopt; }
  bool act(const UiaNode&, PatternAction, const PropValue&) override { return false; }
  std::optional<PointD> clickable_point(const UiaNode&) override { return std::nullopt; }
};

class NoDesktop final : public Desktop, public Input, public Processes {
 public:
  WindowHandle window_from_point(Point32) override { return 0; }
  WindowHandle desktop_window() override { return 0; }
  WindowHandle ancestor(WindowHandle, AncestorKind) override { return 0; }
  WindowHandle first_child(WindowHandle) override { return 0; }
  WindowHandle next_sibling(WindowHandle) override { return 0; }
  bool is_window(WindowHandle) override { return false; }
  bool is_hung(WindowHandle) override { return false; }
  bool is_visible(WindowHandle) override { return false; }
  bool hide_window(WindowHandle) override { return false; }
  std::optional<std::string> class_name(WindowHandle) override { return std::nullopt; }
  std::string window_text(WindowHandle) override { return {}; }
  std::optional<RectL> window_rect(WindowHandle) override { return std::nullopt; }
  std::optional<Point32> screen_to_client(WindowHandle, Point32) override { return std::nullopt; }
  std::optional<Point32> client_to_screen(WindowHandle, Point32) override { return std::nullopt; }
  std::uint32_t window_process_id(WindowHandle) override { return 0; }
  WindowHandle foreground_window() override { return 0; }
  bool set_foreground_window(WindowHandle) override { return false; }
  void send_get_object(WindowHandle, std::uint32_t) override {}
  bool post_message(WindowHandle, std::uint32_t, std::uint64_t, std::int64_t) override { return false; }
  std::uint32_t system_dpi() override { return 96; }

  std::optional<Point32> cursor_pos() override { return std::nullopt; }
  bool set_cursor_pos(Point32) override { return false; }
  std::uint16_t scan_code(std::uint16_t) override { return 0; }
  std::uint32_t send_keys(std::span<const KeyInput>) override { return 0; }
  std::uint32_t send_mouse(std::span<const MouseInput>) override { return 0; }
  bool key_down(int) override { return false; }
  bool async_key_down(int) override { return false; }

  std::optional<std::string> image_path_limited(std::uint32_t) override { return std::nullopt; }
  std::optional<std::string> image_name_snapshot(std::uint32_t) override { return std::nullopt; }
  ProcessLiveness liveness(std::uint32_t) override { return ProcessLiveness::unknown; }
  bool is_elevated() override { return false; }
  std::uint32_t current_process_id() override { return static_cast<std::uint32_t>(::getpid()); }
  std::uint64_t working_set_bytes() override { return 0; }
  bool start_program(const StartRequest&) override { return false; }
  std::unique_ptr<StartedProcess> start_tracked(const StartRequest&) override { return nullptr; }
  void exit_now(int code) override { std::_Exit(code); }
};

NoDesktop& no_desktop() {
  static NoDesktop d;
  return d;
}

}  // namespace

UiaBackend& real_uia_backend() {
  static NoUia u;
  return u;
}
Desktop& real_desktop() { return no_desktop(); }
Input& real_input() { return no_desktop(); }
Processes& real_processes() { return no_desktop(); }

}  // namespace kv::platform
