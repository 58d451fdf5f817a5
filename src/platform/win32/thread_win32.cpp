#include <windows.h>

#include "platform/thread.h"

namespace kv::platform {

std::uint32_t current_thread_id() { return static_cast<std::uint32_t>(GetCurrentThreadId()); }

}  // namespace kv::platform
