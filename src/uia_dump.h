// UI-tree capture and the console probes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kv {

// The worker's capture job: opens a capture session of its own, captures the
// tree around the pointer and releases the session. The saved path or none.
std::optional<std::string> capture_with_own_session();

// "--dump-once": the saved sample's path or none.
std::optional<std::string> dump_once();
// "--dump-browsers" and "--dump-tree": console probes.
void dump_browsers();
void dump_tree(std::int64_t window);

}  // namespace kv
