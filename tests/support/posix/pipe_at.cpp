#include <sys/stat.h>

#include "support/sandbox.h"

namespace kv::test {

bool make_pipe_at(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

}  // namespace kv::test
