#include "capture/uia_dump.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/fsutil.h"
#include "base/text.h"
#include "capture/cells.h"
#include "capture/page_url.h"
#include "capture/sample_file.h"
#include "capture/sample_writer.h"
#include "config/debug.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/process.h"
#include "uia/winutil.h"

namespace kv {

namespace {

// The class of the program's own toast and status notice, ASCII lower-cased.
constexpr std::string_view kOwnPopupClass = "kelvoranttooltip";
constexpr std::uint32_t kPopupHideWaitMs = 40;
constexpr std::size_t kLoggedUrlBytes = 80;

// Every element the capture visits is progress for the notice and a sign of
// life for the watchdog.
void count_visit() {
  CaptureCells& c = capture_cells();
  c.worker_heartbeat.fetch_add(1);
  c.dump_progress.fetch_add(1);
}

struct UnderPointer {
  platform::Point32 cursor;  // kept when the pointer cannot be read again
  UiaElement element;
  WindowHandle root = 0;
};

// The element under the pointer and the root window there; false when there
// is none or the capture was abandoned meanwhile.
bool look_under_pointer(const UiaDumpSession& session, std::uint64_t generation, UnderPointer& at) {
  if (const auto p = platform::input().cursor_pos()) at.cursor = *p;
  at.element =
      platform::uia_backend().element_from_point(*session.automation, at.cursor.x, at.cursor.y, *session.cache_request);
  if (!at.element || capture_epoch_moved(generation)) return false;
  auto& desktop = platform::desktop();
  at.root = desktop.ancestor(desktop.window_from_point(at.cursor), platform::AncestorKind::root);
  return true;
}

bool is_own_popup(WindowHandle root) {
  const auto cls = platform::desktop().class_name(root);
  return cls && text::ascii_lower(*cls) == kOwnPopupClass;
}

// A second capture of the same window right after the previous one ended is
// a repeated hot-key press, not a new sample.
bool refused_as_repeat(WindowHandle root) {
  CaptureCells& c = capture_cells();
  const std::uint64_t now = platform::unix_time_ms();
  if (root != 0 && root == c.last_capture_window.load()) {
    const std::uint64_t end = c.last_capture_end_ms.load();
    const std::uint64_t elapsed = now > end ? now - end : 0;
    if (elapsed <= SAME_WINDOW_INTERVAL_MS) {
      app_log("UiaDump|suppressed|reason=same-window-within-" + std::to_string(elapsed) + "ms-after-previous-end",
              "ERROR");
      c.dump_suppressed.store(true);
      return true;
    }
  }
  if (root != 0) c.last_capture_window.store(root);
  return false;
}

std::string page_url_of(const UiaDumpSession& session, WindowHandle root, std::uint64_t generation) {
  if (root == 0 || capture_epoch_moved(generation)) return {};
  const UiaElement element =
      platform::uia_backend().element_from_handle(*session.automation, root, *session.cache_request);
  if (!element) return {};
  std::uint32_t budget = PAGE_URL_BUDGET;
  std::string url = find_page_url(session, element, 0, budget, generation).value_or("");
  if (!url.empty()) {
    app_log("UiaDump page-url=" + std::string(text::utf8_prefix(url, kLoggedUrlBytes)) +
                " len=" + std::to_string(url.size()),
            "ERROR");
  }
  return url;
}

// The element under the pointer first, then each ancestor; none when the
// capture was abandoned.
std::optional<std::vector<UiaElement>> ancestor_chain(const UiaDumpSession& session, UiaElement element,
                                                      std::uint64_t generation) {
  std::vector<UiaElement> chain{std::move(element)};
  for (std::uint32_t i = 1; i <= SAMPLE_MAX_ANCESTORS; ++i) {
    count_visit();
    if (capture_epoch_moved(generation)) return std::nullopt;
    UiaElement up = platform::uia_backend().walk(*session.walker, *chain.back(), platform::WalkStep::parent,
                                                 session.cache_request.get());
    if (!up) break;
    chain.push_back(std::move(up));
  }
  return chain;
}

// A level's children. Where `below` is given (the level under this one, in
// the page), each other child carries its subtree from `budget`: the live
// pass searches a player's controls there, beside the pointer's chain.
Json level_children(const UiaDumpSession& session, const UiaElement& element, const UiaElement* below,
                    std::uint32_t& budget, std::uint64_t generation) {
  Json out = Json::array();
  if (capture_epoch_moved(generation)) return out;
  const std::vector<UiaElement> children = children_with_cache(session, element);
  const std::string below_key = below ? runtime_id_key(*below) : std::string();
  const std::size_t listed = std::min<std::size_t>(children.size(), SAMPLE_MAX_LEVEL_CHILDREN);
  for (std::size_t k = 1; k <= listed; ++k) {
    count_visit();
    if (capture_epoch_moved(generation)) break;
    const UiaElement& child = children[k - 1];
    Json node = element_json(child, false);
    if (k < children.size() && k < SAMPLE_MAX_LEVEL_CHILDREN) node["more_siblings"] = true;
    if (below && (below_key.empty() || runtime_id_key(child) != below_key))
      node["children"] = dump_subtree_json(session, child, 1, budget, generation);
    out.push_back(std::move(node));
  }
  return out;
}

Json levels_json(const UiaDumpSession& session, const std::vector<UiaElement>& chain, std::uint64_t generation) {
  Json levels = Json::array();
  std::uint32_t budget = SAMPLE_LEVEL_SUBTREE_BUDGET;
  bool in_page = true;  // up to the page's document: the pass searches no higher
  for (std::size_t depth = 0; depth < chain.size(); ++depth) {
    Json level = Json::object();
    level["depth"] = depth;
    level["node"] = element_json(chain[depth], true);
    // Level 0's children carry theirs among the descendants.
    const UiaElement* below = depth > 0 && in_page ? &chain[depth - 1] : nullptr;
    level["children"] = level_children(session, chain[depth], below, budget, generation);
    if (level["node"]["type"] == "document") in_page = false;
    levels.push_back(std::move(level));
  }
  return levels;
}

std::optional<std::string> save_sample(const Json& sample, const std::string& title, const std::string& process) {
  const std::string folder = fs::join(exe_dir(), "sites");
  std::error_code ignored;
  std::filesystem::create_directories(fs::path_from_utf8(folder), ignored);
  const auto bytes = sample_text(sample);
  if (!bytes) return std::nullopt;
  Result<std::string> path =
      write_new_sample(folder, sample_file_stem(title, process, platform::unix_time_s()), *bytes);
  if (!path) {
    app_log("UiaDump " + path.error(), "ERROR");
    return std::nullopt;
  }
  return std::move(path.value());
}

}  // namespace

Json dump_subtree_json(const UiaDumpSession& session, const UiaElement& element, std::uint32_t depth,
                       std::uint32_t& budget, std::uint64_t generation) {
  Json out = Json::array();
  if (depth > SAMPLE_MAX_CHILD_DEPTH || budget == 0 || capture_epoch_moved(generation)) return out;
  for (const UiaElement& child : children_with_cache(session, element)) {
    count_visit();
    if (budget == 0 || capture_epoch_moved(generation)) break;
    --budget;
    Json node = element_json(child, true);
    node["children"] = dump_subtree_json(session, child, depth + 1, budget, generation);
    out.push_back(std::move(node));
  }
  return out;
}

std::optional<std::string> capture_ui_tree(const UiaDumpSession& session) {
  if (!session.automation || !session.cache_request || !session.walker) return std::nullopt;
  const std::uint64_t generation = capture_cells().capture_epoch.load();
  UnderPointer at;
  if (!look_under_pointer(session, generation, at)) return std::nullopt;
  if (is_own_popup(at.root)) {
    // The pointer rests on our own notice: look at what lies beneath it.
    if (const std::uint64_t popup = capture_cells().popup_window.load()) platform::desktop().hide_window(popup);
    platform::clock().sleep_ms(kPopupHideWaitMs);
    at.element.reset();
    if (!look_under_pointer(session, generation, at)) return std::nullopt;
  }
  const std::string title = at.root ? platform::desktop().window_text(at.root) : std::string();
  const std::string process = process_name_for_window(at.root);
  if (refused_as_repeat(at.root)) return std::nullopt;
  const std::string url = page_url_of(session, at.root, generation);

  const auto chain = ancestor_chain(session, at.element, generation);
  if (!chain || capture_epoch_moved(generation)) return std::nullopt;
  Json levels = levels_json(session, *chain, generation);
  if (capture_epoch_moved(generation)) return std::nullopt;
  std::uint32_t budget = SAMPLE_DESCENDANT_BUDGET;
  Json descendants = dump_subtree_json(session, at.element, 0, budget, generation);
  if (capture_epoch_moved(generation)) {
    app_log("UiaDump aborted|reason=worker-retired-mid-capture", "ERROR");
    return std::nullopt;
  }

  Json sample = Json::object();
  sample["cursor"] = {{"x", at.cursor.x}, {"y", at.cursor.y}};
  sample["pid"] = platform::processes().current_process_id();
  sample["window"] = {{"title", title}, {"process", process}, {"hwnd", at.root}, {"url", url}};
  sample["count_levels"] = chain->size();
  sample["levels"] = std::move(levels);
  sample["descendants"] = std::move(descendants);
  const auto path = save_sample(sample, title, process);
  if (path) app_log("UiaDump saved " + *path, "ERROR");
  return path;
}

}  // namespace kv
