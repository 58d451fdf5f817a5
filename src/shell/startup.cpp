#include "shell/startup.h"

#include <filesystem>

#include "config/config.h"
#include "config/apply.h"
#include "config/load.h"
#include "config/settings.h"
#include "config/state.h"
#include "config/debug.h"
#include "base/fsutil.h"
#include "shell/port.h"
#include "shell/wheel.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/system.h"
#include "base/text.h"
#include "update/update.h"

namespace kv {

namespace {

constexpr std::uintmax_t kCrashLogLimit = 2097152;

void remove_quietly(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(fs::path_from_utf8(path), ec);
}

std::optional<Json> download_fresh_document(const VersionInfo& info) {
  const std::string sha = text::trim(info.configSha256);
  if (sha.empty()) return std::nullopt;
  ShellPort& port = shell_port();
  const std::string temp = fs::join(port.temp_dir(), "Kelvorant_runtime_recover.dat");
  if (download_verified(info.dat_url, temp, sha)) return std::nullopt;
  auto document = load_config_document(true, temp);
  if (!document) return std::nullopt;
  const std::string runtime = fs::join(app_data_dir(), "runtime.dat");
  remove_quietly(runtime);
  std::error_code ec;
  std::filesystem::rename(fs::path_from_utf8(temp), fs::path_from_utf8(runtime), ec);
  if (ec) {
    remove_quietly(temp);
    return std::nullopt;
  }
  return std::move(*document);
}

}  // namespace

void StartupTrace::add(std::string_view status, std::string_view step) {
  if (!switch_present_) switch_present_ = debug_switch_present();
  if (!DEBUG_LOGGING && !*switch_present_) return;
  if (file_.empty()) {
    const std::string dir = fs::join(exe_dir(), "logs");
    std::error_code ec;
    std::filesystem::create_directories(fs::path_from_utf8(dir), ec);
    file_ = fs::join(dir, "startup.log");
  }
  lines_.push_back(std::string(status) + " | " + std::string(step));
  std::string text;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i) text += "\r\n";
    text += lines_[i];
  }
  platform::replace_file(file_, text);
}

std::optional<Json> recover_rules_document() {
  remove_quietly(fs::join(app_data_dir(), "runtime.dat"));
  if (auto document = load_config_document(true, std::nullopt)) return std::move(*document);
  ShellPort& port = shell_port();
  if (!port.ask_yes_no("Configuration file is corrupted or missing.\n\nDo you want to re-download it?",
                       MB_YESNO_WARNING)) {
    return std::nullopt;
  }
  const auto info = fetch_version_info();
  if (!info) return std::nullopt;
  if (auto document = download_fresh_document(*info)) return document;
  port.shell_open(PRODUCT_WEBSITE);
  return std::nullopt;
}

bool load_configuration() {
  std::optional<Json> document;
  if (auto loaded = load_config_document(false, std::nullopt)) {
    document = std::move(*loaded);
  } else {
    document = recover_rules_document();
    if (!document) return false;
  }
  {
    auto state = STATE.lock();
    state->config = std::move(*document);
    apply_config(*state);
  }
  overlay_user_settings();
  {
    auto state = STATE.lock();
    state->debug_icon = state->log_enabled;
  }
  return true;
}

bool run_as_admin_set(const Json& value) { return user_setting_int(value, 0) != 0; }

ElevationOutcome check_and_prompt_run_as_admin() {
  ShellPort& port = shell_port();
  if (port.is_elevated()) return ElevationOutcome::go_on;
  bool set = false;
  {
    auto state = STATE.lock();
    set = run_as_admin_set(settings_get(*state, "RunAsAdmin"));
  }
  if (set) {
    if (port.restart_elevated()) {
      app_log("ExitApp|RunAsAdmin-auto", "INFO");
      return ElevationOutcome::exit_restarted;
    }
    app_log("CheckAndPromptRunAsAdmin|Run *RunAs failed", "ERROR");
    return ElevationOutcome::go_on;
  }
  if (ini_get("Meta", "AdminNagShown", "") == "1") return ElevationOutcome::go_on;
  const bool yes = port.ask_yes_no(
      "Some apps (e.g. media players, browsers) are running elevated.\nKelvorant needs admin privileges to work "
      "with them.\n\nRun Kelvorant as administrator?",
      MB_YESNO_QUESTION);
  if (!yes) {
    ini_set("Meta", "AdminNagShown", "1");
    return ElevationOutcome::go_on;
  }
  {
    auto state = STATE.lock();
    settings_set(*state, "RunAsAdmin", Json(1));
  }
  save_user_settings();
  ini_set("Meta", "AdminNagShown", "1");
  if (port.restart_elevated()) {
    app_log("ExitApp|RunAsAdmin-prompt", "INFO");
    return ElevationOutcome::exit_restarted;
  }
  app_log("CheckAndPromptRunAsAdmin|Run *RunAs retry failed", "ERROR");
  return ElevationOutcome::go_on;
}

std::uint32_t detect_interval_ms(const Json& document) {
  const Json* value = config_lookup(document, {"Timer", "DetectIntervalMs"});
  if (!value) return 100;
  if (value->is_number_unsigned()) return static_cast<std::uint32_t>(value->get<std::uint64_t>());
  if (value->is_number_integer()) {
    const auto v = value->get<std::int64_t>();
    return v >= 0 ? static_cast<std::uint32_t>(v) : 100;
  }
  return 100;
}

std::string describe_failure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

void write_crash_log(std::string_view description) {
  try {
    const std::string line =
        std::to_string(platform::unix_time_s()) + " - UnhandledPanic | " + std::string(description) + "\r\n";
    const auto temp = platform::system().env("TEMP");
    if (!temp) return;
    const std::string path = fs::join(*temp, "Kelvorant_crash.log");
    std::error_code ec;
    const auto size = std::filesystem::file_size(fs::path_from_utf8(path), ec);
    if (!ec && size > kCrashLogLimit) remove_quietly(path);
    platform::append_file(path, line);
  } catch (...) {
    // The failure hook never fails in turn.
  }
}

}  // namespace kv
