// The process-wide UI Automation session: the client and its owner thread, the
// shared cache requests and walker, the timing values and the capture session.
// Every field is a single atomic; the lazily made objects are published by
// compare-and-swap, so no lock is needed.
#include "uia/uia.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <span>
#include <vector>

#include "config/config.h"
#include "config/state.h"
#include "config/debug.h"
#include "platform/thread.h"
#include "uia/internal.h"

namespace kv {
namespace {

using platform::Ref;
using platform::UiaCacheRequest;
using platform::UiaClient;
using platform::UiaWalker;

constexpr int kFullCacheProperties[] = {30000, 30005, 30012, 30011, 30003, 30001, 30020, 30024,
                                        30004, 30022, 30002, 30043, 30090, 30045, 30093};
constexpr int kWalkCacheProperties[] = {30000, 30005, 30012, 30011, 30003, 30001, 30004,
                                        30020, 30022, 30002, 30043, 30090, 30045, 30093};
constexpr int kDumpCacheProperties[] = {30003, 30005, 30011, 30012, 30004, 30024, 30002, 30020,
                                        30001, 30010, 30022, 30013, 30026, 30006, 30101, 30102,
                                        30107, 30017, 30016, 30023, 30018, 30156, 30000};

struct UiaSession {
  std::atomic<UiaClient*> client{nullptr};  // owns one reference
  std::atomic<std::uint32_t> owner{0};
  std::atomic<bool> wrong_thread{false};
  std::atomic<UiaCacheRequest*> full_request{nullptr};
  std::atomic<UiaCacheRequest*> walk_request{nullptr};
  std::atomic<UiaWalker*> walker{nullptr};
  std::atomic<std::uint32_t> find_all_timeout_ms{0};
  std::atomic<std::uint32_t> uia_backoff_ms{2000};
  std::atomic<std::uint32_t> activate_chromium_ms{0};
  std::atomic<std::uint32_t> find_all_backoff_until{0};
};

UiaSession& session() {
  static UiaSession s;
  return s;
}

// Clients forgotten by a reset stay referenced here: they belong to a stalled
// thread's apartment and must not be released from another thread.
std::mutex g_abandoned_lock;
std::vector<UiaClient*>& abandoned_clients() {
  static std::vector<UiaClient*> v;
  return v;
}

void abandon(UiaClient* client) {
  if (!client) return;
  std::lock_guard guard(g_abandoned_lock);
  abandoned_clients().push_back(client);
}

std::string hresult_text(std::int32_t hr) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "HRESULT(0x%08" PRIX32 ")", static_cast<std::uint32_t>(hr));
  return buf;
}

template <class T>
Ref<T> shared_object(std::atomic<T*>& slot, const auto& make) {
  if (T* p = slot.load()) return Ref<T>(p);
  Ref<T> made = make();
  if (!made) return {};
  T* expected = nullptr;
  T* raw = made.get();
  if (slot.compare_exchange_strong(expected, raw)) {
    made.detach();  // the slot keeps this reference for the life of the process
    return Ref<T>(raw);
  }
  return Ref<T>(expected);  // lost the race: ours is released with `made`
}

Ref<UiaCacheRequest> make_request(UiaClient& client, std::span<const int> ids, bool element_scope) {
  auto& backend = platform::uia_backend();
  Ref<UiaCacheRequest> request = backend.create_cache_request(client);
  if (!request) return {};
  if (element_scope) backend.set_cache_scope(*request, platform::TreeScope::element);
  // A property the system does not know is left out; the request still serves.
  for (int id : ids) backend.add_cache_property(*request, id);
  return request;
}

std::uint32_t clamp_timing(std::int64_t v) {
  if (v <= 0) return 0;
  return v > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

}  // namespace

std::optional<std::string> uia_init() {
  UiaSession& s = session();
  if (s.client.load()) return std::nullopt;
  auto& backend = platform::uia_backend();
  const std::int32_t hr = backend.init_thread();
  if (hr < 0) return "CoInitializeEx(STA) failed: " + hresult_text(hr);
  auto client = backend.create_client();
  if (!client) return "UIA direct init failed: " + client.error();
  s.owner.exchange(platform::current_thread_id());
  abandon(s.client.exchange(client->detach()));
  return std::nullopt;
}

