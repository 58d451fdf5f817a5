// Skips a test that needs patterns where ICU is missing: on Windows the
// system's icu.dll, which Wine has only once scripts/wine-icu.sh put it there.
#pragma once

#include <gtest/gtest.h>

#include "base/compiled_regex.h"

#define KV_NEEDS_REGEX()                                                     \
  do {                                                                       \
    if (!::kv::Regex::engine_available()) GTEST_SKIP() << "no regex engine"; \
  } while (0)
