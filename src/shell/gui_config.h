// Logic of the configuration and About windows that needs no desktop: the
// values shown, the field parsing, the SAVE sequence and the About links.
// Main thread (any thread in tests).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// What the configuration window shows and SAVE stores.
struct ConfigWindowValues {
  bool run_at_startup = false;
  bool run_as_admin = false;
  bool auto_check_updates = true;
  bool wheel_direction = false;
  bool require_shift = false;
  std::int64_t steps_per_scroll = 1;
  std::int64_t accel_threshold = 60;
  std::int64_t accel_max_step = 8;
};

// The values of the moment, from the settings and config.ini; run_at_startup
// is left off for the caller, which owns the registry.
ConfigWindowValues read_config_window_values();

// Trimmed signed decimal, clamped; empty, malformed or out-of-range text gives
// the default.
std::int64_t parse_int_field(std::string_view text, std::int64_t fallback, std::int64_t minimum, std::int64_t maximum);

// The boxes and raw field texts as SAVE reads them from the window.
struct ConfigWindowInput {
  bool run_at_startup = false;
  bool run_as_admin = false;
  bool auto_check_updates = false;
  bool wheel_direction = false;
  bool require_shift = false;
  std::string steps_per_scroll;
  std::string accel_threshold;
  std::string accel_max_step;
};

// The per-user Run value, the settings' write and the notice, behind an
// interface (registry and windows on Windows, fakes in tests).
class ConfigSaveSink {
 public:
  virtual ~ConfigSaveSink() = default;
  enum class RunKey { done, key_unavailable, failed };
  virtual RunKey set_run_value(const std::string& command) = 0;
  // A missing value counts as done.
  virtual RunKey delete_run_value() = 0;
  virtual void show_toast(const std::string& text) = 0;
  // The six settings into config.ini (save_user_settings); true when written.
  virtual bool save_user_settings();
};

inline constexpr std::string_view RUN_VALUE_NAME = "Kelvorant";
inline constexpr std::string_view CONFIG_SAVED_TEXT = "Config saved";
inline constexpr std::string_view CONFIG_SAVE_FAILED_TEXT = "Saving the config failed";

// The legacy Startup-folder shortcut under APPDATA; none without APPDATA.
std::optional<std::string> legacy_startup_shortcut();

// The command the Run value holds: the program's quoted full path; none when
// the path is unknown.
std::optional<std::string> run_value_command(std::string_view exe_path);

// SAVE: parses the fields, deletes the legacy shortcut, writes or deletes the
// Run value, writes AutoCheckUpdates and the six settings, republishes the
// hook's flags and tells the user whether it all was written. True when it was.
bool save_config_values(const ConfigWindowInput& input, ConfigSaveSink& sink);

// About window: the five link ids, their built-in targets and label texts.
struct AboutLink {
  int id;
  std::string_view group;  // under Ui: "Links", or empty for SupportEmail
  std::string_view name;
  std::string_view target;  // what a click opens, whatever the label says
  std::string_view label;   // the built-in label text
};
inline constexpr AboutLink ABOUT_LINKS[] = {
    {150, "Links", "Website", "https://kelvorant.example/", "https://kelvorant.example/"},
    {151, "Links", "Eula", "https://kelvorant.example/eula", "https://kelvorant.example/eula"},
    {152, "Links", "Privacy", "https://kelvorant.example/privacy", "https://kelvorant.example/privacy"},
    {153, "Links", "Terms", "https://kelvorant.example/terms", "https://kelvorant.example/terms"},
    {154, "", "SupportEmail", "mailto:support@kelvorant.example", "support@kelvorant.example"},
};
// The built-in target of a link id; empty for any other id.
std::string_view about_link_target(int id);

struct AboutTexts {
  std::string version_line;
  std::string links[5];  // in the order of ABOUT_LINKS
};
// The About window's texts of the moment (takes STATE twice, briefly).
AboutTexts read_about_texts();

}  // namespace kv
