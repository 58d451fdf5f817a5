// UI Automation seam: the few client, element, walker and pattern operations
// that the access layer calls. The COM backend (Windows) and the in-memory
// desktop implement it; back-off, budgets, caches and logs sit above it.
// Objects are counted: every backend object derives from UiaObject and is held
// through Ref<T>. A backend only ever receives objects it made itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"

namespace kv::platform {

using WindowHandle = std::uint64_t;  // HWND as an integer; 0 is none

class UiaObject {
 public:
  UiaObject() = default;
  UiaObject(const UiaObject&) = delete;
  UiaObject& operator=(const UiaObject&) = delete;

  void add_ref() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void release() const noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 protected:
  virtual ~UiaObject() = default;

 private:
  mutable std::atomic<std::uint32_t> refs_{0};
};

// A counted reference: copying adds a reference, dropping releases it.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  explicit Ref(T* p) : p_(p) {
    if (p_) p_->add_ref();
  }
  Ref(const Ref& o) : Ref(o.p_) {}
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : Ref(o.get()) {}
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Ref() { reset(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->release();
  }
  // Gives up the reference without releasing it (an abandoned client).
  T* detach() { return std::exchange(p_, nullptr); }

 private:
  T* p_ = nullptr;
};

class UiaNode : public UiaObject {};          // one element
class UiaClient : public UiaObject {};        // an IUIAutomation
class UiaCacheRequest : public UiaObject {};  // an IUIAutomationCacheRequest
class UiaWalker : public UiaObject {};        // an IUIAutomationTreeWalker

// The TreeScope values.
enum class TreeScope : std::int32_t {
  none = 0,
  element = 1,
  children = 2,
  descendants = 4,
  subtree = 7,
  parent = 8,
  ancestors = 16,
};

// Bounding rectangle as the system reports it (edges, not sizes).
struct RectL {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const RectL&, const RectL&) = default;
};

struct PointD {
  double x = 0, y = 0;
};

// A property value. Empty (monostate) is a property the element does not
// support; a failed read is std::nullopt at the call site.
using PropValue =
    std::variant<std::monostate, bool, std::int32_t, double, std::string, std::vector<std::int32_t>, RectL>;

// Property ids used by the access layer and the capture.
namespace prop {
inline constexpr int kRuntimeId = 30000;
inline constexpr int kBoundingRectangle = 30001;
inline constexpr int kProcessId = 30002;
inline constexpr int kControlType = 30003;
inline constexpr int kLocalizedControlType = 30004;
inline constexpr int kName = 30005;
inline constexpr int kAcceleratorKey = 30006;
inline constexpr int kIsKeyboardFocusable = 30009;
inline constexpr int kIsEnabled = 30010;
inline constexpr int kAutomationId = 30011;
inline constexpr int kClassName = 30012;
inline constexpr int kHelpText = 30013;
inline constexpr int kIsControlElement = 30016;
inline constexpr int kIsContentElement = 30017;
inline constexpr int kLabeledBy = 30018;
inline constexpr int kIsPassword = 30019;
inline constexpr int kNativeWindowHandle = 30020;
inline constexpr int kIsOffscreen = 30022;
inline constexpr int kOrientation = 30023;
inline constexpr int kFrameworkId = 30024;
inline constexpr int kItemStatus = 30026;
inline constexpr int kIsValuePatternAvailable = 30043;
inline constexpr int kValueValue = 30045;
inline constexpr int kIsLegacyIAccessiblePatternAvailable = 30090;
inline constexpr int kLegacyIAccessibleValue = 30093;
inline constexpr int kAriaRole = 30101;
inline constexpr int kAriaProperties = 30102;
inline constexpr int kProviderDescription = 30107;
inline constexpr int kAnnotationObjects = 30156;
}  // namespace prop

// A condition as a value: the backend builds its own condition object from it
// (which may fail, and then the search fails).
struct UiaCondition {
  enum class Kind { always, property, all_of, any_of, negate } kind = Kind::always;
  int property_id = 0;
  PropValue value;
  int flags = 0;  // 1 ignore case, 2 match substring (text values only)
  std::vector<UiaCondition> operands;

  static UiaCondition truth() { return {}; }
  static UiaCondition property(int id, PropValue v, int flags = 0) {
    UiaCondition c;
    c.kind = Kind::property;
    c.property_id = id;
    c.value = std::move(v);
    c.flags = flags;
    return c;
  }
  static UiaCondition combine(Kind k, std::vector<UiaCondition> ops) {
    UiaCondition c;
    c.kind = k;
    c.operands = std::move(ops);
    return c;
  }
  friend bool operator==(const UiaCondition&, const UiaCondition&) = default;
};
inline constexpr int kConditionIgnoreCase = 1;
inline constexpr int kConditionSubstring = 2;

