#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/system.h"
#include "base/text.h"

namespace kv::platform {
namespace {

class PosixSystem final : public System {
 public:
  bool env_present(std::string_view name) override { return std::getenv(std::string(name).c_str()) != nullptr; }

  std::optional<std::string> env(std::string_view name) override {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value || !text::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
  }

  std::string exe_path() override {
    std::string buffer(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
  }
};

}  // namespace

System& real_system() {
  static PosixSystem system;
  return system;
}

std::string user_data_folder() {
  // APPDATA first, so that one environment places the data alike on both systems.
  if (auto appdata = system().env("APPDATA"); appdata && !appdata->empty()) return *appdata;
  // XDG: an unset, empty or relative XDG_DATA_HOME means $HOME/.local/share.
  if (auto xdg = system().env("XDG_DATA_HOME"); xdg && xdg->starts_with('/')) return *xdg;
  if (auto home = system().env("HOME"); home && !home->empty()) return *home + "/.local/share";
  return {};
}

}  // namespace kv::platform
