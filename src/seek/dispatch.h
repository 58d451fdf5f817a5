// The stages of the seek dispatcher's web and native road, in the order
// send_control runs them: the detection context, the profile's site action,
// the safe-send check, the plan of the delivery, the activation, the Reddit
// action, and the delivery by buttons, the WhatsApp click, arrow keys or a
// click on the seek bar.
//
// Threads: the thread that runs the wheel flush (it owns UI Automation). Every
// operation takes STATE itself for short steps: never call one holding it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config/detect_context.h"
#include "platform/desktop.h"
#include "platform/uia_types.h"
#include "seek/engine.h"

namespace kv {

inline constexpr const char* SEEK_DIAG_LOG = "kelvorant_seek_diag.log";

// The working detection context of one call, a copy of the current video
// context, and the element handed to the seek engine.
struct SeekContext {
  DetectContext context;
  DetectContext stored;
  UiaElement reference;
};

enum class StageOutcome { handled, refused, next };

// Reuses the last detection or detects afresh; checks the elements' liveness.
SeekContext resolve_seek_context(WindowHandle window);

struct ProfileAction {
  StageOutcome outcome = StageOutcome::next;
  std::string key;                  // the control profile key, used again by the Reddit action
  bool no_key_fallback = false;     // the profile hands a batch the engine did not seek back
  std::optional<EngineRun> engine;  // the last engine call, when the action made one
};
// The control profile key: the context's, its profile's "controlProfileKey",
// else the stored context's.
std::string profile_key(const SeekContext& seek);
ProfileAction run_profile_action(const std::string& direction, const SeekContext& seek);
void activate_target(const std::string& direction, WindowHandle window);
void scan_hit_texts(const std::string& direction, const SeekContext& seek);

// The elements that take arrow keys as seeks, chosen from what they are
// (read, nothing focused): the seek slider when it takes the focus itself,
// and the player's container that does (the video, or a group, pane or
// custom element framing it). Either may be none.
struct KeyTargets {
  UiaElement slider;
  UiaElement container;
};
KeyTargets choose_key_targets(const SeekContext& seek);

// Whether the Reddit action applies to the context under the profile key.
bool reddit_action_applies(const std::string& key, const SeekContext& seek);
// The Reddit action: one arrow key into `keys` once they are known to move
// the player (learnt once per process), else a click on its seek bar one step
// from where playback stands.
StageOutcome run_reddit_action(const std::string& direction, WindowHandle window, const std::string& key,
                               const SeekContext& seek, const UiaElement& keys);

// Milliseconds of the first clock time in the texts near / in the text.
std::optional<std::uint64_t> scan_time_texts(const UiaElement& element);
std::optional<std::uint64_t> parse_time_text(std::string_view text);

// Gives the keyboard focus to `target` for the keys; false, with a
// SeekKeysNoTarget warning, when there is none or it refuses the focus:
// keys sent anyway would reach whatever holds the focus.
bool focus_video_element(const std::string& direction, const SeekContext& seek, const UiaElement& target);

struct SafeSend {
  bool safe = false;
  std::string reason;
};
SafeSend can_safely_direct_web_send(WindowHandle window);

// The ways open to the delivery, worked out from reads alone before the
// window is activated or anything on the page focused, so that a batch it is
// bound to refuse leaves the page as it was.
struct WebRoad {
  bool button = false;                              // the direction's button is known
  std::optional<platform::Point32> whatsapp_click;  // the WhatsApp click of the whole batch
  KeyTargets keys;
  bool reddit = false;  // the Reddit action applies
  // Nothing but a click on the seek bar can reach the player.
  bool bar_only() const { return !button && !whatsapp_click && !keys.slider && !keys.container && !reddit; }
};
WebRoad plan_web_seek(const std::string& direction, std::int64_t step, const SeekContext& seek,
                      const std::string& profile_key);

// The WhatsApp click `steps` steps beside the seek slider's position; none
// where that way does not apply (another program, no slider, no rectangle).
std::optional<platform::Point32> whatsapp_point(const std::string& direction, std::int64_t steps,
                                                const DetectContext& context);

// The web and native road of send_control: its stages and deliveries, each
// delivery checked for having moved the player (roads.cpp).
bool seek_web_video(const std::string& direction, WindowHandle window, std::int64_t step);

// The deliveries, one road each. Buttons: the steps done (each press made
// only where the button is); WhatsApp: whether it clicked; keys: the keys
// sent to `target`, focused first.
std::int64_t press_seek_buttons(const std::string& direction, std::int64_t step, const SeekContext& seek,
                                WindowHandle window);
bool click_whatsapp(platform::Point32 point, const SeekContext& seek, WindowHandle window);
std::int64_t send_seek_keys(const std::string& direction, std::int64_t step, const SeekContext& seek,
                            WindowHandle window, const UiaElement& target);

// Calls `send_one` `count` times with a pause of `pause_ms` after each, each
// time only while the video's window is in front: another program may take
// the front during a pause, and keys go to whatever window is in front.
// Returns how many were sent.
std::int64_t send_keys_to_video(WindowHandle window, std::int64_t count, std::uint32_t pause_ms,
                                const std::function<void()>& send_one);

// The perf line of a dispatcher stage (category "seek.sc").
void trace_stage(std::string_view text);

}  // namespace kv
