// System seam: environment variables and the running executable's path.
// Tests install a fake with their own variables and folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv::platform {

class System {
 public:
  virtual ~System() = default;
  // True when the variable exists, whatever its value.
  virtual bool env_present(std::string_view name) = 0;
  // The value as UTF-8; none when missing or not valid Unicode.
  virtual std::optional<std::string> env(std::string_view name) = 0;
  // Full path of the running executable as UTF-8; empty when unknown.
  virtual std::string exe_path() = 0;
};

System& system();
void install_system(System* system);
System& real_system();

// The folder that holds per-user program data, read through system() as this
// platform keeps it: %APPDATA% on Windows; elsewhere APPDATA when set, else
// the XDG data folder. Empty when the environment names none.
std::string user_data_folder();

}  // namespace kv::platform
