// The system's icu.dll, bound by name at run time. Without it every test of
// patterns skips, so its absence fails here once instead.
#include <gtest/gtest.h>

#include "platform/icu.h"

namespace kv::test {
namespace {

TEST(IcuRuntime, BindsEveryEntryPointOfTheSystemLibrary) {
  EXPECT_NE(platform::icu::api(), nullptr)
      << "no icu.dll with every entry point in the system folder (under Wine, scripts/wine-icu.sh puts one there)";
}

}  // namespace
}  // namespace kv::test
