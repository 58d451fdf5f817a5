// Lookups of the steps that compile the rules document (the generic ones are in base/json.h).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace kv {

// The array at a path from the root, or nullptr when any step is missing or of another type.
const Json* json_array_at(const Json& document, std::initializer_list<std::string_view> path);

// A priority: a JSON integer that fits a signed 64-bit number, else 100.
std::int64_t json_priority(const Json& object);

// The member when it is a text, else nullptr.
inline const std::string* json_text_member(const Json& object, std::string_view key) {
  const Json* value = json_member(object, key);
  return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// The member when it is an array, else nullptr.
inline const Json* json_array_member(const Json& object, std::string_view key) {
  const Json* value = json_member(object, key);
  return value && value->is_array() ? value : nullptr;
}

}  // namespace kv
