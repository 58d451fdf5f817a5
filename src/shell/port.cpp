#include "shell/port.h"

#include <atomic>
#include <cstdlib>

#include "detect/detect.h"
#include "seek/seek.h"
#include "uia/uia.h"
#include "capture/uia_dump.h"

namespace kv {

namespace {
std::atomic<ShellPort*> g_port{nullptr};
}  // namespace

ShellPort& shell_port() {
  ShellPort* port = g_port.load(std::memory_order_acquire);
  if (!port) std::abort();  // a shell step ran before start-up installed its port
  return *port;
}

void install_shell_port(ShellPort* port) { g_port.store(port, std::memory_order_release); }
bool shell_port_installed() { return g_port.load(std::memory_order_acquire) != nullptr; }

void ShellPort::detect_tick() { kv::detect_tick(); }

bool ShellPort::send_control(const std::string& direction, bool is_local, std::uint64_t target_window,
                             std::int64_t step) {
  return kv::send_control(direction, is_local, target_window, step);
}

std::optional<std::string> ShellPort::uia_init() { return kv::uia_init(); }
void ShellPort::load_uia_timing() { kv::load_uia_timing(); }
std::optional<std::string> ShellPort::capture_with_own_session() {
  // The session's four objects are released when it goes out of scope here.
  const auto session = open_dump_session();
  if (!session) return std::nullopt;
  return capture_ui_tree(*session);
}

void ShellPort::abandon_worker_objects(AppState& state) {
  uia_session_reset();
  reset_node_snapshot_cache(state);
  reset_detection_state(state, false);
  reset_seek_cache(state);
}

}  // namespace kv
