#include "capture/probes.h"

#include <cstdio>
#include <vector>

#include "base/text.h"
#include "capture/cells.h"
#include "capture/page_url.h"
#include "capture/uia_dump.h"
#include "config/debug.h"
#include "platform/desktop.h"
#include "uia/winutil.h"

namespace kv {

namespace {

constexpr std::uint64_t kMaxEditWalkElements = 12001;
constexpr std::uint32_t kMaxEditWalkDepth = 40;
constexpr std::size_t kMaxTopWindows = 4096;
constexpr std::string_view kBrowserClass = "Chrome_WidgetWin_1";

// A probe line, only in debug mode; flushed at once so that a redirected run
// keeps what it printed even when it is cut short.
void say(const std::string& line) {
  if (!DEBUG_LOGGING) return;
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

const char* verdict(bool value) { return value ? "true" : "false"; }

// The field's text is a secret: unless the element says plainly that it is no
// password field, its values are not read.
bool may_be_password(const UiaElement& element) {
  const auto value = platform::uia_backend().read_property(*element, platform::prop::kIsPassword, false);
  if (!value) return true;
  const auto* flag = std::get_if<bool>(&*value);
  return flag && *flag;
}

struct BrowserWindow {
  WindowHandle root = 0;
  std::string process;
  std::string title;
};

std::vector<BrowserWindow> visible_browser_windows() {
  auto& desktop = platform::desktop();
  std::vector<BrowserWindow> found;
  WindowHandle hwnd = desktop.first_child(desktop.desktop_window());
  for (std::size_t seen = 0; hwnd != 0 && seen < kMaxTopWindows; ++seen, hwnd = desktop.next_sibling(hwnd)) {
    if (!desktop.is_visible(hwnd) || desktop.class_name(hwnd) != kBrowserClass) continue;
    BrowserWindow window;
    window.root = desktop.ancestor(hwnd, platform::AncestorKind::root);
    window.process = process_name_for_window(window.root);
    if (window.root) window.title = desktop.window_text(window.root);
    found.push_back(std::move(window));
  }
  return found;
}

}  // namespace

std::string probe_quoted(std::string_view text, std::size_t max_bytes) {
  const std::string_view cut = text::utf8_prefix(text, max_bytes);
  std::string out = "\"";
  for (std::size_t pos = 0; pos < cut.size();) {
    const char32_t c = text::decode_utf8(cut, pos);
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\n':
        out += "\\n";
        break;
      default:
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
          char escaped[16];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
          out += escaped;
        } else {
          text::append_utf8(out, c);
        }
    }
  }
  out += '"';
  return out;
}

void dump_tree_edits(const UiaDumpSession& session, const UiaElement& element, std::uint32_t depth, EditWalk& walk) {
  if (walk.visited >= kMaxEditWalkElements || depth > kMaxEditWalkDepth) return;
  ++walk.visited;
  const NodeProperties props = cached_node_properties(element);
  const std::string value = text::trim(props.value);
  if (props.control_type_id == EDIT_CONTROL_TYPE) {
    ++walk.edits;
    const bool secret = may_be_password(element);
    const std::string shown = secret ? std::string() : value;
    const std::string legacy =
        secret ? std::string() : text::trim(current_pattern_text(element, platform::PatternRead::legacy_value));
    say("[dump-tree]   EDIT depth=" + std::to_string(depth) + " class=" + props.class_name +
        " name=" + probe_quoted(props.name, 40) + " value.len=" + std::to_string(shown.size()) +
        " looks_like_url=" + verdict(looks_like_url(shown)) + " legacy.len=" + std::to_string(legacy.size()) +
        " legacy_looks_url=" + verdict(looks_like_url(legacy)) + " value=" + probe_quoted(shown, 80) +
        " legacy=" + probe_quoted(legacy, 120));
  } else if (looks_like_url(value)) {
    ++walk.decoys;
  }
  for (const UiaElement& child : children_with_cache(session, element)) {
    if (walk.visited >= kMaxEditWalkElements) break;
    dump_tree_edits(session, child, depth + 1, walk);
  }
}

void dump_tree(std::int64_t window) {
  const auto session = open_dump_session();
  if (!session) {
    say("[dump-tree] UIA session init failed");
    return;
  }
  const auto hwnd = static_cast<WindowHandle>(window);
  const UiaElement root =
      platform::uia_backend().element_from_handle(*session->automation, hwnd, *session->cache_request);
  if (!root) {
    say("[dump-tree] cannot resolve HWND " + std::to_string(window));
    return;
  }
  say("[dump-tree] root class=" + cached_node_properties(root).class_name +
      " title.len=" + std::to_string(platform::desktop().window_text(hwnd).size()));
  EditWalk walk;
  dump_tree_edits(*session, root, 0, walk);
  say("[dump-tree] total Edit controls=" + std::to_string(walk.edits) +
      " url-ish decoy(non-Edit) nodes=" + std::to_string(walk.decoys));
}

void dump_browsers() {
  const auto session = open_dump_session();
  if (!session) {
    say("[dump-browsers] UIA session init failed");
    return;
  }
  const std::uint64_t generation = capture_cells().capture_epoch.load();
  const std::vector<BrowserWindow> windows = visible_browser_windows();
  say("[dump-browsers] found " + std::to_string(windows.size()) + " Chrome_WidgetWin_1 top-level window(s)");
  for (const BrowserWindow& window : windows) {
    std::uint32_t budget = PAGE_URL_BUDGET;
    std::string url;
    if (const UiaElement element =
            platform::uia_backend().element_from_handle(*session->automation, window.root, *session->cache_request)) {
      url = find_page_url(*session, element, 0, budget, generation).value_or("");
    }
    say("[dump-browsers] proc=" + window.process + " hwnd=" + std::to_string(static_cast<std::int64_t>(window.root)) +
        " url.len=" + std::to_string(url.size()) + " budget_left=" + std::to_string(budget) +
        " title=" + std::string(text::utf8_prefix(window.title, 80)));
    if (!url.empty()) {
      say("[dump-browsers]   URL = " + std::string(text::utf8_prefix(url, 200)));
    } else {
      say("[dump-browsers]   URL EMPTY \u2014 DFS exhausted budget(" + std::to_string(PAGE_URL_BUDGET) +
          ") or pruned before reaching omnibox Edit");
    }
  }
}

std::optional<std::string> dump_once() {
  const auto session = open_dump_session();
  if (!session) return std::nullopt;
  return capture_ui_tree(*session);
}

}  // namespace kv
