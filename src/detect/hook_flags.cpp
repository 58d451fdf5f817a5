#include "detect/hook_flags.h"

namespace kv {

HookFlags& hook_flags() {
  static HookFlags flags;
  return flags;
}

void reset_hook_flags() {
  HookFlags& f = hook_flags();
  for (auto* flag : {&f.under, &f.edge_zone, &f.shift_req, &f.gate, &f.passthrough_active}) flag->store(false);
}

}  // namespace kv
