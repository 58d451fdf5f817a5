// Building blocks of the generated pages (news_page.h, large_page.h): a
// rectangle and a node of the in-memory desktop's tree.
#pragma once

#include <string>
#include <utility>

#include "base/json.h"

namespace kv::test::page_nodes {

inline Json rect(int l, int t, int w, int h) { return {{"l", l}, {"t", t}, {"w", w}, {"h", h}}; }

inline Json node(const char* type, std::string name, std::string cls, Json r, Json children = Json::array()) {
  Json n = {{"type", type}, {"rect", std::move(r)}};
  if (!name.empty()) n["name"] = std::move(name);
  if (!cls.empty()) n["class"] = std::move(cls);
  if (!children.empty()) n["children"] = std::move(children);
  return n;
}

}  // namespace kv::test::page_nodes
