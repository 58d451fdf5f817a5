// Update: the check against the update server and verified downloads.
#pragma once

#include <optional>
#include <string>

namespace kv {

struct VersionInfo {
  std::string version;
  std::string rversion;
  std::string appSha256;
  std::string configSha256;
  std::string updaterSha256;
  std::string app_url;
  std::string dat_url;
};

// One GET of the server's version record; none on any failure.
std::optional<VersionInfo> fetch_version_info();

// Downloads into `path` and succeeds only when the file's SHA-256 is `sha256`;
// the error text otherwise.
std::optional<std::string> download_verified(const std::string& url, const std::string& path,
                                             const std::string& sha256);

// Body of the delayed update-check thread.
void auto_update_check_thread();

}  // namespace kv
