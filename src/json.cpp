#include "json.h"

#include <string>

namespace kv {
namespace {

// Finds nesting beyond the limit before the recursive structures are built.
std::size_t excess_depth_offset(std::string_view text) {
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
        if (++depth > kMaxJsonDepth) return i + 1;
        break;
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
  return 0;
}

}  // namespace

Result<Json> parse_json(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return Error{"syntax error at line 1, column 1: unexpected byte-order mark"};
  if (const std::size_t at = excess_depth_offset(text))
    return Error{"nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels at byte " + std::to_string(at)};
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    std::string message = e.what();
    // Keep the reader's own words, without its internal exception tag.
    if (const auto close = message.find("] "); message.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
      message.erase(0, close + 2);
    return Error{std::move(message)};
  }
}

}  // namespace kv
