// Test base of the web probe: a rules document applied to STATE, an in-memory
// desktop, and a probe run at a screen point the way the detection pass runs it.
#pragma once

#include <map>
#include <string>

#include "config/state.h"
#include "detect/webprobe.h"
#include "rules/score_test_fixture.h"
#include "uia/uia.h"

namespace kv::test {

// Rules small enough to reason about: a player region passes the gate, each
// control kind scores once, a strict slider has a progress class.
inline constexpr const char* kProbeRules = R"json({
  "Regex": {"RegexEscapeChars": "\\^$.|?*+()[]{}"},
  "Keywords": {
    "VideoControlVolume": ["volume"],
    "VideoControlVolumeClass": ["volclass"],
    "VideoControlSeek": ["seek", ["time", "bar"]],
    "VideoControlSeekStrict": ["seek slider"],
    "VideoControlSeekStrictClass": ["progress"],
    "WebAreaRootIds": ["rootwebarea"],
    "VideoLikeRegion": ["video"],
    "TextLikeNode": ["text"],
    "WebHost": ["hostwnd"],
    "ChatLike": ["chat"]
  },
  "MatchTokens": {
    "StrictSeekSliderTokens": {"name": "StrictSeekSliderTokens", "score": 6, "categoryKey": "seek", "dedupeByCategory": true,
      "match": {"mode": "all", "conditions": [{"field": "type", "op": "equals", "value": "slider"},
                               {"field": "class", "op": "contains", "value": "progress"}]}},
    "AnySliderScoreToken": {"name": "AnySliderScoreToken", "score": 1, "categoryKey": "slider", "dedupeByCategory": true,
      "match": {"mode": "all", "conditions": [{"field": "type", "op": "equals", "value": "slider"},
                               {"mode": "deny", "conditions": [{"field": "name", "op": "regexAny", "regexValues": ["volume"]}]}]}},
    "SeekForwardTokens": {"name": "SeekForwardTokens", "score": 2, "categoryKey": "fwd", "dedupeByCategory": true,
      "match": {"mode": "all", "conditions": [{"field": "type", "op": "equals", "value": "button"},
                               {"field": "name", "op": "contains", "value": "forward"}]}},
    "SeekBackwardTokens": {"name": "SeekBackwardTokens", "score": 2, "categoryKey": "back", "dedupeByCategory": true,
      "match": {"mode": "all", "conditions": [{"field": "type", "op": "equals", "value": "button"},
                               {"field": "name", "op": "contains", "value": "back"}]}},
    "PlayToken": {"name": "PlayToken", "score": 3, "categoryKey": "play", "dedupeByCategory": true,
      "match": {"mode": "all", "conditions": [{"field": "type", "op": "equals", "value": "button"},
                               {"field": "name", "op": "contains", "value": "play"}]}},
    "SurfaceToken": {"name": "SurfaceToken", "score": 4, "categoryKey": "surface", "dedupeByCategory": true,
      "match": {"mode": "all", "conditions": [{"field": "type", "op": "equals", "value": "group"},
                               {"field": "class", "op": "contains", "value": "player"}]}},
    "RegionPass": {"name": "RegionPass", "passonly": true,
      "match": {"mode": "all", "conditions": [{"field": "type", "op": "equals", "value": "group"},
                               {"field": "class", "op": "contains", "value": "region"}]}}
  },
  "GateScore": {"AllowedTypes": ["group", "slider", "button", "pane", "document", "text"], "FallbackParentLevels": 2},
  "ControlTypes": {"Document": 50030, "Window": 50032, "WebDetectBreakTypes": ["Window"]}
})json";

