// The UI-tree sample file: node objects built from an element's cached
// properties, and the file's text. The offline replay reads the same format.
#pragma once

#include <optional>
#include <string>

#include "base/json.h"
#include "platform/uia_backend.h"
#include "uia/uia.h"

namespace kv {

// The limits the writer keeps.
inline constexpr std::uint32_t SAMPLE_MAX_ANCESTORS = 60;
inline constexpr std::uint32_t SAMPLE_MAX_LEVEL_CHILDREN = 60;
inline constexpr std::uint32_t SAMPLE_DESCENDANT_BUDGET = 1400;
// Below the children of the levels above the pointer's element, up to the
// page's document, nearest level first.
inline constexpr std::uint32_t SAMPLE_LEVEL_SUBTREE_BUDGET = 1400;
inline constexpr std::uint32_t SAMPLE_MAX_CHILD_DEPTH = 29;  // children listed at depths 0 to 29

// One node: "type", "ctltype", "localized", "class", "id", "name", "value",
// then "rid" when asked, then "rect" when the cached rectangle is readable.
Json element_json(const UiaElement& element, bool with_rid);

// "l", "t", "w", "h" of a rectangle: left and top as their unsigned 32-bit
// patterns, inclusive sizes; none when the rectangle is reversed or too large.
std::optional<Json> sample_rect_json(const platform::RectL& rect);

// The file's bytes: two-space indentation, UTF-8 without a byte-order mark,
// no line break at the end. Ill-formed UTF-8 in a text is written as U+FFFD so
// that the file is always valid; none when the value cannot be written.
std::optional<std::string> sample_text(const Json& sample);

}  // namespace kv
