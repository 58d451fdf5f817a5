// Update: the version record of the update server, verified downloads, the
// rules-document replacement and the hand-over to the updater program.
// Thread: the caller's (the delayed update-check thread, or the main thread for
// the tray's Check Update and the start-up recovery); every call blocks it for
// its requests and boxes. STATE is taken only for short copies, never across a
// request, a file operation or a box.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kv {

struct VersionInfo {
  std::string version;
  std::string rversion;
  std::string appSha256;
  std::string configSha256;
  std::string updaterSha256;  // empty: no updater offered
  std::string app_url;
  std::string dat_url;
};

// What the update takes from the shell: the server, the time limits and the
// user's desktop. The shell installs its own at start-up; tests install
// stand-ins. Until then: the built-in server, no boxes (they answer No), no
// toasts, nothing opened, the system's temporary folder.
struct UpdateHost {
  UpdateHost();

  std::string base_url;
  std::chrono::milliseconds version_timeout{15000};
  std::chrono::milliseconds download_timeout{30000};
  // A PEM file of the certificates trusted in place of the system's store (a
  // test's own https server); empty: the system's store.
  std::string ca_file;
  std::function<std::string()> temp_dir;
  std::function<void(const std::string& text)> show_toast;
  std::function<bool(const std::string& title, const std::string& text, bool two_buttons,
                     const std::string& first_label, const std::string& second_label)>
      show_message_box;
  // The shell's "open", shown normally; its result is not checked.
  std::function<void(const std::string& url)> open_url;
};

void install_update_host(UpdateHost host);
std::shared_ptr<const UpdateHost> update_host();

// One GET of "/version.json"; none on any failure. Never logs.
std::optional<VersionInfo> fetch_version_info();

// 1 when `a` is newer than `b`, -1 when older, 0 when equal.
int compare_versions(std::string_view a, std::string_view b);

// "2.3.0-4" gives ("2.3.0", 4); none unless the text is a base, a hyphen and
// an ASCII decimal number within 64 bits.
std::optional<std::pair<std::string, std::int64_t>> split_version_suffix(std::string_view text);

// No file the update server offers comes near this; a larger body is refused.
inline constexpr std::uint64_t kMaxDownloadBytes = 256ull * 1024 * 1024;

// Downloads `url` into `path` and keeps it only when its SHA-256 is `sha256`
// (blanks and upper case allowed) and it holds at most `max_bytes`. The error
// text otherwise; nothing this call wrote stays at `path`. Never logs.
std::optional<std::string> download_verified(const std::string& url, const std::string& path, const std::string& sha256,
                                             std::uint64_t max_bytes = kMaxDownloadBytes);

// The file name of the running program, "Kelvorant.exe" unless it ends in ".exe".
std::string main_exe_name(const std::optional<std::string>& exe_path);

// The updater's command line; none when a value holds a quote or a line break,
// which no quoting can carry.
std::optional<std::string> updater_command_line(std::uint32_t pid, const std::string& app_dir,
                                                const std::string& new_exe, const std::string& new_dat,
                                                const std::string& installed_exe, const std::string& data_dir,
                                                const std::string& exe_name);

// Downloads and verifies the program update and hands it to the updater; ends
// the process once the updater runs, else reports the failure and returns.
void install_update(const VersionInfo& info);

// The user agreed to an offered version: the updater when one is offered,
// else the download page in the browser.
void accept_update_offer(const VersionInfo& info);

// Replaces the rules document when the server has a newer revision for this
// program version; true when a new document is now in effect.
bool update_runtime_config(const VersionInfo& info);

// Body of the delayed update-check thread.
void auto_update_check_thread();

}  // namespace kv
