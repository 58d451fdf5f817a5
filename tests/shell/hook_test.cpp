#include <gtest/gtest.h>

#include "shell/hook.h"

namespace kv {
namespace {

struct Keys {
  bool sync = false;
  bool async = false;
  int sync_reads = 0;
  int async_reads = 0;
  bool shift_sync() {
    ++sync_reads;
    return sync;
  }
  bool shift_async() {
    ++async_reads;
    return async;
  }
};

constexpr std::uint32_t kTowardUser = 0xFF88'0000u;    // delta -120
constexpr std::uint32_t kAwayFromUser = 0x0078'0000u;  // delta +120

struct Row {
  const char* name;
  bool under, edge, shift_req, gate, passthrough, sync, async;
  std::uint32_t data;
  std::uint64_t extra;
  HookAction expected;
};

TEST(WheelHookDecision, FollowsTheFlagsAndTheShiftRule) {
  using A = HookAction;
  const Row rows[] = {
      {"video under pointer, toward user", true, false, false, true, false, false, false, kTowardUser, 0,
       A::swallow_forward},
      {"video under pointer, away from user", true, false, false, true, false, false, false, kAwayFromUser, 0,
       A::swallow_backward},
      {"no video", false, false, false, true, false, false, false, kTowardUser, 0, A::pass},
      {"edge band", true, true, false, true, false, false, false, kTowardUser, 0, A::pass},
      {"disabled", true, false, false, false, false, false, false, kTowardUser, 0, A::pass},
      {"re-injection under way", true, false, false, true, true, false, false, kTowardUser, 0, A::pass},
      {"own marker", true, false, false, true, false, false, false, kTowardUser, REINJECT_MARKER, A::pass_silent},
      {"delta zero", true, false, false, true, false, false, false, 0x0000'FFFFu, 0, A::pass_silent},
      {"shift held without shift rule", true, false, false, true, false, true, true, kTowardUser, 0, A::pass},
      {"sync shift alone without shift rule", true, false, false, true, false, true, false, kTowardUser, 0, A::pass},
      {"shift rule, shift held", true, false, true, true, false, true, true, kTowardUser, 0, A::swallow_forward},
      {"shift rule, sync shift alone", true, false, true, true, false, true, false, kTowardUser, 0, A::pass},
      {"shift rule, async shift alone", true, false, true, true, false, false, true, kTowardUser, 0,
       A::swallow_forward},
      {"shift rule, shift up", true, false, true, true, false, false, false, kTowardUser, 0, A::pass},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HookFlags flags;
    flags.under = row.under;
    flags.edge_zone = row.edge;
    flags.shift_req = row.shift_req;
    flags.gate = row.gate;
    flags.passthrough_active = row.passthrough;
    Keys keys{row.sync, row.async};
    const HookDecision d = decide_wheel_event({0, MSG_MOUSEWHEEL, row.data, row.extra}, flags, keys);
    EXPECT_EQ(d.action, row.expected);
    EXPECT_LE(keys.sync_reads, 1);
    EXPECT_LE(keys.async_reads, 1);
  }
}

TEST(WheelHookDecision, OtherMessagesAndNegativeCodesPassSilently) {
  HookFlags flags;
  flags.under = true;
  flags.gate = true;
  Keys keys;
  EXPECT_EQ(decide_wheel_event({0, 0x20E /* horizontal */, kTowardUser, 0}, flags, keys).action,
            HookAction::pass_silent);
  EXPECT_EQ(decide_wheel_event({0, 0x200 /* move */, 0, 0}, flags, keys).action, HookAction::pass_silent);
  EXPECT_EQ(decide_wheel_event({-1, MSG_MOUSEWHEEL, kTowardUser, 0}, flags, keys).action, HookAction::pass_silent);
  EXPECT_EQ(keys.sync_reads + keys.async_reads, 0);  // no key state read for events that are not ours
}

}  // namespace
}  // namespace kv
