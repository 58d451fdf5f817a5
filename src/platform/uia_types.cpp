#include "platform/uia_types.h"

#include <array>

#include "base/text.h"

namespace kv {
namespace {

constexpr std::array<std::string_view, 41> kControlTypeNames = {
    "button",     "calendar", "checkbox", "combobox",    "edit",         "hyperlink",   "image",
    "listitem",   "list",     "menu",     "menubar",     "menuitem",     "progressbar", "radiobutton",
    "scrollbar",  "slider",   "spinner",  "statusbar",   "tab",          "tabitem",     "text",
    "toolbar",    "tooltip",  "tree",     "treeitem",    "custom",       "group",       "thumb",
    "datatable",  "dataitem", "document", "splitbutton", "window",       "pane",        "header",
    "headeritem", "table",    "titlebar", "separator",   "semanticzoom", "appbar"};

}  // namespace

std::int32_t control_type_id_from_name(std::string_view name) {
  const std::string key = text::unicode_lower(name);
  for (std::size_t i = 0; i < kControlTypeNames.size(); ++i) {
    if (kControlTypeNames[i] == key) return kFirstControlType + static_cast<std::int32_t>(i);
  }
  return kCustomControlType;
}

}  // namespace kv
