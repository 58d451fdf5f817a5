// Value types of UI Automation elements: the seam's counted element reference,
// element texts and snapshots, rectangles and control-type ids. They sit beside
// the seam because every layer holds them, AppState (node-snapshot cache,
// detection contexts) included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/uia_backend.h"

namespace kv {

// A counted reference to one element; empty is "none".
using UiaElement = platform::Ref<platform::UiaNode>;
using WindowHandle = platform::WindowHandle;
using UiaCondition = platform::UiaCondition;
using TreeScope = platform::TreeScope;

struct ElementRect {
  bool ok = false;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  // right - left and bottom - top, wide enough for any corners.
  std::int64_t width() const { return std::int64_t{right} - left; }
  std::int64_t height() const { return std::int64_t{bottom} - top; }
  friend bool operator==(const ElementRect&, const ElementRect&) = default;
};

// An element's texts, lower-cased except the value, and the rectangle that
// came with them.
struct NodeProperties {
  std::string name;
  std::string class_name;
  std::string automation_id;
  std::string control_type_name;
  std::string localized_type;
  std::string value;  // trimmed, case kept
  std::int32_t control_type_id = 0;
  bool ok = false;   // any text could be read
  ElementRect rect;  // not ok when none came with the texts
  friend bool operator==(const NodeProperties&, const NodeProperties&) = default;
};

// A digest of NodeProperties with the two texts that rules and logs use.
struct NodeSnapshot {
  std::string name;  // cut to 200 characters plus "..."
  std::string class_name;
  std::string automation_id;
  std::string value;
  std::string control_type_name;
  std::string match_text;  // "class | id | name | value | type"
  std::string brief;       // "name=.. | value=.. | type=.. | class=.. | id=.."
  UiaElement element;
  std::int32_t control_type_id = 0;
  std::uint32_t built_tick = 0;
};

// Keyed by runtime-id key (or the element's pointer text). Lives in AppState.
using NodeSnapshotCache = std::unordered_map<std::string, NodeSnapshot>;

// The system's control-type ids: 41 names in id order from 50000.
inline constexpr std::int32_t kFirstControlType = 50000;
inline constexpr std::int32_t kLastControlType = 50040;
inline constexpr std::int32_t kCustomControlType = 50025;
// The id of a control-type name (case ignored); an unknown name is the custom type.
std::int32_t control_type_id_from_name(std::string_view name);

}  // namespace kv
