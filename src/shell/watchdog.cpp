#include "shell/watchdog.h"

#include <algorithm>
#include <string>

#include "config/state.h"
#include "config/debug.h"
#include "shell/cells.h"
#include "shell/port.h"
#include "shell/worker.h"
#include "platform/clock.h"

namespace kv {

namespace {
std::uint64_t elapsed(std::uint64_t now, std::uint64_t since) { return now >= since ? now - since : 0; }
}  // namespace

void Watchdog::track(BeatTracker& tracker, std::uint64_t beat, std::uint64_t now) {
  if (beat != tracker.last_beat) {
    tracker.last_beat = beat;
    tracker.still_since = 0;
  } else if (beat != 0 && tracker.still_since == 0) {
    tracker.still_since = now;
  }
}

std::uint64_t Watchdog::stall_seconds(const BeatTracker& tracker, std::uint64_t now) {
  return tracker.still_since == 0 ? 0 : elapsed(now, tracker.still_since) / 1000;
}

void Watchdog::pass() {
  ShellCells& c = shell();
  const std::uint64_t now = platform::unix_time_ms();
  const std::uint64_t main_beat = c.main_heartbeat.load();
  const std::uint64_t worker_beat = capture_cells().worker_heartbeat.load();
  track(main_, main_beat, now);
  track(worker_, worker_beat, now);
  const std::uint64_t main_s = stall_seconds(main_, now);
  const std::uint64_t worker_s = stall_seconds(worker_, now);
  const std::uint64_t stage = c.worker_stage.load();
  const std::uint64_t limit = stage == STAGE_DUMP ? DUMP_STALL_LIMIT_S : STALL_LIMIT_S;

  if (main_s < STALL_LIMIT_S && worker_s < limit) {
    if (main_s == 0 && worker_s == 0 && stall_reported_) {
      forensics_log("watchdog|recovered=true");
      stall_reported_ = false;
    }
    return;
  }

  hook_flags().under.store(false);
  if (!stall_reported_) {
    const char* thread = worker_s > main_s ? "uia-worker" : "main";
    const std::string stall = std::to_string(std::max(main_s, worker_s));
    const std::string stage_name(worker_stage_name(stage));
    const std::string handler(main_handler_name(c.main_handler.load()));
    const char* busy = bool_text(c.worker_busy.load());
    forensics_log("watchdog|thread=" + std::string(thread) + "|stall=" + stall + "s|worker_stage=" + stage_name +
                  "|main_handler=" + handler + "|action=wheel-passthrough-fallback|wbusy=" + busy +
                  "|wbeat=" + std::to_string(worker_beat) + "|mbeat=" + std::to_string(main_beat));
    if (DEBUG_LOGGING) {
      debug_log("kelvorant_watchdog_dump.log",
                "WD-DUMP|src=" + std::string(thread) + "|stall=" + stall + "s|wbusy=" + busy + "|wstage=" + stage_name +
                    "|wbeat=" + std::to_string(worker_beat) + "|mbeat=" + std::to_string(main_beat));
    }
    stall_reported_ = true;
  }
  if (worker_s >= limit) replacement_step();
}

void Watchdog::replacement_step() {
  ShellCells& c = shell();
  ShellPort& port = shell_port();
  const std::uint64_t t = platform::unix_time_ms();
  const std::uint64_t last = c.last_restart_ms.load();
  if (last != 0 && elapsed(t, last) < RESTART_SPACING_MS) return;
  c.last_restart_ms.store(t);

  std::int32_t phase = c.restart_phase.load();
  if (phase == RESTART_RESPAWN_REQUESTED) {
    // A replacement whose UI Automation start failed never reports ready:
    // count it as a failed attempt instead of leaving detection dead.
    if (elapsed(t, respawn_requested_ms_) < RESPAWN_READY_TIMEOUT_MS) return;
    forensics_log("restart|respawn-timeout|attempt=" + std::to_string(c.restart_attempts.load()));
    c.restart_phase.store(RESTART_IDLE);
    phase = RESTART_IDLE;
  }
  if (phase == RESTART_IDLE) {
    const std::uint32_t old = c.worker_thread_id.exchange(0);
    capture_cells().capture_epoch.fetch_add(1);
    if (old != 0) port.post_worker_quit(old);
    if (c.dump_pending.exchange(false)) {
      forensics_log("restart|dump-request-dropped|reason=retired-mid-capture");
      // The dropped request still answers, so that its progress notice stops.
      if (const std::uint64_t target = c.dump_target_window.load()) {
        push_dump_done({target, std::nullopt});
        if (!port.post_dump_done(target)) clear_dump_done(target);
      }
    }
    c.restart_phase.store(RESTART_RETIRING);
    forensics_log("restart|phase=retiring");
  }

  {
    auto state = lock_state_within(RESET_LOCK_BUDGET_MS);
    if (!state) {
      forensics_log("restart|retire-blocked|reason=state-held>500ms-by-wedge");
      return;
    }
    port.abandon_worker_objects(**state);
  }

  const std::uint32_t n = c.restart_attempts.fetch_add(1) + 1;
  if (n <= MAX_RESTARTS) {
    c.restart_phase.store(RESTART_RESPAWN_REQUESTED);
    respawn_requested_ms_ = t;
    if (auto error = port.spawn_replacement_worker()) {
      c.restart_phase.store(RESTART_IDLE);
      app_log("UiaWorker|respawn spawn failed: " + *error, "ERROR");
      forensics_log("restart|respawn-spawn-failed");
    } else {
      forensics_log("restart|respawn-requested|attempt=" + std::to_string(n));
    }
  } else if (n == MAX_RESTARTS + 1) {
    c.worker_state.store(WORKER_GIVEN_UP);
    c.restart_phase.store(RESTART_IDLE);
    forensics_log("restart|giving-up-after-30-attempts");
    const std::uint64_t window = c.main_window.load();
    if (!c.gave_up_posted.exchange(true) && window != 0) port.post_gave_up(window);
  }
}

}  // namespace kv
