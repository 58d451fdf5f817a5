// Small JSON readers shared by the scoring files; not for other modules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json.h"

namespace kv::score_detail {

const Json* member(const Json& object, std::string_view key);
const std::string* text_member(const Json& object, std::string_view key);
// The key holds the JSON true.
bool is_true(const Json& object, std::string_view key);
// An integer that fits a signed 64-bit value; none for reals and other types.
std::optional<std::int64_t> json_int64(const Json& value);
// The token's "name", "unnamed-token" when missing or not a text.
std::string token_name(const Json& token);
// The token's "score" as a score text: a number in its shortest form, a text unchanged, else "0".
std::string token_score_text(const Json& token);
// Whether a token is on, admits the depth and has an object "match".
bool token_admits(const Json& token, std::int32_t depth);

}  // namespace kv::score_detail
