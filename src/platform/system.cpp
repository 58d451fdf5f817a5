#include "platform/system.h"

#include <atomic>

namespace kv::platform {
namespace {
std::atomic<System*> g_system{nullptr};
}

System& system() {
  System* s = g_system.load(std::memory_order_acquire);
  return s ? *s : real_system();
}

void install_system(System* s) { g_system.store(s, std::memory_order_release); }

}  // namespace kv::platform
