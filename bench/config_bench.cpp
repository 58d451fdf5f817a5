// Loading the built-in rules document: decipher, UTF-8 check and parse.
#include <benchmark/benchmark.h>

#include "config/load.h"

static void BM_DecryptAndParseBuiltinDocument(benchmark::State& state) {
  for (auto _ : state) {
    auto doc = kv::decrypt_and_parse_document(kv::builtin_document_bytes());
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_DecryptAndParseBuiltinDocument);
