// The list of programs that detection leaves alone for the rest of the run.
#include <gtest/gtest.h>

#include <string>

#include "config/detect_state.h"

namespace kv {
namespace {

TEST(DynamicIgnoreList, HoldsAtMost4096NamesAndPushesTheOldestOut) {
  DynamicIgnoreList list;
  for (std::size_t i = 0; i < DynamicIgnoreList::kCapacity; ++i) {
    const auto added = list.add("p" + std::to_string(i) + ".exe");
    ASSERT_TRUE(added.added);
    ASSERT_FALSE(added.evicted);
  }
  EXPECT_FALSE(list.add("p7.exe").added);  // already there: nothing changes
  EXPECT_EQ(list.size(), 4096u);
  const auto added = list.add("new.exe");
  EXPECT_TRUE(added.added);
  EXPECT_EQ(added.evicted, "p0.exe");
  EXPECT_EQ(list.size(), 4096u);
  EXPECT_FALSE(list.contains("p0.exe"));
  EXPECT_TRUE(list.contains("p1.exe"));
  EXPECT_TRUE(list.contains("new.exe"));
  // The evicted program may be added again; the next oldest goes.
  EXPECT_EQ(list.add("p0.exe").evicted, "p1.exe");
}

}  // namespace
}  // namespace kv
