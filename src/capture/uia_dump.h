// UI-tree capture and the console probes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "uia/uia.h"

namespace kv {

// Captures the tree around the pointer with the caller's capture session: the
// saved sample's full path, or none (refused repeat, abandoned, failed).
std::optional<std::string> capture_ui_tree(const UiaDumpSession& session);

// "--dump-once": the saved sample's path or none.
std::optional<std::string> dump_once();
// "--dump-browsers" and "--dump-tree": console probes.
void dump_browsers();
void dump_tree(std::int64_t window);

}  // namespace kv
