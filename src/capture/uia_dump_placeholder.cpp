// Least behaviour until the capture is built: every capture answers none and
// the probes say that they are not available.
#include "capture/uia_dump.h"

#include <cstdio>

#include "config/debug.h"

namespace kv {

std::optional<std::string> capture_ui_tree(const UiaDumpSession&) {
  app_log("UiaDump|unavailable|reason=capture-not-built", "ERROR");
  return std::nullopt;
}

std::optional<std::string> dump_once() {
  std::fputs("[dump-once] UI-tree capture is not available in this build\n", stderr);
  return std::nullopt;
}

void dump_browsers() { std::fputs("[dump-browsers] not available in this build\n", stderr); }

void dump_tree(std::int64_t) { std::fputs("[dump-tree] not available in this build\n", stderr); }

}  // namespace kv
