#include "capture/sample_variants.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "base/text.h"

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

// A name of letters and digits only, the same for the same page name.
std::string neutral_name(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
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

}  // namespace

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
  auto rename = [&](std::string text) {
    for (const std::string& prefix : prefixes) {
      if (prefix.empty()) continue;
      const std::string lowered = text::unicode_lower(prefix);
      const std::size_t kept = lowered.find_last_not_of("-_") + 1;
      const std::string neutral = "zq" + lowered.substr(kept == 0 ? lowered.size() : kept);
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

}  // namespace kv::test
