// A large generated page that the web probe's benchmark and its cost test
// share, so that the figure the benchmark shows is the one a test bounds.
#pragma once

#include <string>
#include <utility>

#include "base/json.h"
#include "support/page_nodes.h"

namespace kv::test {

// A news page in a browser window: a header of links, the player, 85 article
// sections of text and links, and a comment list; 2,087 elements in all. The
// player's picture is at (640, 400).
inline Json news_page() {
  using page_nodes::node;
  using page_nodes::rect;
  Json header = Json::array();
  for (int i = 0; i < 40; ++i)
    header.push_back(node("hyperlink", "Section " + std::to_string(i), "nav-link", rect(i * 40, 80, 38, 30)));
  Json player =
      node("group", "Video player", "player", rect(100, 140, 1280, 720),
           Json::array(
               {node("toolbar", "Player controls", "player__controls", rect(100, 804, 1280, 56),
                     Json::array({node("button", "Play (k)", "player__play", rect(110, 812, 40, 40)),
                                  node("slider", "Seek", "player__progress", rect(160, 824, 900, 16)),
                                  node("text", "0:05 / 3:20", "player__time", rect(1070, 820, 90, 24)),
                                  node("button", "Mute (m)", "player__mute", rect(1170, 812, 40, 40)),
                                  node("slider", "Volume", "player__volume", rect(1214, 826, 60, 12)),
                                  node("button", "Settings", "player__settings", rect(1280, 812, 40, 40)),
                                  node("button", "Full screen (f)", "player__fullscreen", rect(1330, 812, 40, 40))})),
                node("group", "", "player__overlay", rect(100, 140, 1280, 660)),
                node("group", "", "player__media", rect(100, 140, 1280, 720))}));
  Json article = Json::array();
  for (int s = 0; s < 85; ++s) {
    Json section = Json::array();
    section.push_back(
        node("text", "Heading " + std::to_string(s), "article__heading", rect(100, 900 + s * 100, 800, 30)));
    for (int p = 0; p < 12; ++p)
      section.push_back(node("text", "Paragraph text " + std::to_string(p), "", rect(100, 930 + s * 100, 800, 20)));
    for (int l = 0; l < 4; ++l)
      section.push_back(
          node("hyperlink", "Related " + std::to_string(l), "article__link", rect(100, 990 + s * 100, 100, 20),
               Json::array({node("text", "Related " + std::to_string(l), "", rect(100, 990 + s * 100, 100, 20))})));
    article.push_back(node("group", "", "article__section", rect(100, 900 + s * 100, 800, 100), std::move(section)));
  }
  Json comments = Json::array();
  for (int c = 0; c < 40; ++c)
    comments.push_back(
        node("group", "", "comment", rect(1400, 140 + c * 60, 400, 60),
             Json::array({node("text", "Reader " + std::to_string(c), "", rect(1400, 140 + c * 60, 400, 20)),
                          node("text", "A comment on the story", "", rect(1400, 160 + c * 60, 400, 20)),
                          node("button", "Reply", "", rect(1400, 180 + c * 60, 60, 20))})));
  Json body = Json::array({node("group", "", "site-header", rect(0, 80, 1920, 40), header), player,
                           node("group", "", "article", rect(100, 900, 800, 8600), article),
                           node("group", "Comments", "comments", rect(1400, 140, 400, 2400), comments)});
  return {{"windows", Json::array({{{"hwnd", 256},
                                    {"title", "Harbour news - Browser"},
                                    {"process", "chrome.exe"},
                                    {"rect", rect(0, 0, 1920, 1080)}}})},
          {"foreground", 256},
          {"tree",
           {{"type", "pane"},
            {"hwnd", 1},
            {"rect", rect(0, 0, 4000, 10000)},
            {"children", Json::array({{{"type", "window"},
                                       {"name", "Harbour news - Browser"},
                                       {"hwnd", 256},
                                       {"rect", rect(0, 0, 1920, 10000)},
                                       {"children", Json::array({node("document", "Harbour news", "",
                                                                      rect(0, 80, 1920, 9900), body)})}}})}}}};
}

}  // namespace kv::test
