// Typed readers of the rules document. The default lives at the call site; a
// missing value or one of another type gives it. The caller holds STATE.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/state.h"
#include "base/json.h"
#include "base/compiled_regex.h"

namespace kv {

// Section and key of one document value, matched exactly.
struct ConfigKey {
  std::string_view section;
  std::string_view key;
};

std::int64_t config_get_int(const AppState& state, ConfigKey key, std::int64_t fallback);
// config_get_int saturated to the 32-bit range (depths, counts, levels).
std::int32_t config_get_int32(const AppState& state, ConfigKey key, std::int32_t fallback);
double config_get_number(const AppState& state, ConfigKey key, double fallback);
bool config_get_bool(const AppState& state, ConfigKey key, bool fallback);
std::string config_get_string(const AppState& state, ConfigKey key, std::string_view fallback);
// A path of two or more names from the root (Ui.Links.Website).
std::string config_get_string(const AppState& state, std::initializer_list<std::string_view> path,
                              std::string_view fallback);
std::vector<std::string> config_get_string_list(const AppState& state, ConfigKey key);

// The "$meta" text of that name, trimmed; empty when absent or not a text.
std::string config_meta_string(const Json& document, std::string_view name);

// The value at Section.Key, or nullptr.
const Json* config_lookup(const Json& document, std::initializer_list<std::string_view> path);

// Puts a backslash before every character of the text that is in the set.
std::string escape_regex_chars(std::string_view text, std::string_view escape_set);

// Turns a document pattern's option prefix ("i)", "m)", "im)", "mi)", "s)") into
// inline flags; anything else becomes case-insensitive.
std::string regex_with_option_prefix(std::string_view pattern);

// A document pattern compiled with its option prefix; none when empty or invalid.
std::optional<Regex> compile_document_regex(std::string_view pattern);

}  // namespace kv
