#include "capture/sample_variants.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <set>

#include "base/text.h"
#include "capture/sample_writer.h"
#include "config/config.h"

namespace kv::test {

namespace {

// Every node of a sample: the levels, their listed children and the subtree
// under the pointer.
void for_each_node(Json& sample, const std::function<void(Json&)>& visit) {
  std::function<void(Json&)> walk = [&](Json& n) {
    visit(n);
    if (Json* children = n.is_object() && n.contains("children") ? &n["children"] : nullptr;
        children && children->is_array())
      for (Json& child : *children) walk(child);
  };
  if (Json* levels = sample.contains("levels") ? &sample["levels"] : nullptr; levels && levels->is_array())
    for (Json& level : *levels) {
      if (level.contains("node")) visit(level["node"]);
      if (level.contains("children") && level["children"].is_array())
        for (Json& child : level["children"]) walk(child);
    }
  if (sample.contains("descendants") && sample["descendants"].is_array())
    for (Json& node : sample["descendants"]) walk(node);
}

void edit_text(Json& node, const char* key, const std::function<std::string(std::string)>& edit) {
  if (node.contains(key) && node[key].is_string()) node[key] = edit(node[key].get<std::string>());
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::vector<std::string> text_list(const Json& value) {
  std::vector<std::string> out;
  if (value.is_array())
    for (const Json& item : value)
      if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

std::uint32_t fnv1a(std::string_view text, std::uint32_t hash = 2166136261u) {
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

// A name of letters and digits only, the same for the same page name.
std::string neutral_name(std::string_view name) {
  std::uint32_t hash = fnv1a(name);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "x";
  for (int i = 0; i < 6; ++i, hash >>= 4) out += kDigits[hash & 15];
  return out;
}

// The word renamed when it is a page name, or for an id also when it begins
// with one and "-" or "_" (a library derives its ids from the page's).
std::string renamed_word(const std::string& word, const std::vector<std::string>& longest_first, bool heads) {
  for (const std::string& name : longest_first) {
    if (word == name) return neutral_name(name);
    if (heads && word.size() > name.size() && word.starts_with(name) &&
        (word[name.size()] == '-' || word[name.size()] == '_'))
      return neutral_name(name) + word.substr(name.size());
  }
  return word;
}

// What German, Spanish and Japanese sites call the sliders and regions the
// recorded pages name in English. A name not listed takes the word of its kind.
struct Translation {
  const char* english;
  const char* names[3];  // de, es, ja
};
constexpr const char* kSeekNames[3] = {"Wiedergabeposition", "Barra de progreso", "シークバー"};
constexpr const char* kVolumeNames[3] = {"Lautstärke", "Volumen", "音量"};
constexpr const char* kPlayerNames[3] = {"Videoplayer", "Reproductor de vídeo", "動画プレーヤー"};
constexpr const char* kSliderNames[3] = {"Schieberegler", "Control deslizante", "スライダー"};
constexpr const char* kRegionNames[3] = {"Bereich", "Sección", "セクション"};
const Translation kTranslations[] = {
    {"seek", {kSeekNames[0], kSeekNames[1], kSeekNames[2]}},
    {"progress bar", {kSeekNames[0], kSeekNames[1], kSeekNames[2]}},
    {"video progress", {"Videofortschritt", "Progreso del vídeo", "動画の再生位置"}},
    {"time slider", {"Zeitleiste", "Línea de tiempo", "タイムライン"}},
    {"change progress", {kSeekNames[0], "Cambiar posición", "再生位置を変更"}},
    {"video time scrubber", {"Videozeitachse", "Barra de tiempo del vídeo", "動画のシークバー"}},
    {"audio time scrubber", {"Audiozeitachse", "Barra de tiempo del audio", "音声のシークバー"}},
    {"volume", {kVolumeNames[0], kVolumeNames[1], kVolumeNames[2]}},
    {"volume slider", {"Lautstärkeregler", "Control de volumen", "音量スライダー"}},
    {"brightness", {"Helligkeit", "Brillo", "明るさ"}},
    {"quality", {"Qualität", "Calidad", "画質"}},
    {"default quality", {"Standardqualität", "Calidad predeterminada", "既定の画質"}},
    {"photo", {"Foto", "Foto", "写真"}},
    {"speed", {"Geschwindigkeit", "Velocidad", "速度"}},
    {"playback speed", {"Wiedergabegeschwindigkeit", "Velocidad de reproducción", "再生速度"}},
    {"seek step", {"Sprungweite", "Intervalo de salto", "スキップ間隔"}},
    {"text size", {"Schriftgröße", "Tamaño del texto", "文字サイズ"}},
    {"video player", {kPlayerNames[0], kPlayerNames[1], kPlayerNames[2]}},
    {"audio player", {"Audioplayer", "Reproductor de audio", "オーディオプレーヤー"}},
    {"radio player", {"Radioplayer", "Reproductor de radio", "ラジオプレーヤー"}},
    {"comments", {"Kommentare", "Comentarios", "コメント"}},
    {"continue watching", {"Weiterschauen", "Seguir viendo", "続きを見る"}},
    {"cookie consent", {"Cookie-Einwilligung", "Consentimiento de cookies", "Cookieの同意"}},
    {"stories", {"Storys", "Historias", "ストーリー"}},
};

std::string translated(const std::string& english, bool slider, std::size_t language) {
  for (const Translation& t : kTranslations)
    if (english == t.english) return t.names[language];
  auto has = [&](std::string_view word) { return english.find(word) != std::string::npos; };
  if (has("volume")) return kVolumeNames[language];
  if (has("seek") || has("progress") || has("time") || has("scrub")) return kSeekNames[language];
  if (has("player")) return kPlayerNames[language];
  return slider ? kSliderNames[language] : kRegionNames[language];
}

// Buttons that show a text (a count, a time, a title) keep it, in the case's
// language: "{}" stands for the rest of the English name after its head, or
// for its number; the time codes and counts stay as they are. A browser's own
// button inside its video element is no site's: the browser names it, in its
// language (Firefox's picture-in-picture toggle, as Firefox translates it).
struct ButtonPhrase {
  const char* english_head;  // what the name begins with
  const char* names[3];      // de, es, ja
};
const ButtonPhrase kButtonPhrases[] = {
    {"watch: ", {"Video abspielen: {}", "Reproducir vídeo: {}", "動画を再生: {}"}},
    {"comments ", {"Kommentare {}", "Comentarios {}", "コメント {}"}},
    {"like ", {"Gefällt mir {}", "Me gusta {}", "いいね {}"}},
    {"seek back ", {"{} Sekunden zurück", "Retroceder {} segundos", "{}秒戻る"}},
    {"seek forward ", {"{} Sekunden vor", "Avanzar {} segundos", "{}秒進む"}},
    {"playback rate ", {"Wiedergabegeschwindigkeit {}", "Velocidad de reproducción {}", "再生速度 {}"}},
    {"pop out this video", {"Dieses Video herausholen", "Separar este vídeo", "この動画をポップアウト"}},
};

std::string phrase_name(const ButtonPhrase& phrase, const std::string& name, std::size_t language) {
  std::string rest = name.substr(std::string_view(phrase.english_head).size());
  if (std::string_view(phrase.names[language]).find("{}") != std::string_view::npos &&
      std::string_view(phrase.english_head).starts_with("seek"))
    rest = rest.substr(0, rest.find(' '));  // the number of seconds alone
  std::string out = phrase.names[language];
  if (const std::size_t at = out.find("{}"); at != std::string::npos) out.replace(at, 2, rest);
  return out;
}

// What remains of a name once every letter is gone: a time code or a count.
bool shows_only_numbers(const std::string& name) {
  return std::none_of(name.begin(), name.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// A code point of the private-use area (U+E000 to U+F8FF) as UTF-8.
std::string glyph(std::uint32_t hash) {
  const std::uint32_t cp = 0xE000 + hash % 0x1900;
  return {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
          static_cast<char>(0x80 | (cp & 0x3F))};
}

std::string text_of(const Json& node, const char* key) {
  return node.contains(key) && node[key].is_string() ? node[key].get<std::string>() : std::string();
}

void add_texts(const Json& value, std::vector<std::string>& out) {
  if (value.is_string()) {
    out.push_back(text::unicode_lower(value.get<std::string>()));
  } else if (value.is_array()) {
    for (const Json& item : value) add_texts(item, out);
  }
}

// The keyword lists the program reads on class or id text, or on a slider's
// and a button's texts together (class, id, name and value).
constexpr const char* kListsReadOnClass[] = {"VideoControlVolume",
                                             "VideoControlVolumeClass",
                                             "VideoControlSeek",
                                             "VideoControlSeekStrict",
                                             "VideoControlSeekStrictClass",
                                             "VideoControlPlayPauseClass",
                                             "VideoControlOther",
                                             "NoFocusControl",
                                             "VideoHostStrong",
                                             "BarSeekPlaysPaused",
                                             "VideoLikeRegion",
                                             "ChatLike"};

bool reads_class(const Json& leaf) {
  std::vector<std::string> fields;
  if (const Json* f = json_member(leaf, "field")) add_texts(*f, fields);
  if (const Json* f = json_member(leaf, "fields")) add_texts(*f, fields);
  return std::any_of(fields.begin(), fields.end(), [](const std::string& f) {
    return f == "class" || f == "classname" || f == "id" || f == "automationid" || f == "full";
  });
}

// The LocalizedControlType UI Automation gives an element whose provider
// leaves it empty (en-US), by control type: neither Firefox's provider nor the
// MSAA proxy sets one.
std::string default_localized(int control_type) {
  static const std::map<int, const char*> kNames = {
      {50000, "button"},       {50001, "calendar"},     {50002, "check box"},  {50003, "combo box"},
      {50004, "edit"},         {50005, "link"},         {50006, "image"},      {50007, "list item"},
      {50008, "list"},         {50009, "menu"},         {50010, "menu bar"},   {50011, "menu item"},
      {50012, "progress bar"}, {50013, "radio button"}, {50014, "scroll bar"}, {50015, "slider"},
      {50016, "spinner"},      {50017, "status bar"},   {50018, "tab"},        {50019, "tab item"},
      {50020, "text"},         {50021, "tool bar"},     {50022, "tool tip"},   {50023, "tree"},
      {50024, "tree item"},    {50025, "custom"},       {50026, "group"},      {50027, "thumb"},
      {50028, "data grid"},    {50029, "data item"},    {50030, "document"},   {50031, "split button"},
      {50032, "window"},       {50033, "pane"},         {50034, "header"},     {50035, "header item"},
      {50036, "table"},        {50037, "title bar"},    {50038, "separator"}};
  const auto it = kNames.find(control_type);
  return it == kNames.end() ? "custom" : it->second;
}

class FormWriter {
 public:
  FormWriter(FirefoxForm form, const Json& type_names) : form_(form), type_names_(type_names) {}

  Json element(const Json& node, bool with_rid) const {
    const bool accessible = node.contains("msaa");
    const bool proxied = form_ == FirefoxForm::msaa && accessible;
    const int control_type = proxied ? node["msaa"].get<int>() : node.value("ctltype", 0);
    Json out = Json::object();
    out["type"] = proxied ? type_name(control_type) : node.value("type", std::string("custom"));
    out["ctltype"] = control_type;
    out["localized"] = default_localized(control_type);
    // The proxy has no class names or ids: the window and the desktop keep
    // theirs, from the window itself.
    out["class"] = proxied ? "" : node.value("class", std::string());
    out["id"] = proxied ? "" : node.value("id", std::string());
    out["name"] = node.value("name", std::string());
    out["value"] = proxied && node.contains("msaa_value") ? node["msaa_value"] : node.value("value", Json(""));
    out["focusable"] = node.value("focusable", false);
    if (with_rid && node.contains("rid")) out["rid"] = node["rid"];
    if (node.contains("rect")) out["rect"] = node["rect"];
    return out;
  }

  // The children the form shows of an element whose raw children are `raw`:
  // the native control view goes on below the ones it leaves out; the proxy
  // shows every child but the invisible ones.
  void shown(const Json& raw, std::vector<const Json*>& out) const {
    if (!raw.is_array()) return;
    for (const Json& child : raw) {
      if (form_ == FirefoxForm::msaa) {
        if (!child.value("hidden", false)) out.push_back(&child);
      } else if (child.value("control", true)) {
        out.push_back(&child);
      } else if (child.contains("children")) {
        shown(child["children"], out);
      }
    }
  }

  // A level's children; `below`, the level under it in the record, is listed
  // as the capture lists it, without its subtree: through the proxy it may
  // read as one of its look-alike siblings.
  Json level_children(const Json& raw, const Json* below) const {
    std::vector<const Json*> children;
    shown(raw, children);
    Json shown_raw = Json::array();
    for (const Json* child : children) shown_raw.push_back(*child);
    const std::size_t below_entry = below ? level_below_entry(shown_raw, *below) : children.size();
    Json out = Json::array();
    for (std::size_t k = 1; k <= std::min<std::size_t>(children.size(), SAMPLE_MAX_LEVEL_CHILDREN); ++k) {
      Json json = element(*children[k - 1], false);
      if (k < children.size() && k < SAMPLE_MAX_LEVEL_CHILDREN) json["more_siblings"] = true;
      // The live pass's desktop holds the whole page below the child; the
      // replay reads the child as the capture writes it, without.
      std::uint32_t budget = SAMPLE_DESCENDANT_BUDGET;
      if (k - 1 != below_entry)
        json["children"] = subtree(children[k - 1]->value("children", Json::array()), 1, budget);
      out.push_back(std::move(json));
    }
    return out;
  }

  Json subtree(const Json& raw, std::uint32_t depth, std::uint32_t& budget) const {
    Json out = Json::array();
    if (depth > SAMPLE_MAX_CHILD_DEPTH || budget == 0) return out;
    std::vector<const Json*> children;
    shown(raw, children);
    for (const Json* child : children) {
      if (budget == 0) break;
      --budget;
      Json json = element(*child, true);
      json["children"] = subtree(child->value("children", Json::array()), depth + 1, budget);
      out.push_back(std::move(json));
    }
    return out;
  }

 private:
  std::string type_name(int control_type) const {
    const Json* name = json_member(type_names_, std::to_string(control_type));
    return name && name->is_string() ? name->get<std::string>() : std::string("custom");
  }

  FirefoxForm form_;
  const Json& type_names_;
};

}  // namespace

Json firefox_form(const Json& record, FirefoxForm form, const Json& type_names) {
  const FormWriter writer(form, type_names);
  Json sample = Json::object();
  for (const char* key : {"cursor", "pid", "window", "count_levels"})
    if (record.contains(key)) sample[key] = record[key];
  sample["levels"] = Json::array();
  if (const Json* levels = json_member(record, "levels"); levels && levels->is_array())
    for (std::size_t k = 0; k < levels->size(); ++k) {
      const Json& level = (*levels)[k];
      const Json* below = k > 0 ? json_member((*levels)[k - 1], "node") : nullptr;
      Json out = Json::object();
      out["depth"] = level.value("depth", 0);
      out["node"] = writer.element(level.value("node", Json::object()), true);
      out["children"] = writer.level_children(level.value("children", Json::array()), below);
      sample["levels"].push_back(std::move(out));
    }
  std::uint32_t budget = SAMPLE_DESCENDANT_BUDGET;
  sample["descendants"] = writer.subtree(record.value("descendants", Json::array()), 0, budget);
  return sample;
}

RecordedMarkup read_recorded_markup(const Json& manifest) {
  RecordedMarkup out;
  if (const Json* libraries = manifest.contains("libraries") ? &manifest["libraries"] : nullptr;
      libraries && libraries->is_object())
    for (const auto& [name, prefixes] : libraries->items()) out.libraries[name] = text_list(prefixes);
  if (const Json* cases = manifest.contains("cases") ? &manifest["cases"] : nullptr; cases && cases->is_object())
    for (const auto& [path, entry] : cases->items()) {
      RecordedMarkup::Case c;
      if (entry.is_object()) {
        if (entry.contains("library") && entry["library"].is_string()) c.library = entry["library"].get<std::string>();
        if (entry.contains("page")) c.page = text_list(entry["page"]);
      }
      out.cases[path] = std::move(c);
    }
  return out;
}

Json with_library_renamed(Json sample, const std::vector<std::string>& prefixes) {
  // "zq" and letters counting the prefixes: a, b, ..., z, ba, bb, ...
  auto neutral_word = [](std::size_t index) {
    std::string letters;
    do {
      letters.insert(letters.begin(), static_cast<char>('a' + index % 26));
      index /= 26;
    } while (index > 0);
    return "zq" + letters;
  };
  auto rename = [&](std::string text) {
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
      if (prefixes[i].empty()) continue;
      const std::string lowered = text::unicode_lower(prefixes[i]);
      const std::size_t kept = lowered.find_last_not_of("-_") + 1;
      const std::string neutral = neutral_word(i) + lowered.substr(kept == 0 ? lowered.size() : kept);
      text = replace_all(std::move(text), lowered, neutral);
    }
    return text;
  };
  for_each_node(sample, [&](Json& node) {
    edit_text(node, "class", rename);
    edit_text(node, "id", rename);
  });
  return sample;
}

std::string element_key(const Json& node) {
  const auto text = [&](const char* field) {
    const Json* v = node.is_object() && node.contains(field) ? &node[field] : nullptr;
    return v && v->is_string() ? v->get<std::string>() : std::string();
  };
  return text("type") + "|" + text("name") + "|" + text("class") + "|" + text("id");
}

Json without_element(Json sample, const std::string& key) {
  std::set<std::string> chain;
  for (const Json& level : sample["levels"])
    if (level.contains("node")) chain.insert(element_key(level["node"]));
  const auto prune = [&](Json& list) {
    if (!list.is_array()) return;
    Json kept = Json::array();
    for (Json& node : list)
      if (element_key(node) != key || chain.count(key)) kept.push_back(std::move(node));
    list = std::move(kept);
  };
  for_each_node(sample, [&](Json& node) {
    if (node.is_object() && node.contains("children")) prune(node["children"]);
  });
  for (Json& level : sample["levels"])
    if (level.contains("children")) prune(level["children"]);
  if (sample.contains("descendants")) prune(sample["descendants"]);
  return sample;
}

Json without_control_roles(Json sample) {
  for_each_node(sample, [](Json& node) {
    if (!node.is_object() || !node.contains("type") || !node["type"].is_string()) return;
    const std::string type = node["type"].get<std::string>();
    if (type != "slider" && type != "button") return;
    node["type"] = "group";
    node["ctltype"] = 50026;
    node["localized"] = "group";
    node["value"] = "";
    node.erase("legacy_value");
    if (node.contains("patterns") && node["patterns"].is_object())
      for (const char* pattern : {"RangeValue", "Value", "Toggle"}) node["patterns"].erase(pattern);
  });
  return sample;
}

Json with_page_renamed(Json sample, const std::vector<std::string>& page) {
  std::vector<std::string> names;
  for (const std::string& name : page)
    if (!name.empty()) names.push_back(text::unicode_lower(name));
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  auto rename_words = [&](std::string text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t start = text.find_first_not_of(' ', at);
      out.append(text, at, (start == std::string::npos ? text.size() : start) - at);
      if (start == std::string::npos) break;
      std::size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      out += renamed_word(text.substr(start, end - start), names, false);
      at = end;
    }
    return out;
  };
  for_each_node(sample, [&](Json& node) {
    edit_text(node, "class", rename_words);
    edit_text(node, "id", [&](std::string id) { return renamed_word(id, names, true); });
  });
  return sample;
}

Json with_names_translated(Json sample, std::string_view seed) {
  const std::uint32_t case_hash = fnv1a(seed);
  const std::size_t language = case_hash % 3;
  for_each_node(sample, [&](Json& node) {
    const std::string name = text_of(node, "name");
    if (!node.is_object() || name.empty()) return;
    const std::string type = text_of(node, "type");
    if (type == "button") {
      const std::string lowered = text::unicode_lower(name);
      const auto phrase = std::find_if(std::begin(kButtonPhrases), std::end(kButtonPhrases),
                                       [&](const ButtonPhrase& p) { return lowered.starts_with(p.english_head); });
      const Json& rect = node.contains("rect") ? node["rect"] : Json();
      if (shows_only_numbers(name)) return;
      node["name"] = phrase != std::end(kButtonPhrases)
                         ? phrase_name(*phrase, name, language)
                         : glyph(fnv1a(text_of(node, "class") + "|" + name + "|" + rect.dump(), case_hash));
    } else if (type == "slider" || text_of(node, "localized") == "region") {
      node["name"] = translated(text::unicode_lower(name), type == "slider", language);
    }
  });
  return sample;
}

ListedClassWords::ListedClassWords(const Json& document) {
  const Json* keywords = json_member(document, "Keywords");
  const Json* patterns = json_member(document, "Regex");
  auto add_list = [&](const std::string& name) {
    if (const Json* list = keywords ? json_member(*keywords, name) : nullptr) add_texts(*list, terms_);
  };
  auto add_pattern = [&](const std::string& source) {
    if (auto regex = compile_document_regex(source)) patterns_.push_back(std::move(*regex));
  };
  auto add_named_pattern = [&](const Json& name) {
    if (const Json* p = name.is_string() && patterns ? json_member(*patterns, name.get<std::string>()) : nullptr;
        p && p->is_string())
      add_pattern(p->get<std::string>());
  };
  std::function<void(const Json&)> scan = [&](const Json& value) {
    if (value.is_array()) {
      for (const Json& item : value) scan(item);
      return;
    }
    if (!value.is_object()) return;
    if (value.contains("op") && reads_class(value)) {
      if (const Json* v = json_member(value, "value")) add_texts(*v, terms_);
      if (const Json* v = json_member(value, "values")) add_texts(*v, terms_);
      if (const Json* key = json_member(value, "keywordsKey"); key && key->is_string())
        add_list(key->get<std::string>());
      if (const Json* key = json_member(value, "regexKey")) add_named_pattern(*key);
      if (const Json* names = json_member(value, "regexSources"); names && names->is_array())
        for (const Json& name : *names) add_named_pattern(name);
      if (const Json* sources = json_member(value, "regexValues"); sources && sources->is_array())
        for (const Json& source : *sources)
          if (source.is_string()) add_pattern(source.get<std::string>());
    }
    for (const auto& [key, member] : value.items()) scan(member);
  };
  for (const char* section : {"MatchTokens", "WebProbe", "Rule"})
    if (const Json* rules = json_member(document, section)) scan(*rules);
  for (const char* name : kListsReadOnClass) add_list(name);
  std::erase(terms_, std::string());
}

bool ListedClassWords::lists(std::string_view word) const {
  const std::string lowered = text::unicode_lower(word);
  return std::any_of(terms_.begin(), terms_.end(),
                     [&](const std::string& term) { return lowered.find(term) != std::string::npos; }) ||
         std::any_of(patterns_.begin(), patterns_.end(), [&](const Regex& p) { return p.is_match(word); });
}

Json without_listed_class_words(Json sample, const ListedClassWords& listed) {
  for_each_node(sample, [&](Json& node) {
    const std::string type = text_of(node, "type");
    if (!node.is_object() || type == "pane" || type == "window" || type == "document") return;
    edit_text(node, "class", [&](const std::string& cls) {
      std::string kept;
      for (std::size_t at = 0; at < cls.size();) {
        const std::size_t start = cls.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        const std::size_t end = std::min(cls.find(' ', start), cls.size());
        const std::string word = cls.substr(start, end - start);
        if (!listed.lists(word)) kept += (kept.empty() ? "" : " ") + word;
        at = end;
      }
      return kept;
    });
    edit_text(node, "id", [&](const std::string& id) { return listed.lists(id) ? std::string() : id; });
  });
  return sample;
}

}  // namespace kv::test
