// The JSON value type of the program: objects keep their keys in document order
// and numbers keep three kinds (unsigned, signed and real).
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "result.h"

namespace kv {

using Json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects that parse_json accepts.
inline constexpr int kMaxJsonDepth = 127;

// Strict parse: nothing but white space after the value, no byte-order mark,
// UTF-8 only, at most kMaxJsonDepth levels. The error is the reader's text.
Result<Json> parse_json(std::string_view text);

}  // namespace kv
