// Loading the built-in rules document (decipher, UTF-8 check and parse) and
// the start-up reads of a large config.ini.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "config/load.h"
#include "config/settings.h"
#include "config/state.h"
#include "platform/files.h"
#include "platform/memory/fake_system.h"

static void BM_DecryptAndParseBuiltinDocument(benchmark::State& state) {
  for (auto _ : state) {
    auto doc = kv::decrypt_and_parse_document(kv::builtin_document_bytes());
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_DecryptAndParseBuiltinDocument);

// The config.ini reads of start-up (the overlay of the six settings, the
// administrator question, the update-check switch) on a large file: many key
// lines, comments and one huge value. The argument is the size in MB.
static void BM_StartupIniReads(benchmark::State& state) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "kelvorant_ini_bench";
  std::filesystem::create_directories(root / "Kelvorant");
  kv::platform::FakeSystem system((root / "kelvorant").string());
  system.set_env("APPDATA", root.string());
  kv::platform::ScopedSystem system_scope(system);
  const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
  std::string text = "\xEF\xBB\xBF[Config]\nAutoCheckUpdates=1\n";
  for (int i = 0; text.size() < size / 2; ++i)
    text += i % 4 ? "Key" + std::to_string(i) + " = some value " + std::to_string(i) + "\n" : "; a remark\n";
  text += "StepsPerScroll=" + std::string(size / 2, 'x') + "\n[Meta]\nAdminNagShown=1\n";
  kv::platform::replace_file(kv::config_ini_path(), text);
  for (auto _ : state) {
    kv::overlay_user_settings();
    benchmark::DoNotOptimize(kv::auto_check_updates_enabled());
    benchmark::DoNotOptimize(kv::ini_get("Meta", "AdminNagShown", ""));
  }
  *kv::STATE.lock() = kv::AppState{};
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_StartupIniReads)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
