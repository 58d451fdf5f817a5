// Small lookups shared by the steps that compile the rules document.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"

namespace kv {

// The member of an object, or nullptr when the value is no object or lacks it.
const Json* json_member(const Json& object, std::string_view key);
// The array at a path from the root, or nullptr when any step is missing or of another type.
const Json* json_array_at(const Json& document, std::initializer_list<std::string_view> path);

// A JSON integer that fits a signed 64-bit number.
std::optional<std::int64_t> json_int64(const Json& value);

// The member when it is a text, else the fallback.
std::string json_text_or(const Json& object, std::string_view key, std::string_view fallback);
// The text items of the member when it is an array, else none.
std::optional<std::vector<std::string>> json_text_items(const Json& object, std::string_view key);
// The member is the JSON boolean true / false.
bool json_is_true(const Json& object, std::string_view key);
bool json_is_false(const Json& object, std::string_view key);

// A priority: a JSON integer that fits a signed 64-bit number, else 100.
std::int64_t json_priority(const Json& object);

}  // namespace kv
