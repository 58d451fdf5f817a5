#include "base/json.h"

#include <algorithm>
#include <limits>
#include <string>

namespace kv {
namespace {

// Finds nesting beyond the limit before the recursive structures are built:
// the byte offset of the bracket that goes one level too deep, or none.
std::optional<std::size_t> excess_depth_offset(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > kMaxJsonDepth) return i;
        break;
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

// Line and column of a byte as the reader counts them: lines end at a line
// feed, columns count bytes from 1.
std::string position_text(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, offset);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t line_start = before.rfind('\n');
  const std::size_t column = line_start == std::string_view::npos ? offset + 1 : offset - line_start;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::optional<std::string> json_refusal(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return "syntax error at line 1, column 1: unexpected byte-order mark";
  if (const auto at = excess_depth_offset(text))
    return "parse error at " + position_text(text, *at) + ": nesting deeper than " + std::to_string(kMaxJsonDepth) +
           " levels";
  return std::nullopt;
}

std::string json_error_text(std::string_view what) {
  std::string message(what);
  // Keep the reader's own words, without its internal exception tag.
  if (const auto close = message.find("] "); message.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
    message.erase(0, close + 2);
  return message;
}

Result<Json> parse_json(std::string_view text) {
  if (auto refusal = json_refusal(text)) return Error{std::move(*refusal)};
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    return Error{json_error_text(e.what())};
  }
}

const Json* json_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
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

bool same_sample_element(const Json& a, const Json& b) {
  static const Json absent;
  for (const char* key : {"type", "class", "id", "name", "rect"}) {
    const Json* x = json_member(a, key);
    const Json* y = json_member(b, key);
    if ((x ? *x : absent) != (y ? *y : absent)) return false;
  }
  return true;
}

std::size_t level_below_entry(const Json& children, const Json& below) {
  if (!children.is_array()) return 0;
  std::size_t first = children.size();
  for (std::size_t k = 0; k < children.size(); ++k) {
    if (!same_sample_element(children[k], below)) continue;
    if (!children[k].is_object() || !children[k].contains("children")) return k;
    first = std::min(first, k);
  }
  return first;
}

}  // namespace kv
