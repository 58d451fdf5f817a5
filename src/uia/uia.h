// The UI Automation access layer: the process-wide session, the element under
// a point, element texts and snapshots, rectangles, liveness, walks and FindAll.
//
// Threads: the session's client lives in the single-threaded apartment of the
// thread whose uia_init created it (the "uia-worker", else the main thread);
// element operations are meant for that thread. A call from another thread is
// reported once (perf "uia.wrong_thread") and not refused. Operations that read
// element texts take STATE for a moment: never call them while holding it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uia_types.h"

namespace kv {

// ---- Session ---------------------------------------------------------------

// Thrown by uia_automation when no client exists; the running job ends with it
// and the worker catches it per job.
struct UiaNotInitialized : std::runtime_error {
  UiaNotInitialized() : std::runtime_error("UIA not initialized") {}
};

// Makes the calling thread the owner of a new process-wide client when none
// exists. None on success, else the failure text.
std::optional<std::string> uia_init();

// Reads the access layer's timing values from the rules document. The caller
// must not hold STATE.
void load_uia_timing();

// The process-wide client; throws UiaNotInitialized when there is none.
platform::Ref<platform::UiaClient> uia_automation();

// Shared cache requests A (full) and B (walk) and the raw-view walker, made on
// first use; none when they cannot be made.
platform::Ref<platform::UiaCacheRequest> full_cache_request();
platform::Ref<platform::UiaCacheRequest> walk_cache_request();
platform::Ref<platform::UiaWalker> raw_view_walker();

// The capture's own session; owned by the thread that opened it.
struct UiaDumpSession {
  platform::Ref<platform::UiaClient> automation;
  platform::Ref<platform::UiaCacheRequest> cache_request;
  UiaCondition true_condition;
  platform::Ref<platform::UiaWalker> walker;
};
std::optional<UiaDumpSession> open_dump_session();

// The watchdog's reset: forgets the client and its owner without releasing the
// client (it belongs to a stalled thread's apartment). Lock-free; may be called
// while holding STATE.
void uia_session_reset();

struct UiaTiming {
  std::uint32_t find_all_timeout_ms = 0;
  std::uint32_t uia_backoff_ms = 2000;
  std::uint32_t activate_chromium_ms = 0;
};
UiaTiming uia_timing();
// Owner thread id of the client, 0 when none.
std::uint32_t uia_owner_thread();
// The FindAll back-off deadline (tick), 0 when none.
std::uint32_t find_all_backoff_until();

// Tests only: forgets the client, the shared requests, the walker, the timing
// values, the back-off and the seen Chromium windows.
void uia_reset_for_tests();

// ---- Element under the pointer ---------------------------------------------

// Rounds half away from zero; NaN is 0; saturates to the 32-bit range.
std::int32_t round_screen_coordinate(double v);

UiaElement element_from_point(double x, double y);
UiaElement element_from_handle(WindowHandle hwnd);
// First descendant window of Chromium's render-widget class, 0 when none.
WindowHandle find_render_widget_child(WindowHandle root);

// ---- Node properties, snapshots, rectangles ----------------------------------

NodeProperties cached_node_properties(const UiaElement& element);
NodeProperties node_properties(const UiaElement& element);
NodeSnapshot build_node_snapshot(const UiaElement& element);
NodeSnapshot node_snapshot(const UiaElement& element);
std::string node_brief(const UiaElement& element);
std::string node_match_text(const UiaElement& element);
std::string runtime_id_key(const UiaElement& element);
// The runtime-id key with the cached texts and rectangle, read in one call
// where the element was fetched with them (as the element under a point is):
// a pass that only asks whether the pointer rests on the same unchanged
// element pays for nothing more.
struct KeyedProperties {
  std::string key;
  NodeProperties properties;
};
KeyedProperties cached_keyed_properties(const UiaElement& element);
ElementRect element_rect(const UiaElement& element);
// The rectangle the element was fetched with (FindAll and the parent walk cache
// it), else element_rect: the geometry of scoring costs no round trip.
ElementRect cached_element_rect(const UiaElement& element);
bool is_element_alive(const UiaElement& element, WindowHandle window);
std::string control_type_name_from_id(std::int32_t id);

// While one lives on a thread, the texts, parent, rectangle and runtime-id key
// of an element object are read from the backend once and then answered from
// memory: one probe's stages read the same few elements again and again, and
// what was fetched for an element cannot change. The scope keeps the elements
// it saw alive, so that their addresses stay theirs. Nested scopes share the
// outermost one.
class ElementReadScope {
 public:
  ElementReadScope();
  ~ElementReadScope();
  ElementReadScope(const ElementReadScope&) = delete;
  ElementReadScope& operator=(const ElementReadScope&) = delete;

