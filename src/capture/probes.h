// The console probes of the developer modes "--dump-tree", "--dump-browsers"
// and "--dump-once": what the program sees in other programs' user interfaces.
// They run on the main thread with a session of their own and print their
// lines to standard output only in debug mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "uia/uia.h"

namespace kv {

// Counters shared by one "--dump-tree" walk.
struct EditWalk {
  std::uint64_t edits = 0;
  std::uint64_t decoys = 0;  // non-edit elements whose value reads as an address
  std::uint64_t visited = 0;
};

// Every edit field of a window with its values and address verdicts.
void dump_tree(std::int64_t window);
void dump_tree_edits(const UiaDumpSession& session, const UiaElement& element, std::uint32_t depth, EditWalk& walk);
// The visible top-level browser windows and the page address found in each.
void dump_browsers();
// "--dump-once": the capture with a session of its own; the saved path or none.
std::optional<std::string> dump_once();

// A text for a probe line: cut to `max_bytes` at a character boundary, then
// quoted with \", \\, \t, \r, \n and \u{..} for other control characters.
std::string probe_quoted(std::string_view text, std::size_t max_bytes);

}  // namespace kv
