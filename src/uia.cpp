// Placeholder until the UI Automation access layer lands: no client exists.
#include "uia.h"

namespace kv {

std::optional<std::string> uia_init() { return std::string("UIA direct init failed: not available"); }

void load_uia_timing() {}

}  // namespace kv
