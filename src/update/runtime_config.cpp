// Replacing the rules document with a newer revision for this program version.
#include <mutex>
#include <span>

#include "base/fsutil.h"
#include "base/text.h"
#include "config/apply.h"
#include "config/load.h"
#include "config/settings.h"
#include "config/state.h"
#include "detect/detect.h"
#include "platform/files.h"
#include "update/internal.h"
#include "update/update.h"

namespace kv {

namespace {

// The delayed check and the tray's Check Update may both get here; they share
// the temporary file, so one replacement runs at a time.
std::mutex& replacement_lock() {
  static auto* lock = new std::mutex();
  return *lock;
}

bool remote_revision_is_newer(const VersionInfo& info, const std::string& app_version,
                              const std::string& config_version) {
  const std::string remote_text = text::trim(info.rversion);
  if (remote_text.empty()) return false;
  const auto remote = split_version_suffix(remote_text);
  // A revision for another program version is not ours, byte for byte.
  if (!remote || remote->first != app_version) return false;
  const auto local = split_version_suffix(text::trim(config_version));
  return !local || local->first != app_version || remote->second > local->second;
}

}  // namespace

bool update_runtime_config(const VersionInfo& info) {
  std::lock_guard one_at_a_time(replacement_lock());
  std::string app_version;
  std::string config_version;
  {
    auto state = STATE.lock();
    app_version = state->app_version;
    config_version = state->config_version;
  }
  if (!remote_revision_is_newer(info, app_version, config_version) || info.dat_url.empty()) return false;

  const std::string target = fs::join(app_data_dir(), "runtime.dat");
  const std::string temp = fs::join(update_host()->temp_dir(), "Kelvorant_runtime.dat");
  // The document is read from the bytes that were verified, never again by
  // name: the temporary folder is shared, and its file can change once let go.
  std::string verified;
  if (!download_and_hold(info.dat_url, temp, info.configSha256, kMaxDownloadBytes, &verified)) {
    remove_quietly(temp);
    return false;
  }
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(verified.data()), verified.size());
  auto document = decrypt_and_parse_document(bytes);
  if (!document) {
    remove_quietly(temp);
    return false;
  }

  // Compiled apart, with the user's own settings laid over it as at start-up,
  // so that the live state changes in one step and the wheel never sees a
  // document without the user's settings.
  AppState compiled;
  compiled.config = std::move(*document);
  apply_config(compiled);
  for (const auto& [name, value] : stored_user_settings()) settings_set(compiled, name, value);
  {
    auto state = STATE.lock();
    adopt_compiled_document(*state, std::move(compiled));
    // Routes were chosen with the old process lists.
    state->window_type_cache.clear();
  }
  publish_hook_flags();

  // The stored copy is the verified bytes too; when it cannot be written, the
  // temporary file stays and the old runtime.dat with it.
  if (platform::replace_file(target, verified)) remove_quietly(temp);
  return true;
}

}  // namespace kv
