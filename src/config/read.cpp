#include <algorithm>
#include <limits>

#include "config/config.h"
#include "base/text.h"

namespace kv {

const Json* config_lookup(const Json& document, std::initializer_list<std::string_view> path) {
  const Json* current = &document;
  for (std::string_view name : path) {
    if (!current->is_object()) return nullptr;
    const auto it = current->find(name);
    if (it == current->end()) return nullptr;
    current = &*it;
  }
  return current;
}

namespace {
const Json* lookup(const AppState& state, ConfigKey key) { return config_lookup(state.config, {key.section, key.key}); }
}  // namespace

std::int64_t config_get_int(const AppState& state, ConfigKey key, std::int64_t fallback) {
  const Json* v = lookup(state, key);
  if (!v) return fallback;
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    return u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? static_cast<std::int64_t>(u)
                                                                                     : fallback;
  }
  if (v->is_number_integer()) return v->get<std::int64_t>();
  return fallback;
}

std::int32_t config_get_int32(const AppState& state, ConfigKey key, std::int32_t fallback) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(config_get_int(state, key, fallback),
                                                            std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

double config_get_number(const AppState& state, ConfigKey key, double fallback) {
  const Json* v = lookup(state, key);
  if (!v || !v->is_number()) return fallback;
  if (v->is_number_unsigned()) return static_cast<double>(v->get<std::uint64_t>());
  if (v->is_number_integer()) return static_cast<double>(v->get<std::int64_t>());
  return v->get<double>();
}

bool config_get_bool(const AppState& state, ConfigKey key, bool fallback) {
  const Json* v = lookup(state, key);
  if (!v) return fallback;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    return u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? u != 0 : fallback;
  }
  if (v->is_number_integer()) return v->get<std::int64_t>() != 0;
  return fallback;
}

std::string config_get_string(const AppState& state, ConfigKey key, std::string_view fallback) {
  return config_get_string(state, {key.section, key.key}, fallback);
}

std::string config_get_string(const AppState& state, std::initializer_list<std::string_view> path,
                              std::string_view fallback) {
  const Json* v = config_lookup(state.config, path);
  if (!v || !v->is_string()) return std::string(fallback);
  return v->get<std::string>();
}

std::vector<std::string> config_get_string_list(const AppState& state, ConfigKey key) {
  std::vector<std::string> out;
  const Json* v = lookup(state, key);
  if (!v || !v->is_array()) return out;
  for (const Json& item : *v)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

std::string config_meta_string(const Json& document, std::string_view name) {
  const Json* v = config_lookup(document, {"$meta", name});
  if (!v || !v->is_string()) return {};
  return text::trim(v->get_ref<const std::string&>());
}

std::string escape_regex_chars(std::string_view input, std::string_view escape_set) {
  if (escape_set.empty()) return std::string(input);
  // Compare whole characters, so that a set with non-ASCII members works.
  std::vector<std::string_view> set;
  for (std::size_t pos = 0; pos < escape_set.size();) {
    const std::size_t start = pos;
    text::decode_utf8(escape_set, pos);
    set.push_back(escape_set.substr(start, pos - start));
  }
  std::string out;
  out.reserve(input.size() * 2);
  for (std::size_t pos = 0; pos < input.size();) {
    const std::size_t start = pos;
    text::decode_utf8(input, pos);
    const std::string_view ch = input.substr(start, pos - start);
    for (std::string_view member : set)
      if (member == ch) {
        out.push_back('\\');
        break;
      }
    out.append(ch);
  }
  return out;
}

std::string regex_with_option_prefix(std::string_view pattern) {
  struct Prefix {
    std::string_view written;
    std::string_view flags;
  };
  static constexpr Prefix kPrefixes[] = {
      {"im)", "(?im)"}, {"mi)", "(?im)"}, {"i)", "(?i)"}, {"m)", "(?m)"}, {"s)", "(?s)"}};
  for (const auto& prefix : kPrefixes)
    if (pattern.starts_with(prefix.written))
      return std::string(prefix.flags) + std::string(pattern.substr(prefix.written.size()));
  return "(?i)" + std::string(pattern);
}

std::optional<Regex> compile_document_regex(std::string_view pattern) {
  if (pattern.empty()) return std::nullopt;
  return Regex::compile(regex_with_option_prefix(pattern));
}

}  // namespace kv
