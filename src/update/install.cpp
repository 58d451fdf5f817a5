// The program update: the delayed check, the downloads into a folder of this
// run and the hand-over to the updater program.
#include <filesystem>
#include <random>
#include <vector>

#include "base/fsutil.h"
#include "base/text.h"
#include "config/debug.h"
#include "config/load.h"
#include "config/state.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/system.h"
#include "update/internal.h"
#include "update/update.h"

namespace kv {

namespace {

constexpr std::uint32_t kCheckDelayMs = 20000;
// The updater counts as started when it still runs this long after its start.
constexpr std::uint32_t kUpdaterSettleMs = 500;
constexpr int kSteps = 3;
const std::string kUpdating = "Updating Kelvorant\u2026";

std::string archive_url(const UpdateHost& host) { return host.base_url + "/Kelvorant-x64.zip"; }

std::string step_toast(int step) {
  return kUpdating + " (" + std::to_string(step) + " / " + std::to_string(kSteps) + ")";
}

// A new folder under the temporary folder with a name nobody can know in
// advance: no file planted there before this run can be started as the updater.
Result<std::string> make_private_folder(const std::string& temp_dir) {
  std::random_device random;
  std::error_code ec;
  for (int tries = 0; tries < 8; ++tries) {
    const std::uint64_t token = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    char name[40];
    std::snprintf(name, sizeof name, "Kelvorant-update-%016llx", static_cast<unsigned long long>(token));
    const std::string folder = fs::join(temp_dir, name);
    if (std::filesystem::create_directory(fs::path_from_utf8(folder), ec)) return folder;
    if (ec) break;
  }
  return Error{"no folder for the update in " + temp_dir + (ec ? ": " + ec.message() : std::string())};
}

// Windows command-line quoting of a value without quotes: backslashes before
// the closing quote are doubled so that they stay backslashes.
std::string quoted(const std::string& value) {
  std::size_t trailing = 0;
  while (trailing < value.size() && value[value.size() - 1 - trailing] == '\\') ++trailing;
  return "\"" + value + std::string(trailing, '\\') + "\"";
}

struct Download {
  std::string url;
  std::string path;
  const std::string* sha256;
};

struct Files {
  std::string folder;
  std::string updater;
  std::string exe;
  std::string dat;
  // Open from verification until the updater runs, so nobody can change them.
  std::vector<platform::File> held;
};

void offer_manual_download(const UpdateHost& host, const std::string& text) {
  if (host.show_message_box("Update Failed", text, true, "Yes", "No")) host.open_url(archive_url(host));
}

void fail_step(const UpdateHost& host, Files& files, const std::string& failure) {
  app_log("Update-error|" + failure, "ERROR");
  files.held.clear();
  for (const std::string* path : {&files.exe, &files.dat, &files.updater}) remove_quietly(*path);
  std::error_code ec;
  std::filesystem::remove(fs::path_from_utf8(files.folder), ec);
  offer_manual_download(host, "Update failed: " + failure + ". Download manually?");
}

// Steps 3 to 7: the downloads and the start; the started updater, or the failure text.
Result<std::unique_ptr<platform::StartedProcess>> download_and_start(const UpdateHost& host, const VersionInfo& info,
                                                                     Files& files) {
  std::vector<Download> downloads;
  const bool with_updater = !info.updaterSha256.empty();
  if (with_updater) downloads.push_back({host.base_url + "/Updater.exe", files.updater, &info.updaterSha256});
  downloads.push_back({info.app_url, files.exe, &info.appSha256});
  downloads.push_back({info.dat_url, files.dat, &info.configSha256});
  int step = 1;
  for (const Download& d : downloads) {
    host.show_toast(step_toast(step++));
    auto file = download_and_hold(d.url, d.path, *d.sha256, kMaxDownloadBytes);
    if (!file) return Error{file.error()};
    files.held.push_back(std::move(*file));
  }
  // Only an updater verified in this run is ever started.
  if (!with_updater) return Error{"Missing updater"};

  const std::string exe_name = main_exe_name(platform::system().exe_path());
  const auto command_line = updater_command_line(platform::processes().current_process_id(), exe_dir(), files.exe,
                                                 files.dat, fs::join(exe_dir(), exe_name), app_data_dir(), exe_name);
  if (!command_line) return Error{"updater arguments hold a quote or a line break"};
  auto updater = platform::processes().start_tracked({files.updater, *command_line, "runas"});
  if (!updater) return Error{"updater spawn failed (ShellExecuteW returned error)"};
  return updater;
}

}  // namespace

std::string main_exe_name(const std::optional<std::string>& exe_path) {
  if (!exe_path || !text::is_valid_utf8(*exe_path)) return "Kelvorant.exe";
  const std::size_t slash = exe_path->find_last_of("\\/");
  std::string name = slash == std::string::npos ? *exe_path : exe_path->substr(slash + 1);
  if (name.size() < 4 || text::ascii_lower(name.substr(name.size() - 4)) != ".exe") return "Kelvorant.exe";
  return name;
}

std::optional<std::string> updater_command_line(std::uint32_t pid, const std::string& app_dir,
                                                const std::string& new_exe, const std::string& new_dat,
                                                const std::string& installed_exe, const std::string& data_dir,
                                                const std::string& exe_name) {
  for (const std::string* value : {&app_dir, &new_exe, &new_dat, &installed_exe, &data_dir, &exe_name}) {
    if (value->find_first_of("\"\r\n") != std::string::npos) return std::nullopt;
  }
  // The order of the values is what the updater reads; it is not the order of the option names.
  return "--wait-pid=" + std::to_string(pid) + " --app-dir=" + quoted(app_dir) +
         " --app-name=Kelvorant --main-exe=" + quoted(new_exe) +
         " --update-exe=Kelvorant.exe --dat-name=runtime.dat --source-exe=" + quoted(new_dat) +
         " --source-dat=" + quoted(installed_exe) + " --target-exe=" + quoted(data_dir) +
         " --target-dat-dir=" + quoted(exe_name);
}

void install_update(const VersionInfo& info) {
  const auto host = update_host();
  host->show_toast(kUpdating);
  Files files;
  auto folder = make_private_folder(host->temp_dir());
  if (!folder) {
    fail_step(*host, files, folder.error());
    return;
  }
  files.folder = *folder;
  files.updater = fs::join(files.folder, "Updater.exe");
  files.exe = fs::join(files.folder, "Kelvorant.exe");
  files.dat = fs::join(files.folder, "runtime.dat");
  auto updater = download_and_start(*host, info, files);
  if (!updater) {
    fail_step(*host, files, updater.error());
    return;
  }
  platform::clock().sleep_ms(kUpdaterSettleMs);
  if ((*updater)->running()) {
    platform::processes().exit_now(0);
    return;
  }
  // The elevation prompt may still be open: the files stay for the updater.
  files.held.clear();
  app_log("Update-error|Updater not started, UAC may have been denied", "ERROR");
  offer_manual_download(*host, "Updater failed to start. UAC may have been denied. Download manually?");
}

void accept_update_offer(const VersionInfo& info) {
  if (!text::trim(info.updaterSha256).empty()) {
    install_update(info);
    return;
  }
  const auto host = update_host();
  host->open_url(archive_url(*host));
}

void auto_update_check_thread() {
  platform::clock().sleep_ms(kCheckDelayMs);
  const auto info = fetch_version_info();
  if (!info) return;
  std::string app_version;
  {
    auto state = STATE.lock();
    app_version = state->app_version;
  }
  if (!info->version.empty() && compare_versions(info->version, app_version) > 0) {
    const auto host = update_host();
    if (host->show_message_box("Update Available", "A new Kelvorant version (" + info->version + ") is available.",
                               true, "Update", "Cancel")) {
      accept_update_offer(*info);
    }
    return;
  }
  update_runtime_config(*info);
}

}  // namespace kv
