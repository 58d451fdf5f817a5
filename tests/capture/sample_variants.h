// Variants of a recorded UI-tree sample that keep what every player shares and
// take away what only the recorded library or page wrote: the library's own
// class and id prefixes, the controls' slider and button roles, the page's own
// class names and ids. The manifest samples/recorded-markup.json names them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/json.h"

namespace kv::test {

struct RecordedMarkup {
  struct Case {
    std::string library;            // empty: a page without a player library
    std::vector<std::string> page;  // class names and ids the page itself wrote
  };
  std::map<std::string, std::vector<std::string>> libraries;  // library -> its class/id prefixes or words
  std::map<std::string, Case> cases;                          // by path below samples/ ("pending/..." for pending)
};

RecordedMarkup read_recorded_markup(const Json& manifest);

// Every prefix, wherever it occurs in a class or id text, becomes the neutral
// "zq" followed by the prefix's own trailing separators ("vjs-" -> "zq-").
Json with_library_renamed(Json sample, const std::vector<std::string>& prefixes);

// Sliders and buttons exposed as plain groups: control type and localized type
// "group", no value and no range, value or toggle pattern; names, classes and ids kept.
Json without_control_roles(Json sample);

// Each page name, as a whole class word or id, and as the head of an id before
// "-" or "_" (libraries derive their ids from the page's: "player_html5_api"
// under "player"), becomes a name of no meaning derived from it.
Json with_page_renamed(Json sample, const std::vector<std::string>& page);

}  // namespace kv::test
