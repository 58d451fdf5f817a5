// What the shell's portable logic needs from the desktop and from the other
// subsystems, behind one narrow interface. The Windows shell installs its Win32
// port at start-up; tests install a fake. The services default to the real
// subsystems so that a port overrides only the desktop side.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/state.h"

namespace kv {

struct PointerSample {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint64_t root_window = 0;
};

class ShellPort {
 public:
  virtual ~ShellPort() = default;

  // Desktop side (main window, worker thread messages, input).
  virtual bool post_worker_job(std::uint32_t thread_id, std::uint64_t kind) = 0;
  virtual bool post_worker_quit(std::uint32_t thread_id) = 0;
  // Wakes the main window for a capture result waiting in the queue.
  virtual bool post_dump_done(std::uint64_t window) = 0;
  virtual void post_gave_up(std::uint64_t window) = 0;
  virtual void arm_wheel_timer() = 0;
  virtual void arm_dump_progress_timer() = 0;
  virtual PointerSample pointer_sample() = 0;
  // One wheel notch marked with REINJECT_MARKER.
  virtual void send_marked_wheel(std::int32_t delta) = 0;
  // Starts a replacement "uia-worker"; the error text when it could not start.
  virtual std::optional<std::string> spawn_replacement_worker() = 0;
  virtual void show_status(const std::string& text) = 0;
  virtual void show_toast(const std::string& text) = 0;

  // Start-up (system message boxes, elevation, shell).
  virtual bool ask_yes_no(const std::string& text, std::uint32_t flags) = 0;
  virtual bool is_elevated() = 0;
  virtual bool restart_elevated() = 0;
  virtual void shell_open(const std::string& url) = 0;
  virtual std::string temp_dir() = 0;

  // Services of other subsystems.
  virtual void detect_tick();
  virtual bool send_control(const std::string& direction, bool is_local, std::uint64_t target_window,
                            std::int64_t step);
  virtual std::optional<std::string> uia_init();
  virtual void load_uia_timing();
  // The worker's capture: a capture session of its own for one capture.
  virtual std::optional<std::string> capture_with_own_session();
  // Abandons every UI Automation object the retired worker may hold; STATE is held.
  virtual void abandon_worker_objects(AppState& state);
};

// No desktop: nothing is posted, shown or started; questions are answered No.
class NullShellPort : public ShellPort {
 public:
  bool post_worker_job(std::uint32_t, std::uint64_t) override { return false; }
  bool post_worker_quit(std::uint32_t) override { return false; }
  bool post_dump_done(std::uint64_t) override { return false; }
  void post_gave_up(std::uint64_t) override {}
  void arm_wheel_timer() override {}
  void arm_dump_progress_timer() override {}
  PointerSample pointer_sample() override { return {}; }
  void send_marked_wheel(std::int32_t) override {}
  std::optional<std::string> spawn_replacement_worker() override { return std::string("no desktop"); }
  void show_status(const std::string&) override {}
  void show_toast(const std::string&) override {}
  bool ask_yes_no(const std::string&, std::uint32_t) override { return false; }
  bool is_elevated() override { return true; }
  bool restart_elevated() override { return false; }
  void shell_open(const std::string&) override {}
  std::string temp_dir() override { return {}; }
};

// The installed port; none until the shell (or a test) installs one.
ShellPort& shell_port();
void install_shell_port(ShellPort* port);
bool shell_port_installed();

}  // namespace kv
