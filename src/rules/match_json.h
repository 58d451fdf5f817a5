// JSON lookups of the rule evaluator and the scoring code.
#pragma once

#include <string>
#include <string_view>

#include "config/json_util.h"
#include "base/json.h"

namespace kv {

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
