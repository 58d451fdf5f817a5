// Least behaviour until seeking is built: nothing is ever sought, so every
// batch is handed back as wheel input.
#include "seek/seek.h"

namespace kv {

bool send_control(const std::string&, bool, std::uint64_t, std::int64_t) { return false; }

}  // namespace kv
