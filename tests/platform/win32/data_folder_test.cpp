// Windows keeps per-user data under %APPDATA% alone: the variables other
// systems use for it change nothing here.
#include <gtest/gtest.h>

#include "base/fsutil.h"
#include "config/load.h"
#include "support/sandbox.h"

namespace kv {
namespace {

class DataFolder : public test::Sandbox {};

TEST_F(DataFolder, AppDataOrTheRelativeFolder) {
  system_.set_env("XDG_DATA_HOME", fs::join(appdata_dir(), "xdg"));
  system_.set_env("HOME", fs::join(appdata_dir(), "home"));
  EXPECT_EQ(app_data_dir(), fs::join(appdata_dir(), "Kelvorant"));
  system_.unset_env("APPDATA");
  EXPECT_EQ(app_data_dir(), "Kelvorant");
}

}  // namespace
}  // namespace kv
