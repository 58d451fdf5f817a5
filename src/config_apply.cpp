// Placeholder until the rules compilation lands: only the log switches.
#include "config_apply.h"

#include "config.h"
#include "config_settings.h"
#include "debug.h"
#include "text.h"

namespace kv {

void apply_config(AppState& state) {
  state.log_level = text::ascii_lower(text::trim(config_get_string(state, ConfigKey{"Debug", "LogLevel"}, "none")));
  state.log_enabled = state.log_level != "none" || debug_switch_present();
  state.debug_icon = state.log_enabled;
  DEBUG_LOGGING = state.log_enabled;
  state.app_version = config_meta_string(state.config, "AppVersion");
  state.config_version = config_meta_string(state.config, "ConfigVersion");
  rebuild_process_sets(state);
}

}  // namespace kv
