// STATE: the one process-wide AppState behind one lock. Every thread but the
// wheel-hook thread takes it for short steps; UI Automation and other processes
// are queried outside it. Created on first use, never replaced.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/compiled_regex.h"
#include "config/detect_rules.h"
#include "config/keywords.h"
#include "config/match_rules.h"
#include "config/profiles.h"
#include "config/sites.h"
#include "config/tokens.h"
#include "config/types.h"
#include "config/webprobe.h"
#include "config/detect_context.h"
#include "config/detect_state.h"
#include "config/seek_state.h"
#include "base/json.h"
#include "platform/uia_types.h"

namespace kv {

// A one-byte lock: bit 0 held, bit 1 waiters parked. Not re-entrant, never poisoned.
class StateMutex {
 public:
  void lock() noexcept;
  bool try_lock() noexcept;
  void unlock() noexcept;

 private:
  static constexpr std::uint8_t kHeld = 1;
  static constexpr std::uint8_t kParked = 2;
  std::atomic<std::uint8_t> bits_{0};
};

// User settings by name (StepsPerScroll, AccelThreshold, AccelMaxStep,
// WheelDirection, VideoRequireShift, RunAsAdmin) as JSON values of any kind.
using UserSettings = std::unordered_map<std::string, Json>;

struct AppState {
  // Rules document and what is compiled from it.
  Json config;  // the ConfigDocument; null until start-up installs one
  std::string app_version;
  std::string config_version;
  std::string log_level = "none";
  bool log_enabled = false;
  bool debug_icon = false;
  UserSettings user_settings;
  std::unordered_set<std::string> browser_processes;
  std::unordered_set<std::string> local_player_processes;
  bool node_snapshot_enabled = true;
  std::uint32_t node_snapshot_ttl_ms = 2000;
  std::uint64_t node_snapshot_max_entries = 200;

  // Rules compilation (apply_config and the table steps it runs).
  std::optional<Regex> blacklist_classes_regex;
  std::optional<Regex> player_window_class_regex;
  std::optional<Regex> play_pause_word_boundary_regex;
  std::optional<Regex> time_pair_regex;
  std::map<std::string, std::uint32_t, std::less<>> window_type_ttl;
  KeywordIndex keyword_index;
  GateTokenBuckets gate_token_buckets;
  std::vector<PassMetaRule> pass_meta_rules;
  SharedSiteRules site_rules = std::make_shared<const std::vector<SiteRule>>();
  SharedFindFirstConditions find_first_conditions = std::make_shared<const std::vector<FindFirstCondition>>();
  std::optional<Json> detect_block_rule;
  std::unordered_set<std::string> gate_allowed_types;
  std::vector<DirectPassToken> direct_pass_tokens;
  std::vector<std::string> scoreable_document_id_keywords;
  ControlTypeNames control_type_names;
  std::unordered_set<std::string> ignore_process;
  std::vector<std::int32_t> web_detect_break_types;
  SeekProfileCache seek_profile_cache;
  // The rules of the match language as evaluation reads them; never changed once stored.
  SharedMatchProgram match_program = std::make_shared<const MatchProgram>();

  // Caches of other subsystems.
  WindowTypeCache window_type_cache;
  TitleCacheEntry detect_title_cache;
  TitleCacheEntry title_hint_cache;

  // Windows and UI Automation access: node snapshots by runtime-id key.
  NodeSnapshotCache node_snapshot_cache;

  // Application shell: the wheel batch and the last wheel event.
  struct PendingWheel {
    std::string direction;  // "forward" or "backward"; empty while no batch is collected
    std::int32_t count = 0;
    bool pending = false;
    std::int32_t accel_total = 0;
    std::uint32_t last_flush_tick = 0;  // 0 until the first flush
    bool reversed = false;              // WheelDirection swapped the batch's direction
  } pending_wheel;
  struct WheelContext {
    std::uint32_t tick = 0;
    std::int32_t burst_count = 0;
    std::uint64_t root_window = 0;
    std::int32_t x = 0, y = 0;
    std::string direction;
  } wheel_context;

  // Rules and scoring / detection: the context of the last accepted hit and a
  // copy of the last web probe's context; both start (and are reset) as defaults.
  DetectContext current_video_context;
  DetectContext last_web_probe_context;

  // Video detection: the current video, the last decision, the status text set
  // from the document's Messages, and what the pass keeps between ticks.
  VideoState video;
  DetectResult detect_result;
  std::string status_message;
  DynamicIgnoreList dynamic_ignore;
  DetectScanState detect_scan;

  // Seeking: the seek cache and the Reddit player's state.
  SeekState seek;

  // Program flags.
  bool enabled = true;
  bool tray_icon_added = false;
};

// Exclusive access to STATE; the lock is released when the guard ends, also
// when a failure unwinds through it.
class StateGuard {
 public:
  StateGuard(StateGuard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)), state_(other.state_) {}
  StateGuard& operator=(StateGuard&&) = delete;
  StateGuard(const StateGuard&) = delete;
  ~StateGuard();

  AppState* operator->() const { return state_; }
  AppState& operator*() const { return *state_; }

 private:
  friend struct StateHandle;
  StateGuard(StateMutex* mutex, AppState* state) noexcept;
  StateMutex* mutex_;
  AppState* state_;
};

struct StateHandle {
  // Blocking acquire: parks until the lock is free.
  StateGuard lock() const;
  // One try without waiting.
  std::optional<StateGuard> try_lock() const;
};

inline constexpr StateHandle STATE{};

// Budgeted try: at least one try, 1 ms sleeps, none after the budget has passed.
std::optional<StateGuard> lock_state_within(std::uint32_t budget_ms);

// Spinning acquire of the gate and web-probe paths: never gives up, yields
// between tries and reports long waits to the perf log (the first wait of the
// process, then every 200 ms of each wait).
StateGuard acquire_gate_lock();
// Lets the next wait report itself as the first of the process again.
void reset_gate_wait_report_for_tests();

// True while the calling thread holds STATE (error-log lines are then deferred).
bool state_held_by_this_thread();

}  // namespace kv
