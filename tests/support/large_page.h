// A browser page of a chosen size whose player has no seek slider (a live
// stream: play, mute, full screen and a time text), below a feed of cards that
// make up the rest of the page. The page is drawn in the browser's render
// window, a child of the frame, as real browsers draw it, so the detection
// pass never takes the fast path of a pointer resting on the target window.
// A benchmark and a test share it, so the figure the benchmark shows is the
// one a test bounds.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "base/json.h"
#include "support/page_nodes.h"

namespace kv::test {

namespace large_page_detail {

// One card of the feed: a group holding a link with its text, a like button,
// a share button and a caption; six elements, three of them buttons or groups.
inline Json card(int i) {
  using page_nodes::node;
  using page_nodes::rect;
  const int top = 900 + i * 40;
  return node("group", "", "feed-card", rect(100, top, 800, 40),
              Json::array({node("hyperlink", "Story " + std::to_string(i), "card-link", rect(100, top, 600, 20),
                                Json::array({node("text", "Story " + std::to_string(i), "", rect(100, top, 600, 20))})),
                           node("button", "Like", "card-like", rect(710, top, 40, 20)),
                           node("button", "Share", "card-share", rect(760, top, 40, 20)),
                           node("text", "Posted an hour ago", "", rect(100, top + 20, 300, 20))}));
}

}  // namespace large_page_detail

// The picture of the player, where the pointer rests, and its play button.
inline constexpr int kLargePagePictureX = 640;
inline constexpr int kLargePagePictureY = 400;
inline constexpr const char* kLargePagePictureRid = "5,1";
inline constexpr int kLargePagePlayX = 130;
inline constexpr int kLargePagePlayY = 832;
inline constexpr const char* kLargePagePlayRid = "5,2";

// About `elements` elements in all (at least the 23 of the frame, the header
// and the player).
inline Json large_page(std::size_t elements) {
  using large_page_detail::card;
  using page_nodes::node;
  using page_nodes::rect;
  Json header = Json::array();
  for (int i = 0; i < 10; ++i)
    header.push_back(node("hyperlink", "Section " + std::to_string(i), "nav-link", rect(i * 60, 80, 58, 30)));
  Json player = node(
      "group", "Video player", "live-stream", rect(100, 140, 1280, 720),
      Json::array(
          {node("group", "", "stream__picture", rect(100, 140, 1280, 720)),
           node("toolbar", "Player controls", "stream__controls", rect(100, 804, 1280, 56),
                Json::array({node("button", "Play (k)", "stream__play", rect(110, 812, 40, 40)),
                             node("button", "Mute (m)", "stream__mute", rect(160, 812, 40, 40)),
                             node("text", "LIVE 1:02:03", "stream__time", rect(210, 820, 120, 24)),
                             node("button", "Full screen (f)", "stream__fullscreen", rect(1330, 812, 40, 40))}))}));
  // Runtime ids that tests name: the picture and the play button.
  player["children"][0]["rid"] = kLargePagePictureRid;
  player["children"][1]["children"][0]["rid"] = kLargePagePlayRid;
  Json feed = Json::array();
  constexpr std::size_t kFixed = 23;  // frame, document, header and player
  for (int i = 0; kFixed + static_cast<std::size_t>(i + 1) * 6 <= elements; ++i) feed.push_back(card(i));
  Json document =
      node("document", "Live now", "", rect(0, 80, 1920, 1000),
           Json::array({node("group", "", "site-header", rect(0, 80, 1920, 40), std::move(header)), std::move(player),
                        node("group", "", "feed", rect(100, 900, 800, 40000), std::move(feed))}));
  document["id"] = "RootWebArea";
  return {{"windows", Json::array({{{"hwnd", 256},
                                    {"class", "Chrome_WidgetWin_1"},
                                    {"title", "Live now - Browser"},
                                    {"process", "chrome.exe"},
                                    {"rect", rect(0, 0, 1920, 1080)},
                                    {"children", Json::array({{{"hwnd", 257},
                                                               {"class", "Chrome_RenderWidgetHostHWND"},
                                                               {"title", "Chrome Legacy Window"},
                                                               {"rect", rect(0, 80, 1920, 1000)}}})}}})},
          {"foreground", 256},
          {"tree",
           {{"type", "pane"},
            {"class", "#32769"},
            {"hwnd", 1},
            {"rect", rect(0, 0, 4000, 50000)},
            {"children", Json::array({{{"type", "window"},
                                       {"name", "Live now - Browser"},
                                       {"class", "Chrome_WidgetWin_1"},
                                       {"hwnd", 256},
                                       {"rect", rect(0, 0, 1920, 1080)},
                                       {"children", Json::array({{{"type", "pane"},
                                                                  {"name", "Chrome Legacy Window"},
                                                                  {"class", "Chrome_RenderWidgetHostHWND"},
                                                                  {"hwnd", 257},
                                                                  {"rect", rect(0, 80, 1920, 1000)},
                                                                  {"children", Json::array({document})}}})}}})}}}};
}

}  // namespace kv::test