Ref<UiaClient> uia_automation() {
  UiaSession& s = session();
  UiaClient* client = s.client.load();
  if (!client) throw UiaNotInitialized();
  const std::uint32_t owner = s.owner.load();
  const std::uint32_t current = platform::current_thread_id();
  if (owner != 0 && owner != current && !s.wrong_thread.exchange(true) && perf_enabled()) {
    perf_log("uia.wrong_thread", 0, "owner=" + std::to_string(owner) + "|current=" + std::to_string(current));
  }
  return Ref<UiaClient>(client);
}

void load_uia_timing() {
  std::int64_t timeout = 0, backoff = 0, activate = 0;
  {
    auto state = STATE.lock();
    timeout = config_get_int(*state, {"Cache", "FindAllTimeoutMs"}, 3000);
    backoff = config_get_int(*state, {"Cache", "UiaBackoffMs"}, 2000);
    activate = config_get_int(*state, {"WebProbe", "ActivateChromiumMs"}, 500);
  }
  UiaSession& s = session();
  s.find_all_timeout_ms.store(clamp_timing(timeout));
  s.uia_backoff_ms.store(clamp_timing(backoff));
  s.activate_chromium_ms.store(clamp_timing(activate));
}

Ref<UiaCacheRequest> full_cache_request() {
  return shared_object(session().full_request,
                       [] { return make_request(*uia_automation(), kFullCacheProperties, false); });
}

Ref<UiaCacheRequest> walk_cache_request() {
  return shared_object(session().walk_request,
                       [] { return make_request(*uia_automation(), kWalkCacheProperties, false); });
}

Ref<UiaWalker> raw_view_walker() {
  return shared_object(session().walker, [] {
    const Ref<UiaClient> client = uia_automation();
    return platform::uia_backend().raw_view_walker(*client);
  });
}

std::optional<UiaDumpSession> open_dump_session() {
  auto& backend = platform::uia_backend();
  auto client = backend.create_client();
  if (!client) return std::nullopt;
  UiaDumpSession dump;
  dump.automation = std::move(client.value());
  dump.cache_request = make_request(*dump.automation, kDumpCacheProperties, true);
  if (!dump.cache_request) return std::nullopt;
  dump.true_condition = UiaCondition::truth();
  if (!backend.can_create_condition(*dump.automation, dump.true_condition)) return std::nullopt;
  dump.walker = backend.raw_view_walker(*dump.automation);
  if (!dump.walker) return std::nullopt;
  return dump;
}

void uia_session_reset() {
  UiaSession& s = session();
  abandon(s.client.exchange(nullptr));
  uia_detail::forget_made_conditions();
  s.owner.store(0);
  s.wrong_thread.store(false);
}

UiaTiming uia_timing() {
  const UiaSession& s = session();
  return {s.find_all_timeout_ms.load(), s.uia_backoff_ms.load(), s.activate_chromium_ms.load()};
}

std::uint32_t uia_owner_thread() { return session().owner.load(); }
std::uint32_t find_all_backoff_until() { return session().find_all_backoff_until.load(); }

namespace uia_detail {
std::atomic<std::uint32_t>& backoff_until_cell() { return session().find_all_backoff_until; }
}  // namespace uia_detail

void uia_reset_for_tests() {
  UiaSession& s = session();
  uia_session_reset();
  {
    std::lock_guard guard(g_abandoned_lock);
    for (UiaClient* c : abandoned_clients()) c->release();
    abandoned_clients().clear();
  }
  if (auto* r = s.full_request.exchange(nullptr)) r->release();
  if (auto* r = s.walk_request.exchange(nullptr)) r->release();
  if (auto* w = s.walker.exchange(nullptr)) w->release();
  s.find_all_timeout_ms.store(0);
  s.uia_backoff_ms.store(2000);
  s.activate_chromium_ms.store(0);
  s.find_all_backoff_until.store(0);
  uia_detail::forget_chromium_roots();
}

}  // namespace kv
