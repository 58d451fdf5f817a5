// Thread seam: the operating system's id of the calling thread.
#pragma once

#include <cstdint>

namespace kv::platform {

std::uint32_t current_thread_id();

}  // namespace kv::platform
