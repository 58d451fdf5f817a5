// Compiling the rules document held in STATE into the runtime tables.
#pragma once

#include "config/state.h"

namespace kv {

// The caller holds STATE and has stored the document to apply in state.config.
// Never fails: missing or invalid entries give defaults or empty tables.
void apply_config(AppState& state);

}  // namespace kv
