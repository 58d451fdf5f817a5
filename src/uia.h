// The process-wide UI Automation session.
#pragma once

#include <optional>
#include <string>

namespace kv {

// Makes the calling thread the owner of a new process-wide client when none
// exists. None on success, else the failure text.
std::optional<std::string> uia_init();

// Reads the access layer's timing values from the rules document. The caller
// must not hold STATE.
void load_uia_timing();

}  // namespace kv
