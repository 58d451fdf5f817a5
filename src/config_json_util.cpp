#include "config_json_util.h"

#include <limits>

#include "config.h"

namespace kv {

const Json* json_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const Json* json_array_at(const Json& document, std::initializer_list<std::string_view> path) {
  const Json* value = config_lookup(document, path);
  return value && value->is_array() ? value : nullptr;
}

std::optional<std::int64_t> json_int64(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

std::string json_text_or(const Json& object, std::string_view key, std::string_view fallback) {
  const Json* value = json_member(object, key);
  return value && value->is_string() ? value->get<std::string>() : std::string(fallback);
}

std::optional<std::vector<std::string>> json_text_items(const Json& object, std::string_view key) {
  const Json* value = json_member(object, key);
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const Json& item : *value)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

bool json_is_true(const Json& object, std::string_view key) {
  const Json* value = json_member(object, key);
  return value && value->is_boolean() && value->get<bool>();
}

bool json_is_false(const Json& object, std::string_view key) {
  const Json* value = json_member(object, key);
  return value && value->is_boolean() && !value->get<bool>();
}

std::int64_t json_priority(const Json& object) {
  const Json* value = json_member(object, "priority");
  if (!value) return 100;
  return json_int64(*value).value_or(100);
}

}  // namespace kv
