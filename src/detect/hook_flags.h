// The flags the wheel hook reads for every event, lock-free. Detection publishes
// them at the end of every pass; the shell sets `gate` and `passthrough_active`
// and the watchdog clears `under` while a thread stalls.
#pragma once

#include <atomic>

namespace kv {

// Single bytes, written whole.
struct HookFlags {
  std::atomic<bool> under{false};
  std::atomic<bool> edge_zone{false};
  std::atomic<bool> shift_req{false};
  std::atomic<bool> gate{false};
  std::atomic<bool> passthrough_active{false};
};

// The one set of flags of the process.
HookFlags& hook_flags();
// Puts every flag back to false (tests, and an in-process shell run).
void reset_hook_flags();

}  // namespace kv
