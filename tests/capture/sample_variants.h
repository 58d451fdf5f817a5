// Variants of a recorded UI-tree sample that keep what every player shares and
// take away what only the recorded library or page wrote: the library's own
// class and id prefixes, the controls' slider and button roles, the page's own
// class names and ids, the English of the accessible names, every class word
// the rules document lists. The manifest samples/recorded-markup.json names
// the library's and the page's markup.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/compiled_regex.h"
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

// Every prefix, wherever it occurs in a class or id text, becomes a neutral
// word of its own, "zq" and letters counting the prefixes, followed by the
// prefix's own trailing separators ("vjs-" -> "zqa-"): names the library wrote
// apart (a player's box and its picture's) stay apart, as a renamed library's do.
Json with_library_renamed(Json sample, const std::vector<std::string>& prefixes);

// Sliders and buttons exposed as plain groups: control type and localized type
// "group", no value and no range, value or toggle pattern; names, classes and ids kept.
Json without_control_roles(Json sample);

// Each page name, as a whole class word or id, and as the head of an id before
// "-" or "_" (libraries derive their ids from the page's: "player_html5_api"
// under "player"), becomes a name of no meaning derived from it.
Json with_page_renamed(Json sample, const std::vector<std::string>& page);

// Names as a site in another language, or an icon font, writes them: every
// named button takes one glyph of the private-use area, sliders and regions
// take what a German, Spanish or Japanese site calls them. The language, and
// each button's glyph, are drawn from `seed` (the case), so a case always
// gets the same names; one node met in several lists gets one name.
Json with_names_translated(Json sample, std::string_view seed);

// The class words a rules document lists: the terms and patterns of every rule
// leaf that reads class, id or the full text (class, id, name and type), and
// the keyword lists the program itself reads on class or id text.
class ListedClassWords {
 public:
  explicit ListedClassWords(const Json& document);
  bool lists(std::string_view word) const;
  std::size_t term_count() const { return terms_.size(); }
  std::size_t pattern_count() const { return patterns_.size(); }

 private:
  std::vector<std::string> terms_;  // lower-cased; a class word holding one is listed
  std::vector<Regex> patterns_;     // as the document writes them, each tried on the word alone
};

// Every class word and id of the page that the document lists taken away,
// leaving geometry, roles, names and the video element. The browser's own
// panes, windows and the page's document keep theirs.
Json without_listed_class_words(Json sample, const ListedClassWords& listed);

// The key the live pass counts a scored element by: "type|name|class|id".
std::string element_key(const Json& node);
// The sample without every element off the pointer's chain whose key is
// `key` (with its subtree): one piece of evidence a page might not carry.
// Nodes of the chain itself stay, wherever they are listed.
Json without_element(Json sample, const std::string& key);

// A Firefox record (samples/firefox/): the tree around the pointer as
// Firefox's own UI Automation provider exposes it, every element of its raw
// view, each marked with whether that provider puts it in the control view
// ("control": false when not), with the control type Windows' MSAA proxy gives
// its MSAA role ("msaa") and whether the proxy skips it as invisible
// ("hidden"). A level lists its raw children, and below each that is not in
// the control view its own. Either form is written from it as the capture
// writes a sample: through Firefox's provider (the control view, the class
// and id of the page's DOM), or through the MSAA proxy with that provider off
// (every element the proxy shows, no class or id below the window). A level's
// children carry what the record holds below them, which the live pass's
// desktop holds as the browser would and the replay skips as it skips in any
// sample: the proxy shows every container, so a bar's clock often lies two
// containers below the player.
enum class FirefoxForm { native, msaa };
// `type_names`: the rules document's ControlTypeNames, for the proxy's types.
Json firefox_form(const Json& record, FirefoxForm form, const Json& type_names);

}  // namespace kv::test
