#include "support/sandbox.h"

namespace kv::test {

// Named pipes live under \\.\pipe\, never in a folder of samples.
bool make_pipe_at(const std::string&) { return false; }

}  // namespace kv::test
