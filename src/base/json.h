// The JSON value type of the program: objects keep their keys in document order
// and numbers keep three kinds (unsigned, signed and real).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kv {

using Json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects that parse_json accepts.
inline constexpr int kMaxJsonDepth = 127;

// Strict parse: nothing but white space after the value, no byte-order mark,
// UTF-8 only, at most kMaxJsonDepth levels. The error is the reader's text.
Result<Json> parse_json(std::string_view text);
// What parse_json refuses before reading (a byte-order mark, nesting beyond
// kMaxJsonDepth) as its error text, for readers that parse events themselves.
std::optional<std::string> json_refusal(std::string_view text);
// The reader's error text without its internal exception tag.
std::string json_error_text(std::string_view what);

// The member of an object, or nullptr when the value is no object or lacks it.
const Json* json_member(const Json& object, std::string_view key);
// A JSON integer that fits a signed 64-bit number.
std::optional<std::int64_t> json_int64(const Json& value);

// The member when it is a text, else the fallback.
std::string json_text_or(const Json& object, std::string_view key, std::string_view fallback);
// The text items of the member when it is an array, else none.
std::optional<std::vector<std::string>> json_text_items(const Json& object, std::string_view key);
// Whether two elements of a capture sample are one: a level's children list
// holds the level below again, without its runtime id, with the same type,
// class, id, name and rectangle.
bool same_sample_element(const Json& a, const Json& b);
// Which entry of a level's children list is the level below `below`: of the
// entries that are the same element, the one written without a subtree (the
// capture lists the level below so, the others with theirs), else the first.
// Through the MSAA proxy an unnamed group without class or id and its
// wrapper of one box read alike. The list's size when none is (0 for a
// value that is no list).
std::size_t level_below_entry(const Json& children, const Json& below);

// The member is the JSON boolean true / false.
bool json_is_true(const Json& object, std::string_view key);
bool json_is_false(const Json& object, std::string_view key);

}  // namespace kv
