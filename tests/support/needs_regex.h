// Skips a test that needs patterns: they need ICU, which a Windows test run
// under Wine lacks.
#pragma once

#include <gtest/gtest.h>

#include "base/compiled_regex.h"

#define KV_NEEDS_REGEX()                                                     \
  do {                                                                       \
    if (!::kv::Regex::engine_available()) GTEST_SKIP() << "no regex engine"; \
  } while (0)
