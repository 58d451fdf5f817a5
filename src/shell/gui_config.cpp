#include "shell/gui_config.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "config/config.h"
#include "config/settings.h"
#include "config/state.h"
#include "config/debug.h"
#include "detect/detect.h"
#include "base/fsutil.h"
#include "shell/gui_layout.h"
#include "base/json.h"
#include "shell/wheel.h"
#include "platform/system.h"
#include "base/text.h"

namespace kv {

ConfigWindowValues read_config_window_values() {
  ConfigWindowValues v;
  {
    auto state = STATE.lock();
    v.steps_per_scroll = user_setting_int(settings_get(*state, "StepsPerScroll"), 1);
    v.accel_threshold = user_setting_int(settings_get(*state, "AccelThreshold"), 60);
    v.accel_max_step = user_setting_int(settings_get(*state, "AccelMaxStep"), 8);
    // A box is on for a JSON integer other than 0; a real, boolean or text shows off.
    v.wheel_direction = user_setting_int(settings_get(*state, "WheelDirection"), 0) != 0;
    v.require_shift = user_setting_int(settings_get(*state, "VideoRequireShift"), 0) != 0;
    v.run_as_admin = user_setting_int(settings_get(*state, "RunAsAdmin"), 0) != 0;
  }
  v.auto_check_updates = auto_check_updates_enabled();
  return v;
}

std::int64_t parse_int_field(std::string_view text, std::int64_t fallback, std::int64_t minimum, std::int64_t maximum) {
  std::string_view t = text::trim_view(text);
  if (t.starts_with('+')) {
    t.remove_prefix(1);
    if (t.starts_with('-')) return fallback;
  }
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size()) return fallback;  // also empty and out of range
  if (value < minimum) return minimum;
  if (value > maximum) return maximum;
  return value;
}

std::optional<std::string> legacy_startup_shortcut() {
  const std::optional<std::string> appdata = platform::system().env("APPDATA");
  if (!appdata) return std::nullopt;
  return fs::join(fs::join(*appdata, "Microsoft\\Windows\\Start Menu\\Programs\\Startup"), "Kelvorant.lnk");
}

std::optional<std::string> run_value_command(std::string_view exe_path) {
  if (exe_path.empty()) return std::nullopt;
  // Quoted, so that a folder name with blanks cannot split the command.
  std::string command;
  command.reserve(exe_path.size() + 2);
  command += '"';
  command += exe_path;
  command += '"';
  return command;
}

bool ConfigSaveSink::save_user_settings() { return kv::save_user_settings(); }

bool save_config_values(const ConfigWindowInput& input, ConfigSaveSink& sink) {
  const std::int64_t steps = parse_int_field(input.steps_per_scroll, 1, 1, 20);
  const std::int64_t threshold = parse_int_field(input.accel_threshold, 60, 0, 1000);
  const std::int64_t max_step = parse_int_field(input.accel_max_step, 8, 1, 100);

  if (const auto shortcut = legacy_startup_shortcut()) {
    std::error_code ec;
    std::filesystem::remove(fs::path_from_utf8(*shortcut), ec);
  }

  std::string failed;
  if (input.run_at_startup) {
    const auto command = run_value_command(platform::system().exe_path());
    if (!command) {
      failed += "|run=path-unknown";
    } else if (sink.set_run_value(*command) != ConfigSaveSink::RunKey::done) {
      failed += "|run=write-failed";
    }
  } else if (sink.delete_run_value() == ConfigSaveSink::RunKey::failed) {
    failed += "|run=delete-failed";
  }

  if (!ini_set("Config", "AutoCheckUpdates", input.auto_check_updates ? "1" : "0")) failed += "|ini=AutoCheckUpdates";

  {
    auto state = STATE.lock();
    settings_set(*state, "StepsPerScroll", Json(steps));
    settings_set(*state, "AccelThreshold", Json(threshold));
    settings_set(*state, "AccelMaxStep", Json(max_step));
    settings_set(*state, "WheelDirection", Json(input.wheel_direction ? 1 : 0));
    settings_set(*state, "VideoRequireShift", Json(input.require_shift ? 1 : 0));
    settings_set(*state, "RunAsAdmin", Json(input.run_as_admin ? 1 : 0));
  }
  if (!sink.save_user_settings()) failed += "|ini=settings";
  publish_hook_flags();

  if (!failed.empty()) {
    app_log("ConfigSave|failed" + failed, "ERROR");
    sink.show_toast(std::string(CONFIG_SAVE_FAILED_TEXT));
    return false;
  }
  sink.show_toast(std::string(CONFIG_SAVED_TEXT));
  return true;
}

std::string_view about_link_target(int id) {
  for (const AboutLink& link : ABOUT_LINKS) {
    if (link.id == id) return link.target;
  }
  return {};
}

AboutTexts read_about_texts() {
  AboutTexts texts;
  {
    auto state = STATE.lock();
    texts.version_line = version_line(state->app_version, state->config_version);
  }
  auto state = STATE.lock();
  for (std::size_t i = 0; i < std::size(ABOUT_LINKS); ++i) {
    const AboutLink& link = ABOUT_LINKS[i];
    texts.links[i] = link.group.empty() ? config_get_string(*state, {"Ui", link.name}, link.label)
                                        : config_get_string(*state, {"Ui", link.group, link.name}, link.label);
  }
  return texts;
}

}  // namespace kv
