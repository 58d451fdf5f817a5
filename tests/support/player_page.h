// A browser page with a player among 200 unrelated elements, which the seek
// benchmark and the seek cost test share, so that the figure the benchmark
// shows is the one a test bounds.
#pragma once

#include <string>

#include "base/json.h"

namespace kv::test {

// Browser window 0x1000 and its render widget 0x1002. The player (rid 5,1)
// holds the video (5,10), the seek slider (5,11) and a control bar with
// buttons, a volume slider and the time text (5,23). The player behind it
// seeks where its slider is pressed, and the slider and the time text show
// where playback stands (83 s of 600), so that a notch's move can be read.
inline Json player_page() {
  auto node = [](const std::string& type, const std::string& rid, Json more = Json::object()) {
    more["type"] = type;
    more["rid"] = rid;
    return more;
  };
  auto rect = [](int l, int t, int w, int h) { return Json{{"l", l}, {"t", t}, {"w", w}, {"h", h}}; };
  Json controls = Json::array(
      {node("button", "5,20", {{"name", "Play (k)"}, {"class", "play-button"}, {"rect", rect(110, 670, 30, 20)}}),
       node("button", "5,21", {{"name", "Mute (m)"}, {"class", "mute-button"}, {"rect", rect(150, 670, 30, 20)}}),
       node("slider", "5,22", {{"name", "Volume"}, {"class", "volume-slider"}, {"rect", rect(190, 675, 60, 10)}}),
       node("text", "5,23", {{"name", "1:23 / 10:00"}, {"rect", rect(260, 670, 80, 20)}}),
       node("button", "5,24",
            {{"name", "Full screen (f)"}, {"class", "fullscreen-button"}, {"rect", rect(1060, 670, 30, 20)}})});
  Json player = Json::array(
      {node("group", "5,10", {{"name", "video"}, {"class", "html5-main-video"}, {"rect", rect(100, 100, 1000, 540)}}),
       node("slider", "5,11",
            {{"name", "Seek slider"},
             {"class", "progress-holder"},
             {"rect", rect(100, 650, 1000, 10)},
             {"patterns", {{"RangeValue", {{"value", 83}, {"min", 0}, {"max", 600}}}}}}),
       node("group", "5,12", {{"class", "control-bar"}, {"rect", rect(100, 665, 1000, 30)}, {"children", controls}})});
  Json document_children = Json::array();
  for (int i = 0; i < 40; ++i) {
    Json items = Json::array();
    for (int k = 0; k < 4; ++k)
      items.push_back(node("text", "7," + std::to_string(i) + "," + std::to_string(k), {{"name", "comment text"}}));
    document_children.push_back(node("group", "7," + std::to_string(i), {{"children", items}}));
  }
  document_children.push_back(
      node("group", "5,1", {{"class", "video-player"}, {"rect", rect(100, 100, 1000, 600)}, {"children", player}}));
  Json document = node("document", "3",
                       {{"class", "Chrome_RenderWidgetHostHWND"},
                        {"hwnd", 0x1002},
                        {"rect", rect(0, 80, 1920, 1000)},
                        {"children", document_children}});
  Json window =
      node("window", "2", {{"hwnd", 0x1000}, {"rect", rect(0, 0, 1920, 1080)}, {"children", Json::array({document})}});
  Json render = {{"hwnd", 0x1002}, {"class", "Chrome_RenderWidgetHostHWND"}, {"rect", rect(0, 80, 1920, 1000)}};
  Json media = {{"duration", 600},
                {"time", 83},
                {"paused", false},
                {"bar", "5,11"},
                {"shows", Json::array({{{"rid", "5,11"}}, {{"rid", "5,23"}, {"name", "{t} / {d}"}}})}};
  return {{"cursor", {{"x", 600}, {"y", 400}}},
          {"foreground", 0x1000},
          {"media", media},
          {"windows", Json::array({{{"hwnd", 0x1000},
                                    {"class", "Chrome_WidgetWin_1"},
                                    {"title", "Video - Browser"},
                                    {"process", "chrome.exe"},
                                    {"rect", rect(0, 0, 1920, 1080)},
                                    {"children", Json::array({render})}}})},
          {"tree", node("pane", "1", {{"children", Json::array({window})}})}};
}

}  // namespace kv::test
