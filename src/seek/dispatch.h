// The stages of the seek dispatcher's web and native road, in the order
// send_control runs them: the detection context, the profile's site action,
// the activation, the Reddit action, the focus, the safe-send check and the
// delivery by buttons, the WhatsApp click or arrow keys.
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
  std::string key;  // the control profile key, used again by the Reddit action
};
ProfileAction run_profile_action(const std::string& direction, const SeekContext& seek);
void activate_target(const std::string& direction, WindowHandle window);
void scan_hit_texts(const std::string& direction, const SeekContext& seek);
StageOutcome run_reddit_action(const std::string& direction, WindowHandle window, std::int64_t step,
                               const std::string& key, const SeekContext& seek);

// Milliseconds of the first clock time in the texts near / in the text.
std::optional<std::uint64_t> scan_time_texts(const UiaElement& element);
std::optional<std::uint64_t> parse_time_text(std::string_view text);

// The element the arrow keys are for: the seek slider (focused by
// deliver_web_seek right before the keys), else a focusable video or player
// container near the pointer, which gets the focus here. None when no element
// there takes arrow keys: the keys then go where the focus already is.
UiaElement focus_video_element(const std::string& direction, const SeekContext& seek);

struct SafeSend {
  bool safe = false;
  std::string reason;
};
SafeSend can_safely_direct_web_send(WindowHandle window);

// The way deliver_web_seek starts with, worked out before the window is
// activated or anything on the page focused, so that a batch it is bound to
// refuse leaves the page as it was.
struct WebRoad {
  bool button = false;                              // the direction's button is known and tried first
  std::optional<platform::Point32> whatsapp_click;  // the WhatsApp click of the whole batch, without a button
  bool keys() const { return !button && !whatsapp_click; }
};
WebRoad plan_web_seek(const std::string& direction, std::int64_t step, const SeekContext& seek);

// Buttons, the WhatsApp click or arrow keys along `road`; `focus` is what
// focus_video_element chose. False only when nothing was delivered because
// the input would reach another window than the video's.
bool deliver_web_seek(const std::string& direction, std::int64_t step, const SeekContext& seek, WindowHandle window,
                      const WebRoad& road, const UiaElement& focus);

// Calls `send_one` `count` times with a pause of `pause_ms` after each, each
// time only while the video's window is in front: another program may take
// the front during a pause, and keys go to whatever window is in front.
// Returns how many were sent.
std::int64_t send_keys_to_video(WindowHandle window, std::int64_t count, std::uint32_t pause_ms,
                                const std::function<void()>& send_one);

// The perf line of a dispatcher stage (category "seek.sc").
void trace_stage(std::string_view text);

}  // namespace kv
