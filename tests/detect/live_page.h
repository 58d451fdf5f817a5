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

// The page's main column, the comments section and its list.
inline constexpr const char* kColumnRid = "42,162114,4,70";
inline constexpr const char* kSectionRid = "42,162114,4,165";
inline constexpr const char* kListRid = "42,162114,4,167";

// Makes the boxes around the comments below `node` taller by `dy` pixels.
inline void grow(Json& node, int dy) {
  const std::string rid = node.value("rid", "");
  if ((rid == kColumnRid || rid == kSectionRid || rid == kListRid) && node.contains("rect"))
    node["rect"]["h"] = node["rect"]["h"].get<int>() + dy;
  if (Json* children = node.contains("children") ? &node["children"] : nullptr)
    for (Json& child : *children) grow(child, dy);
}

inline Json* find_rid(Json& node, const std::string& rid) {
  if (node.value("rid", "") == rid) return &node;
  if (Json* children = node.contains("children") ? &node["children"] : nullptr)
    for (Json& child : *children)
      if (Json* found = find_rid(child, rid)) return found;
  return nullptr;
}

// A recorded comment as plain markup draws it: the list item without a class
// holds the author's name and a paragraph with the text above its Reply button.
inline void plain_comment(Json& item, int& next) {
  const int left = item["rect"]["l"].get<int>();
  const int top = item["rect"]["t"].get<int>();
  const auto box = [](int l, int t, int w, int h) { return Json{{"l", l}, {"t", t}, {"w", w}, {"h", h}}; };
  const auto rid = [&next] { return "42,162114,8," + std::to_string(next++); };
  Json author = {{"type", "text"}, {"rid", rid()}, {"name", "Mara K."}, {"rect", box(left, top + 8, 80, 20)}};
  Json words = {{"type", "text"},
                {"rid", rid()},
                {"name", "The part at the harbour is beautiful, I watched it twice."},
                {"rect", box(left, top + 36, 420, 20)}};
  Json paragraph = {
      {"type", "group"}, {"rid", rid()}, {"rect", box(left, top + 36, 900, 20)}, {"children", Json::array({words})}};
  Json children = Json::array({author, paragraph});
  for (Json& child : item["children"]) children.push_back(child);
  item["children"] = std::move(children);
  item.erase("class");
}

}  // namespace live_page_detail

// How the page's comments are drawn: as recorded, each a list item with its
// Reply button; or as plain markup draws them, a list item without a class
// holding the author's name, a paragraph (a group without a class) holding
// the comment's text and the Reply button, in a section and a list that
// nothing labels or names as comments.
enum class Comments { recorded, plain };

// The watch page of a live stream in a media-chrome player (recorded in a
// browser, the pointer on the stream's title below the player), its list of
// four comments, each with a Reply button, repeated down the page to
// `comments` comments, as the page of a stream holds them after an evening;
// the column, section and list around them grow to hold them. The page's
// title names a stream. None when the recorded page cannot be read.
inline std::optional<Json> live_page(std::size_t comments, Comments drawn = Comments::recorded) {
  using namespace live_page_detail;
  const auto text =
      platform::read_file(std::string(KV_FIXTURES_DIR) + "/desktops/recorded/mediachrome_live_outside.json");
  if (!text) return std::nullopt;
  Json page = Json::parse(*text, nullptr, false);
  if (page.is_discarded() || !page.contains("levels")) return std::nullopt;
  Json* section = nullptr;
  Json* list = nullptr;
  for (Json& level : page["levels"])
    for (Json& child : level["children"]) {
      if (!section) section = find_rid(child, kSectionRid);
      if (!list) list = find_rid(child, kListRid);
    }
  if (!section || !list || !list->contains("children") || (*list)["children"].empty()) return std::nullopt;
  if (drawn == Comments::plain) {
    section->erase("name");
    section->erase("class");
    list->erase("class");
    int next = 0;
    for (Json& item : (*list)["children"]) plain_comment(item, next);
  }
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
  // The boxes around the comments grow with them, as the browser lays them out.
  const int added = (static_cast<int>((comments + recorded.size() - 1) / recorded.size()) - 1) * block;
  if (added > 0)
    for (Json& level : page["levels"]) {
      grow(level["node"], added);
      for (Json& child : level["children"]) grow(child, added);
    }
  return page;
}

}  // namespace kv::test
