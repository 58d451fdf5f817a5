// Least behaviour until the update subsystem is built: no server is reachable.
#include "update/update.h"

#include "config/debug.h"

namespace kv {

std::optional<VersionInfo> fetch_version_info() { return std::nullopt; }

std::optional<std::string> download_verified(const std::string&, const std::string&, const std::string&) {
  return std::string("update service not built");
}

void auto_update_check_thread() { app_log("UpdateCheck|skipped|reason=update-service-not-built", "INFO"); }

}  // namespace kv