enum class WalkStep { parent, first_child, next_sibling };

// Control patterns that seeking uses, by their UI Automation ids.
enum class PatternId : std::int32_t {
  value = 10002,
  range_value = 10003,
  expand_collapse = 10005,
  selection_item = 10010,
  toggle = 10015,
  legacy_iaccessible = 10018,
};
// Current-value reads of a pattern; each fails when the pattern is not offered.
enum class PatternRead {
  range_value,            // double
  range_minimum,          // double
  range_maximum,          // double
  value_text,             // text
  legacy_value,           // text
  toggle_state,           // int32: 0 off, 1 on, 2 indeterminate
  expand_collapse_state,  // int32: 0 collapsed, 1 expanded, 2 partially, 3 leaf
  is_selected,            // bool
};
enum class PatternAction {
  range_set_value,   // argument double
  value_set_value,   // argument text
  legacy_set_value,  // argument text
  legacy_default_action,
  toggle,
  expand,
  collapse,
  select,
  set_focus,  // the element's SetFocus, no pattern needed
};

class UiaBackend {
 public:
  virtual ~UiaBackend() = default;

  // COM apartment of the calling thread (single-threaded): the HRESULT.
  // Negative is a failure; 1 (S_FALSE) means it already was initialised.
  virtual std::int32_t init_thread() = 0;
  // A new client; the error text is the system's message for the failure.
  virtual Result<Ref<UiaClient>> create_client() = 0;

  virtual Ref<UiaCacheRequest> create_cache_request(UiaClient& client) = 0;
  virtual bool add_cache_property(UiaCacheRequest& request, int property_id) = 0;
  virtual bool set_cache_scope(UiaCacheRequest& request, TreeScope scope) = 0;
  virtual Ref<UiaWalker> raw_view_walker(UiaClient& client) = 0;
  // A walker over a condition (CreateTrueCondition then CreateTreeWalker).
  virtual Ref<UiaWalker> create_walker(UiaClient& client, const UiaCondition& condition) = 0;
  // Whether the client can make this condition object (CreateTrueCondition...).
  virtual bool can_create_condition(UiaClient& client, const UiaCondition& condition) = 0;

  virtual Ref<UiaNode> element_from_point(UiaClient& client, std::int32_t x, std::int32_t y,
                                          UiaCacheRequest& request) = 0;
  virtual Ref<UiaNode> element_from_handle(UiaClient& client, WindowHandle hwnd, UiaCacheRequest& request) = 0;
  // One step of a walker; `request` null walks without a cache request.
  virtual Ref<UiaNode> walk(UiaWalker& walker, const UiaNode& node, WalkStep step, UiaCacheRequest* request) = 0;
  virtual std::optional<std::vector<Ref<UiaNode>>> find_all(UiaClient& client, const UiaNode& node, TreeScope scope,
                                                            const UiaCondition& condition,
                                                            UiaCacheRequest& request) = 0;
  virtual Ref<UiaNode> find_first(UiaClient& client, const UiaNode& node, TreeScope scope,
                                  const UiaCondition& condition, UiaCacheRequest& request) = 0;
  virtual Ref<UiaNode> build_updated_cache(const UiaNode& node, UiaCacheRequest& request) = 0;

  // A cached (from the request the element came with) or current property.
  virtual std::optional<PropValue> read_property(const UiaNode& node, int property_id, bool cached) = 0;
  // Several cached properties in one call: one answer per id, in order, each
  // as read_property(node, id, true) gives it. The values came with the
  // element, so a reader that needs most of them asks once, not once each.
  virtual std::vector<std::optional<PropValue>> read_cached_properties(const UiaNode& node,
                                                                       std::span<const int> property_ids) = 0;
  // GetRuntimeId, a live call.
  virtual std::optional<std::vector<std::int32_t>> runtime_id(const UiaNode& node) = 0;

  virtual bool has_pattern(const UiaNode& node, PatternId pattern) = 0;
  virtual std::optional<PropValue> read_pattern(const UiaNode& node, PatternRead what) = 0;
  virtual bool act(const UiaNode& node, PatternAction action, const PropValue& argument = {}) = 0;
  virtual std::optional<PointD> clickable_point(const UiaNode& node) = 0;
};

// The installed backend (the system's unless a test or the Linux program
// installed another).
UiaBackend& uia_backend();
void install_uia_backend(UiaBackend* backend);
// How often this thread has asked for the backend: about once a call, so a
// caller can bound the UI Automation work of one task by it.
std::uint64_t uia_backend_asked();
UiaBackend& real_uia_backend();

}  // namespace kv::platform
