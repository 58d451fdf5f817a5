// Expectation files: a produced text is compared with the file that records
// it, or, with KV_REGENERATE=1, written over that file instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/sandbox.h"

namespace kv::test {

inline bool regenerating() {
  const char* value = std::getenv("KV_REGENERATE");
  return value && std::string_view(value) == "1";
}

// True when the text was compared, false when the file was rewritten.
inline bool check_expectation(const std::string& actual, const std::filesystem::path& expected_path) {
  if (regenerating()) {
    write_text(expected_path.string(), actual);
    return false;
  }
  EXPECT_TRUE(std::filesystem::exists(expected_path)) << "run with KV_REGENERATE=1 to create " << expected_path;
  EXPECT_EQ(actual, read_text(expected_path.string()));
  return true;
}

}  // namespace kv::test
