// The recorded tree of one UI-tree sample, as the offline replay walks it:
// nodes keyed by text ids, their links, and the chain of level ids from the
// element that was under the pointer upwards.
//
// Threads: a tree is built once on the replay's thread and only read after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json.h"
#include "platform/uia_types.h"

namespace kv {

// A recorded rectangle: left, top, inclusive width and height.
struct SampleRect {
  std::int32_t l = 0;
  std::int32_t t = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
  friend bool operator==(const SampleRect&, const SampleRect&) = default;
};

struct ReplayNode {
  std::string id;
  std::string control_type_name;
  std::string localized_type;
  std::string class_name;
  std::string automation_id;
  std::string name;
  std::string value;
  std::vector<std::string> children;  // each id at most once, in link order
  std::optional<std::string> parent;
  std::optional<std::string> level_parent;  // only on levels below the top one
  std::optional<SampleRect> rect;
  std::int32_t control_type_id = 0;
  bool focusable = false;
};

// Lets the node map be searched with a string_view without building a string.
struct IdHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view id) const noexcept { return std::hash<std::string_view>{}(id); }
};
using ReplayNodeMap = std::unordered_map<std::string, ReplayNode, IdHash, std::equal_to<>>;

struct ReplayTree {
  std::vector<std::string> chain;  // one id per level; ids without a node stay listed
  std::string title;
  std::string process;  // as recorded, not lower-cased
  std::string url;
  ReplayNodeMap nodes;
  std::int32_t cursor_x = 0;
  std::int32_t cursor_y = 0;
};

// Bounds on what a sample may cost, far above any real capture: a larger file
// is refused, and a longer text is cut when it is read.
inline constexpr std::uint64_t SAMPLE_MAX_FILE_BYTES = 64 * 1024 * 1024;
inline constexpr std::size_t SAMPLE_MAX_TEXT_BYTES = 64 * 1024;

// Entries of "levels", of a level's "children" and of the descendants (of the
// pointer's element and of level children) that one sample may hold, in file
// order: four times what a capture writes (61 levels, 60 children each, 1,400
// descendants and 1,400 below level children). The reader never sees more.
inline constexpr std::size_t SAMPLE_MAX_NODES = 26000;

// A sample's text parsed as parse_json parses it, holding only what
// read_ui_tree_sample reads, which reads it as it reads the whole document.
struct SampleDocument {
  Json document;
  bool cut = false;  // entries past SAMPLE_MAX_NODES were left out
};
Result<SampleDocument> parse_sample_text(std::string_view text, std::size_t max_nodes = SAMPLE_MAX_NODES);

// Never fails: whatever the document holds, a tree (possibly empty) comes back.
// Texts longer than SAMPLE_MAX_TEXT_BYTES keep their first characters.
ReplayTree read_ui_tree_sample(const Json& document);

// The "rect" member: present only with all four keys on an object.
std::optional<SampleRect> read_rect_ltwh(const Json& value);

// A node's rectangle as the live pass reads it from the same sample (edges
// inclusive, 32-bit sums wrapping as the recorded numbers do); none when unrecorded.
std::optional<ElementRect> live_rect_of(const ReplayNode& node);

// The node under the id, or the shared empty node (every text empty, no links).
const ReplayNode& lookup_node(const ReplayTree& tree, std::string_view id);

// The recorded parent of a node: its level above, the node it was recorded
// under, or the level that lists it among its children.
const std::string* recorded_parent(const ReplayTree& tree, const ReplayNode& node);

}  // namespace kv
