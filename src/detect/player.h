// Desktop players: the quick tests that tell a window of unknown kind apart
// (web document, player by class, player by its controls) and the check that
// the pointer rests on a player's video surface.
//
// Threads: the detect thread. Each takes STATE only to copy settings and
// lists, so the caller must not hold it.
#pragma once

#include "config/detect_context.h"
#include "platform/uia_types.h"

namespace kv {

// The element under the pointer or a near ancestor looks like a web document.
bool quick_browser_test(const UiaElement& element);

// The root window's class matches Regex.PlayerWindowClass.
bool is_player_by_class(WindowHandle root);

// The root window holds a play/pause button and a seek control within a bounded
// walk. Answers are reused for the same window for 5 s.
bool quick_player_test(WindowHandle root);

// The context's element under the pointer lies on the player's video surface
// rather than on its playlist, menus or dialogs.
bool local_video_surface_check(const DetectContext& context, WindowHandle root);

// Tests only: forgets the quick-player answer.
void reset_quick_player_cache();

}  // namespace kv
