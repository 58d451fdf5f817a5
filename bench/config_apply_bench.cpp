// Loading, deciphering and applying the built-in rules document, as start-up and
// the update path do.
#include <benchmark/benchmark.h>

#include "config/apply.h"
#include "config/load.h"
#include "config/state.h"

namespace {

kv::Json builtin_document() {
  auto document = kv::decrypt_and_parse_document(kv::builtin_document_bytes());
  return document ? std::move(*document) : kv::Json();
}

void BM_LoadAndApplyBuiltinDocument(benchmark::State& state) {
  for (auto _ : state) {
    kv::AppState app;
    app.config = builtin_document();
    kv::apply_config(app);
    benchmark::DoNotOptimize(app.gate_token_buckets);
  }
}
BENCHMARK(BM_LoadAndApplyBuiltinDocument)->Unit(benchmark::kMicrosecond);

// Applying again an already loaded document (the tables are rebuilt in place).
void BM_ReapplyBuiltinDocument(benchmark::State& state) {
  kv::AppState app;
  app.config = builtin_document();
  kv::apply_config(app);
  for (auto _ : state) {
    kv::apply_config(app);
    benchmark::DoNotOptimize(app.keyword_index);
  }
}
BENCHMARK(BM_ReapplyBuiltinDocument)->Unit(benchmark::kMicrosecond);

}  // namespace
