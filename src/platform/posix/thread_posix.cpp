#include <sys/syscall.h>
#include <unistd.h>

#include "platform/thread.h"

namespace kv::platform {

std::uint32_t current_thread_id() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

}  // namespace kv::platform
