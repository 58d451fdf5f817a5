// A large recorded page beside a player, which the detection benchmark and
// its cost test share, so that the figure the benchmark shows is the one a
// test bounds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "base/json.h"
#include "platform/files.h"

namespace kv::test {

// On the player's picture (a hit), in the player's column right of the player,
// and on the page between its two columns (both misses).
inline constexpr int kLivePagePictureX = 504, kLivePagePictureY = 400;
inline constexpr int kLivePageBesideX = 1020, kLivePageBesideY = 700;
inline constexpr int kLivePageMarginX = 1050, kLivePageMarginY = 300;

namespace live_page_detail {

// Gives every element below `node` a runtime id of its own in copy `copy`.
inline void renumber(Json& node, int copy, int& next) {
  node["rid"] = "42,162114,9," + std::to_string(copy) + "," + std::to_string(next++);
  if (Json* children = node.contains("children") ? &node["children"] : nullptr)
    for (Json& child : *children) renumber(child, copy, next);
}

// Moves `node` and everything below it down by `dy` pixels.
inline void move_down(Json& node, int dy) {
  if (node.contains("rect")) node["rect"]["t"] = node["rect"]["t"].get<int>() + dy;
  if (Json* children = node.contains("children") ? &node["children"] : nullptr)
    for (Json& child : *children) move_down(child, dy);
}

inline Json* find_rid(Json& node, const std::string& rid) {
  if (node.value("rid", "") == rid) return &node;
  if (Json* children = node.contains("children") ? &node["children"] : nullptr)
    for (Json& child : *children)
      if (Json* found = find_rid(child, rid)) return found;
  return nullptr;
}

}  // namespace live_page_detail

// The watch page of a live stream in a media-chrome player (recorded in a
// browser, the pointer on the stream's title below the player), its list of
// four comments, each with a Reply button, repeated down the page to
// `comments` comments, as the page of a stream holds them after an evening.
// The page's title names a stream. None when the recorded page cannot be read.
inline std::optional<Json> live_page(std::size_t comments) {
  using namespace live_page_detail;
  const auto text =
      platform::read_file(std::string(KV_FIXTURES_DIR) + "/desktops/recorded/mediachrome_live_outside.json");
  if (!text) return std::nullopt;
  Json page = Json::parse(*text, nullptr, false);
  if (page.is_discarded() || !page.contains("levels")) return std::nullopt;
  Json* list = nullptr;
  for (Json& level : page["levels"])
    for (Json& child : level["children"])
      if (!list) list = find_rid(child, "42,162114,4,167");
  if (!list || !list->contains("children") || (*list)["children"].empty()) return std::nullopt;
  const Json recorded = (*list)["children"];
  const Json& first = recorded.front()["rect"];
  const Json& last = recorded.back()["rect"];
  const int block = last["t"].get<int>() + last["h"].get<int>() - first["t"].get<int>();
  Json grown = Json::array();
  int next = 0;
  for (std::size_t i = 0; i < comments; ++i) {
    Json item = recorded[i % recorded.size()];
    const int copy = static_cast<int>(i / recorded.size());
    if (copy > 0) {
      renumber(item, copy, next);
      move_down(item, copy * block);
    }
    grown.push_back(std::move(item));
  }
  (*list)["children"] = std::move(grown);
  return page;
}

}  // namespace kv::test