 private:
  bool owner_ = false;
};

// While one lives on a thread, an element object's runtime-id key is read
// once, also where a liveness check asked for the id: an element's key never
// changes, and one seek batch needs the keys of the same few elements in
// several of its steps. Elements seen are kept alive, so that their addresses
// stay theirs. Nested scopes share the outermost one.
class RuntimeKeyScope {
 public:
  RuntimeKeyScope();
  ~RuntimeKeyScope();
  RuntimeKeyScope(const RuntimeKeyScope&) = delete;
  RuntimeKeyScope& operator=(const RuntimeKeyScope&) = delete;

 private:
  bool owner_ = false;
};

// Tells the open RuntimeKeyScope the key of an element read in an earlier one.
void note_runtime_key(const UiaElement& element, const std::string& key);

// Empties node_snapshot_cache; the caller holds STATE (the watchdog's reset).
struct AppState;
void reset_node_snapshot_cache(AppState& state);

// ---- Tree walks and FindAll ---------------------------------------------------

// Scope name for log texts ("Children", "Descendants", ...).
std::string tree_scope_name(TreeScope scope);

UiaElement parent(const UiaElement& element);
std::optional<std::vector<UiaElement>> find_all(const UiaElement& element, const UiaCondition& condition,
                                                TreeScope scope, bool use_walk_cache = false);
std::vector<UiaElement> child_elements(const UiaElement& element);
std::vector<UiaElement> children_with_cache(platform::UiaCacheRequest& request, const UiaCondition& condition,
                                            const UiaElement& element);
// The same through the capture's own client, which stays valid when the
// process-wide one is abandoned.
std::vector<UiaElement> children_with_cache(const UiaDumpSession& session, const UiaElement& element);
std::optional<std::vector<UiaElement>> find_all_by_control_type(const UiaElement& element, std::string_view name);
// The walks below read at most this many elements below their start: one
// walk over a page of thousands of nodes would cost as many calls, and a notch
// walks several. Walks over the recorded players read at most 63.
inline constexpr std::uint64_t kWalkNodeBudget = 1000;
// The elements of that type below the start (the start is never tested), to
// max_depth levels down, in walk order. A walk that would read more than
// node_budget elements below the start finds nothing.
std::vector<UiaElement> walk_find_by_control_type(const UiaElement& start, std::string_view name,
                                                  std::uint64_t max_depth, std::uint64_t node_budget = kWalkNodeBudget);
// The same walk for several control types at once: one list per name, each in
// walk order, with the properties the walk read for the type test.
struct FoundControl {
  UiaElement element;
  NodeProperties properties;
};
std::vector<std::vector<FoundControl>> walk_find_by_control_types(const UiaElement& start,
                                                                  std::span<const std::string_view> names,
                                                                  std::uint64_t max_depth,
                                                                  std::uint64_t node_budget = kWalkNodeBudget);
std::vector<std::vector<UiaElement>> walk_collect_by_control_types(const UiaElement& root,
                                                                   const std::vector<std::string>& names,
                                                                   std::uint64_t node_budget,
                                                                   std::uint64_t time_budget_ms);
UiaElement find_first(const UiaElement& element, const UiaCondition& condition);
// Whether the client builds the condition value. A client builds a value alike
// every time, so the values it built lately are answered from memory: a detect
// pass asks for a few dozen, nearly all of them the pass before's.
bool can_make_condition(const platform::Ref<platform::UiaClient>& client, const UiaCondition& condition);
std::optional<UiaCondition> string_property_condition(const platform::Ref<platform::UiaClient>& client, int property_id,
                                                      std::string_view text, bool substring);

// ---- Patterns that seeking uses (thin pass-through to the backend) -----------

bool has_pattern(const UiaElement& element, platform::PatternId pattern);
std::optional<platform::PropValue> read_pattern(const UiaElement& element, platform::PatternRead what);
bool pattern_action(const UiaElement& element, platform::PatternAction action, const platform::PropValue& arg = {});
std::optional<platform::PointD> clickable_point(const UiaElement& element);
// The current BoundingRectangle, without validity checks; none when unreadable.
std::optional<platform::RectL> current_bounding_rectangle(const UiaElement& element);
// The same in one read, judged as a cached rectangle is (not ok when invalid
// or absent); none when the read fails, as it does for an element gone.
std::optional<ElementRect> current_element_rect(const UiaElement& element);
// The current IsKeyboardFocusable; false when it cannot be read.
bool is_keyboard_focusable(const UiaElement& element);

}  // namespace kv
