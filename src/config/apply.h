// Compiling the rules document held in STATE into the runtime tables.
#pragma once

#include "config/state.h"

namespace kv {

// The caller holds STATE and has stored the document to apply in state.config.
// Never fails: missing or invalid entries give defaults or empty tables.
void apply_config(AppState& state);

// Puts the document of `compiled` (a state that apply_config compiled apart,
// outside the lock) and every table compiled from it in place of the live
// ones, leaving the live state's runtime fields as they are. Keep it in step
// with apply_config. The caller holds STATE for `live`.
void adopt_compiled_document(AppState& live, AppState&& compiled);

}  // namespace kv
