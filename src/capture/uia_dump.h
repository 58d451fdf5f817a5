// The capture of the UI Automation tree around the pointer into a sample file
// in the folder "sites" beside the program. Runs on the thread that owns the
// session (the UI Automation worker, or the main thread for "--dump-once"),
// takes no lock, and stops when the watchdog moves the capture epoch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/json.h"
#include "uia/uia.h"

namespace kv {

// Two captures of one window are this close (end of the previous one to the
// start of this one) at most to count as a repeat.
inline constexpr std::uint64_t SAME_WINDOW_INTERVAL_MS = 2999;

// Captures the tree under the pointer with the caller's session: the saved
// sample's full path, or none (a refused repeat, an abandoned capture, no
// element under the pointer, or a file that could not be written).
std::optional<std::string> capture_ui_tree(const UiaDumpSession& session);

// The element's children with their subtrees, in pre-order, while `budget`
// (shared by the whole walk) lasts.
Json dump_subtree_json(const UiaDumpSession& session, const UiaElement& element, std::uint32_t depth,
                       std::uint32_t& budget, std::uint64_t generation);

}  // namespace kv
