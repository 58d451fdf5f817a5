// ICU from the system's icu.dll (Windows 10 1903 and later), resolved once at
// run time. Where the library or an entry point is missing, api() is absent.
#include <windows.h>

#include "platform/icu.h"

namespace kv::platform::icu {
namespace {

template <class F>
bool resolve(HMODULE module, const char* name, F& slot) {
  slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return slot != nullptr;
}

const Api* load() {
  static Api table{};
  HMODULE module = LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) return nullptr;
  const bool ok =
      resolve(module, "u_strToLower", table.str_to_lower) && resolve(module, "uregex_open", table.regex_open) &&
      resolve(module, "uregex_clone", table.regex_clone) && resolve(module, "uregex_close", table.regex_close) &&
      resolve(module, "uregex_setText", table.regex_set_text) &&
      resolve(module, "uregex_setTimeLimit", table.regex_set_time_limit) &&
      resolve(module, "uregex_find", table.regex_find) && resolve(module, "uregex_setRegion", table.regex_set_region) &&
      resolve(module, "uregex_findNext", table.regex_find_next) &&
      resolve(module, "uregex_useTransparentBounds", table.regex_use_transparent_bounds) &&
      resolve(module, "uregex_useAnchoringBounds", table.regex_use_anchoring_bounds) &&
      resolve(module, "uregex_groupCount", table.regex_group_count) &&
      resolve(module, "uregex_start", table.regex_start) && resolve(module, "uregex_end", table.regex_end);
  // The module stays loaded for the life of the process either way.
  return ok ? &table : nullptr;
}

}  // namespace

const Api* api() {
  static const Api* const table = load();
  return table;
}

std::u16string system_lower(std::u16string_view s) {
  if (s.empty()) return {};
  const auto* src = reinterpret_cast<const wchar_t*>(s.data());
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, src, static_cast<int>(s.size()), nullptr, 0,
                              nullptr, nullptr, 0);
  if (n <= 0) return std::u16string(s);
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, src, static_cast<int>(s.size()),
                reinterpret_cast<wchar_t*>(out.data()), n, nullptr, nullptr, 0);
  return out;
}

}  // namespace kv::platform::icu
