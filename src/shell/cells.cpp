#include "shell/cells.h"

#include <cstdio>
#include <memory>

namespace kv {

namespace {
ShellCells& cells_storage() {
  static ShellCells cells;
  return cells;
}
}  // namespace

ShellCells& shell() { return cells_storage(); }

void reset_shell_cells() {
  ShellCells& c = cells_storage();
  c.~ShellCells();
  new (&c) ShellCells();
  reset_hook_flags();
  reset_capture_cells();
}

std::string_view worker_stage_name(std::uint64_t stage) {
  switch (stage) {
    case STAGE_DETECT:
      return "detect";
    case STAGE_WHEEL_FLUSH:
      return "wheel-flush";
    case STAGE_DUMP:
      return "dump";
    default:
      return "idle";
  }
}

std::string_view main_handler_name(std::uint64_t handler) {
  switch (handler) {
    case HANDLER_WHEEL:
      return "WM_APP_WHEEL";
    case HANDLER_TIMER_DETECT:
      return "TIMER_DETECT";
    case HANDLER_TIMER_PENDING_WHEEL:
      return "TIMER_PENDING_WHEEL";
    case HANDLER_TRAYICON:
      return "WM_TRAYICON";
    case HANDLER_HOTKEY:
      return "WM_HOTKEY";
    case HANDLER_DUMP_DONE:
      return "UIA_DUMP_DONE";
    case HANDLER_OTHER:
      return "other";
    default:
      return "idle";
  }
}

std::string format_byte_size(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  char buffer[48];
  if (bytes < 1048576) {
    std::snprintf(buffer, sizeof buffer, "%.1f KB", static_cast<double>(bytes) / 1024.0);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.2f MB", static_cast<double>(bytes) / 1048576.0);
  }
  return buffer;
}

}  // namespace kv
