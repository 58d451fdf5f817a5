// The Linux program keeps its per-user data where the desktop's conventions
// say, never in whatever folder it was started from.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/fsutil.h"
#include "config/load.h"
#include "platform/system.h"
#include "support/sandbox.h"

namespace kv {
namespace {

class DataFolder : public test::Sandbox {
 protected:
  void set_or_unset(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      system_.set_env(name, *value);
    } else {
      system_.unset_env(name);
    }
  }
};

TEST_F(DataFolder, AppDataElseTheXdgDataFolder) {
  const std::string base = appdata_dir();
  const std::string xdg = base + "/xdg";
  const std::string home = base + "/home";
  const struct {
    const char* name;
    std::optional<std::string> appdata, xdg_data_home, home;
    std::string expected;
  } rows[] = {
      {"APPDATA when set", base, xdg, home, base + "/Kelvorant"},
      {"XDG_DATA_HOME", std::nullopt, xdg, home, xdg + "/Kelvorant"},
      {"an empty APPDATA counts as unset", "", xdg, home, xdg + "/Kelvorant"},
      {"without XDG_DATA_HOME, the home's", std::nullopt, std::nullopt, home, home + "/.local/share/Kelvorant"},
      {"an empty XDG_DATA_HOME", std::nullopt, "", home, home + "/.local/share/Kelvorant"},
      {"a relative XDG_DATA_HOME", std::nullopt, "data", home, home + "/.local/share/Kelvorant"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    set_or_unset("APPDATA", r.appdata);
    set_or_unset("XDG_DATA_HOME", r.xdg_data_home);
    set_or_unset("HOME", r.home);
    EXPECT_EQ(app_data_dir(), r.expected);
    EXPECT_TRUE(std::filesystem::is_directory(fs::path_from_utf8(r.expected)));
  }

  // Nothing names a folder: the caller falls back to a relative one.
  system_.unset_env("APPDATA");
  system_.unset_env("XDG_DATA_HOME");
  system_.unset_env("HOME");
  EXPECT_EQ(platform::user_data_folder(), "");
}

}  // namespace
}  // namespace kv
