// Installed backends of the UI Automation, Windows, Input and Processes seams.
#include <atomic>

#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/uia_backend.h"

namespace kv::platform {
namespace {
std::atomic<UiaBackend*> g_uia{nullptr};
std::atomic<Desktop*> g_desktop{nullptr};
std::atomic<Input*> g_input{nullptr};
std::atomic<Processes*> g_processes{nullptr};
thread_local std::uint64_t t_uia_asked = 0;
}  // namespace

UiaBackend& uia_backend() {
  ++t_uia_asked;
  UiaBackend* b = g_uia.load(std::memory_order_acquire);
  return b ? *b : real_uia_backend();
}
std::uint64_t uia_backend_asked() { return t_uia_asked; }
void install_uia_backend(UiaBackend* backend) { g_uia.store(backend, std::memory_order_release); }

Desktop& desktop() {
  Desktop* d = g_desktop.load(std::memory_order_acquire);
  return d ? *d : real_desktop();
}
void install_desktop(Desktop* d) { g_desktop.store(d, std::memory_order_release); }

Input& input() {
  Input* i = g_input.load(std::memory_order_acquire);
  return i ? *i : real_input();
}
void install_input(Input* i) { g_input.store(i, std::memory_order_release); }

Processes& processes() {
  Processes* p = g_processes.load(std::memory_order_acquire);
  return p ? *p : real_processes();
}
void install_processes(Processes* p) { g_processes.store(p, std::memory_order_release); }

}  // namespace kv::platform
