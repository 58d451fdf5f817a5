#include "config/json_util.h"

#include "config/config.h"

namespace kv {

const Json* json_array_at(const Json& document, std::initializer_list<std::string_view> path) {
  const Json* value = config_lookup(document, path);
  return value && value->is_array() ? value : nullptr;
}

std::int64_t json_priority(const Json& object) {
  const Json* value = json_member(object, "priority");
  if (!value) return 100;
  return json_int64(*value).value_or(100);
}

}  // namespace kv
