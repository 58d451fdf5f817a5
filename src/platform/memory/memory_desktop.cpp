// The in-memory desktop's test controls and its installation as the seams.
// The desktop itself is split by concern: desktop_load.cpp (JSON),
// desktop_uia.cpp, desktop_windows.cpp, desktop_input.cpp,
// desktop_processes.cpp, desktop_hit_test.cpp and desktop_player.cpp.
#include "platform/memory/memory_desktop.h"

#include "platform/memory/desktop_internal.h"

namespace kv::platform {

MemoryDesktop::MemoryDesktop() : impl_(std::make_unique<Impl>()) {}
MemoryDesktop::~MemoryDesktop() = default;

std::vector<std::string> MemoryDesktop::input_log() const {
  std::lock_guard g(impl_->lock);
  return impl_->log;
}
void MemoryDesktop::clear_input_log() {
  std::lock_guard g(impl_->lock);
  impl_->log.clear();
}
std::uint64_t MemoryDesktop::uia_calls() const {
  std::lock_guard g(impl_->lock);
  return impl_->total_calls;
}
std::uint64_t MemoryDesktop::uia_calls(const std::string& kind) const {
  std::lock_guard g(impl_->lock);
  auto it = impl_->calls.find(kind);
  return it == impl_->calls.end() ? 0 : it->second;
}
void MemoryDesktop::reset_counters() {
  std::lock_guard g(impl_->lock);
  impl_->calls.clear();
  impl_->total_calls = 0;
}
bool MemoryDesktop::kill_element(const std::string& rid) {
  std::lock_guard g(impl_->lock);
  for (auto& n : impl_->nodes) {
    if (n.key == rid) {
      n.dead = true;
      return true;
    }
  }
  return false;
}
void MemoryDesktop::set_foreground_locked(bool locked) {
  std::lock_guard g(impl_->lock);
  impl_->foreground_locked = locked;
}
void MemoryDesktop::set_cursor(Point32 p) {
  std::lock_guard g(impl_->lock);
  impl_->cursor = p;
}
void MemoryDesktop::answer_hit_tests(std::function<std::optional<std::string>(Point32)> ask) {
  std::lock_guard g(impl_->lock);
  impl_->hit_answers = std::move(ask);
}
void MemoryDesktop::fade_woken_controls() {
  std::lock_guard g(impl_->lock);
  for (int i : impl_->revealing) {
    MemReveal& r = *impl_->nodes[i].reveal;
    if (r.moved == 0) continue;  // shown from the start, or never woken
    r.moved = 0;
    r.woken.reset();
  }
}
void MemoryDesktop::wake_controls_at(Point32 p) {
  std::lock_guard g(impl_->lock);
  for (int i : impl_->revealing) {
    MemReveal& r = *impl_->nodes[i].reveal;
    if (r.woken || !impl_->in_reveal_area(i, r, p)) continue;
    r.moved = r.moves;
    r.woken = clock().tick_ms() - r.after_ms;
  }
}
bool MemoryDesktop::show_now(const std::string& rid, const Json& now) {
  std::lock_guard g(impl_->lock);
  const int i = impl_->index_of_rid(rid);
  if (i < 0 || !now.is_object()) return false;
  MemNode& n = impl_->nodes[i];
  if (const Json& name = mem::member(now, "name"); name.is_string()) n.props[prop::kName] = name.get<std::string>();
  if (const Json& value = mem::member(now, "value"); value.is_string()) {
    n.props[prop::kValueValue] = value.get<std::string>();
    for (const char* pattern : {"Value", "LegacyIAccessible"})
      if (n.patterns.contains(pattern)) n.patterns[pattern]["value"] = value;
  }
  if (const Json& range = mem::member(now, "range"); range.is_object() && n.patterns.contains("RangeValue")) {
    for (const char* key : {"value", "min", "max"})
      if (range.contains(key) && range[key].is_number()) n.patterns["RangeValue"][key] = range[key];
  }
  if (const Json& toggle = mem::member(now, "toggle"); toggle.is_number_integer() && n.patterns.contains("Toggle"))
    n.patterns["Toggle"]["state"] = toggle;
  return true;
}
Json MemoryDesktop::shown(const std::string& rid) const {
  std::lock_guard g(impl_->lock);
  const int i = impl_->index_of_rid(rid);
  if (i < 0) return nullptr;
  const MemNode& n = impl_->nodes[i];
  Json out = Json::object();
  const auto text = [&](int id) -> const std::string* {
    const auto it = n.props.find(id);
    return it == n.props.end() ? nullptr : std::get_if<std::string>(&it->second);
  };
  const std::string* name = text(prop::kName);
  out["name"] = name ? *name : "";
  if (const std::string* value = text(prop::kValueValue)) out["value"] = *value;
  if (const Json& range = mem::member(n.patterns, "RangeValue"); range.is_object()) out["range"] = range;
  if (const Json& toggle = mem::member(n.patterns, "Toggle"); toggle.is_object() && toggle.contains("state"))
    out["toggle"] = toggle["state"];
  return out;
}
void MemoryDesktop::set_key_down(int vk, bool down) {
  std::lock_guard g(impl_->lock);
  if (down) {
    impl_->keys_down.insert(vk);
  } else {
    impl_->keys_down.erase(vk);
  }
}
void MemoryDesktop::set_hung(WindowHandle hwnd, bool hung) {
  std::lock_guard g(impl_->lock);
  if (auto it = impl_->windows.find(hwnd); it != impl_->windows.end()) it->second.hung = hung;
}
void MemoryDesktop::set_process_exited(std::uint32_t pid, bool exited) {
  std::lock_guard g(impl_->lock);
  impl_->procs[pid].exited = exited;
}
void MemoryDesktop::set_start_fails(bool fails) {
  std::lock_guard g(impl_->lock);
  impl_->start_fails = fails;
}
void MemoryDesktop::set_started_running(bool running) {
  std::lock_guard g(impl_->lock);
  impl_->started_running = running;
}
int MemoryDesktop::exit_code() const {
  std::lock_guard g(impl_->lock);
  return impl_->exit_code;
}
std::size_t MemoryDesktop::element_count() const {
  std::lock_guard g(impl_->lock);
  return impl_->nodes.size();
}
void MemoryDesktop::vanish_element_after(const std::string& rid, std::int64_t calls) {
  std::lock_guard g(impl_->lock);
  for (auto& n : impl_->nodes) {
    if (n.key == rid) n.vanish_after_calls = calls;
  }
}
void MemoryDesktop::set_window_title(WindowHandle hwnd, const std::string& title) {
  std::lock_guard g(impl_->lock);
  if (auto it = impl_->windows.find(hwnd); it != impl_->windows.end()) it->second.title = title;
}
void MemoryDesktop::close_window(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->remove_window(hwnd);
}
void MemoryDesktop::set_system_dpi(std::uint32_t dpi) {
  std::lock_guard g(impl_->lock);
  impl_->dpi = dpi;
}
void MemoryDesktop::set_working_set_mb(std::uint64_t mb) {
  std::lock_guard g(impl_->lock);
  impl_->working_set = mb * 1024 * 1024;
}
double MemoryDesktop::media_time() const {
  std::lock_guard g(impl_->lock);
  impl_->media_play_on();
  return impl_->media ? impl_->media->time : 0;
}
bool MemoryDesktop::media_paused() const {
  std::lock_guard g(impl_->lock);
  return impl_->media && impl_->media->paused;
}
Point32 MemoryDesktop::sample_cursor() const {
  std::lock_guard g(impl_->lock);
  return impl_->sample_cursor;
}

// ---- installation ------------------------------------------------------------------------------

ScopedDesktop::ScopedDesktop(MemoryDesktop& d)
    : uia_(&uia_backend()), desktop_(&desktop()), input_(&input()), processes_(&processes()) {
  install_uia_backend(&d);
  install_desktop(&d);
  install_input(&d);
  install_processes(&d);
}

ScopedDesktop::~ScopedDesktop() {
  install_uia_backend(uia_ == &real_uia_backend() ? nullptr : uia_);
  install_desktop(desktop_ == &real_desktop() ? nullptr : desktop_);
  install_input(input_ == &real_input() ? nullptr : input_);
  install_processes(processes_ == &real_processes() ? nullptr : processes_);
}

}  // namespace kv::platform