// A browser window with one player: a region holding the player, whose
// controls bar sits below its picture, and a caption below the player.
inline constexpr const char* kPlayerPage = R"json({
  "windows": [{"hwnd": 256, "class": "Chrome_WidgetWin_1", "title": "Clip - Browser", "process": "chrome.exe",
               "rect": {"l": 0, "t": 0, "w": 1000, "h": 800}}],
  "foreground": 256,
  "tree": {"type": "pane", "rid": "1", "hwnd": 1, "rect": {"l": 0, "t": 0, "w": 2000, "h": 2000}, "children": [
    {"type": "window", "rid": "2", "name": "Clip - Browser", "class": "HostWnd", "hwnd": 256,
     "rect": {"l": 0, "t": 0, "w": 1000, "h": 800}, "children": [
      {"type": "document", "rid": "3", "id": "RootWebArea", "name": "Clip", "rect": {"l": 0, "t": 0, "w": 1000, "h": 800},
       "children": [
        {"type": "group", "rid": "10", "class": "region", "rect": {"l": 50, "t": 50, "w": 800, "h": 600}, "children": [
          {"type": "group", "rid": "11", "class": "player", "rect": {"l": 100, "t": 100, "w": 640, "h": 400}, "children": [
            {"type": "group", "rid": "12", "class": "bar", "rect": {"l": 100, "t": 460, "w": 640, "h": 40}, "children": [
              {"type": "button", "rid": "13", "name": "Play", "rect": {"l": 110, "t": 465, "w": 30, "h": 30}},
              {"type": "slider", "rid": "14", "name": "Seek slider", "class": "progress",
               "rect": {"l": 150, "t": 470, "w": 400, "h": 10}},
              {"type": "slider", "rid": "15", "name": "Volume", "rect": {"l": 560, "t": 470, "w": 60, "h": 10}},
              {"type": "button", "rid": "16", "name": "Forward 10", "rect": {"l": 630, "t": 465, "w": 30, "h": 30}},
              {"type": "button", "rid": "17", "name": "Back 10", "rect": {"l": 670, "t": 465, "w": 30, "h": 30}}]},
            {"type": "group", "rid": "18", "rect": {"l": 100, "t": 100, "w": 640, "h": 360}}]},
          {"type": "text", "rid": "19", "name": "A caption", "rect": {"l": 100, "t": 520, "w": 640, "h": 20}}]}]}]}]}
})json";

class WebProbeTest : public ScoringTest {
 protected:
  void apply_built_in_rules() { apply_doc(Json::parse(load_rules_json())); }
  void apply_probe_rules() { apply_doc(std::string_view(kProbeRules)); }
  void start_player_page() {
    start(Json::parse(kPlayerPage));
    apply_probe_rules();
  }

  // The context the detection pass builds for the element under a point.
  DetectContext context_at(std::int32_t x, std::int32_t y, const std::string& process = "chrome.exe") {
    desktop_->set_cursor({x, y});
    DetectContext ctx;
    ctx.x = x;
    ctx.y = y;
    ctx.root = 256;
    ctx.mouse_element = element_from_point(x, y);
    ctx.process_name = process;
    return ctx;
  }
  // The same for an element found by runtime id, with the pointer on its rectangle's centre.
  DetectContext context_on(const std::string& rid) {
    const ElementRect r = element_rect(find(rid));
    return context_at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

  WebCheckResult probe(DetectContext& ctx) { return run_web_probe(ctx.mouse_element, ctx); }

  // An element by its runtime id, or by its name in the player page.
  UiaElement find(const std::string& rid_or_name) {
    static const std::map<std::string, std::string> kPlayerPageIds = {
        {"win", "2"},  {"doc", "3"},  {"region", "10"}, {"player", "11"}, {"controls", "12"}, {"play", "13"},
        {"seek", "14"}, {"vol", "15"}, {"fwd", "16"},    {"back", "17"},   {"surface", "18"},  {"caption", "19"}};
    const auto alias = kPlayerPageIds.find(rid_or_name);
    const std::string rid = alias == kPlayerPageIds.end() ? rid_or_name : alias->second;
    const auto all = find_all(element_from_handle(1), UiaCondition::truth(), TreeScope::subtree);
    for (const auto& e : all.value_or(std::vector<UiaElement>{}))
      if (runtime_id_key(e) == rid) return e;
    ADD_FAILURE() << "no element " << rid_or_name;
    return {};
  }
  // A level the gate walk recorded: only its class and type.
  static NodeProperties gate_level_of(const std::string& class_name, const std::string& type) {
    NodeProperties p;
    p.class_name = class_name;
    p.control_type_name = type;
    return p;
  }
  static std::string key_of(const UiaElement& e) { return e ? runtime_id_key(e) : std::string("<none>"); }
  static std::string name_of(const UiaElement& e) { return e ? node_properties(e).name : std::string("<none>"); }
};

}  // namespace kv::test
