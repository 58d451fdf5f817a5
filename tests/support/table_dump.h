// Every table that applying a rules document compiles, as ordered JSON, so that
// tests and reviewers can compare a document with what it compiles to.
#pragma once

#include <string>

#include "config/state.h"
#include "base/json.h"
#include "support/sandbox.h"

namespace kv::test {

// The caller holds STATE (or owns the AppState). Unordered sets and maps are
// written sorted so that the dump is stable.
Json dump_compiled_tables(const AppState& state);

// Applies the document to a fresh AppState and dumps it. Needs a Sandbox (the
// debug switch and the logs read the fake environment).
Json compile_and_dump(const Json& document);

// A sandbox with a private AppState that tests apply documents to.
class AppliedDocument : public Sandbox {
 protected:
  void apply(const std::string& document_text);
  AppState state;
};

}  // namespace kv::test
