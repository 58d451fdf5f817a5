// Where the tests, the benchmarks and the seek driver find the checkout's
// files. Only checkout_paths.cpp holds the checkout's folder: the compiler cache
// is shared by every clone, and a clone's own path on every unit's command line
// would make every clone compile them all again.
#pragma once

#include <string>
#include <string_view>

namespace kv::test {

// `relative` below the checkout's root folder.
std::string checkout_path(std::string_view relative);

}  // namespace kv::test

#define KV_FIXTURES_DIR (::kv::test::checkout_path("tests/fixtures"))
#define KV_RULES_JSON (::kv::test::checkout_path("resources/rules.json"))
#define KV_SAMPLES_DIR (::kv::test::checkout_path("samples"))
