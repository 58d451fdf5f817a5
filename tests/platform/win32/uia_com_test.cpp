// The COM UI Automation backend against the strict stand-in: one table of
// calls through the seam, each on a fresh tree, each ending with every object
// released.
#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "platform/uia_backend.h"
#include "platform/win32/uia_standin.h"
#include "shell/watchdog.h"

namespace kv::test {
namespace {

using namespace platform;
using uia_standin::Registration;
using uia_standin::World;

constexpr std::uint32_t kStallLimitMs = STALL_LIMIT_S * 1000;
constexpr std::int32_t kWindowHandle = 0x1234;

// Pattern properties, by their UI Automation ids.
constexpr int kRangeValue = 30047, kRangeMinimum = 30049, kRangeMaximum = 30050, kExpandState = 30070,
              kIsSelected = 30079, kToggleState = 30086;

enum Node { kDesktop, kWindow, kVideo, kSeek, kPlay, kSpeed, kQuality, kTime, kLayout, kVolume };

// A player window: a video, a control bar, and a group outside the control
// view with a button in it.
World player_world() {
  World w;
  w.elements.reserve(kVolume + 1);  // the references below stay valid
  auto add = [&](int parent, const std::string& name, std::int32_t type, RectL r) -> uia_standin::Element& {
    auto& e = w.elements.emplace_back();
    e.parent = parent;
    e.props = {{prop::kName, name},        {prop::kControlType, type},        {prop::kBoundingRectangle, r},
               {prop::kProcessId, 77},     {prop::kIsOffscreen, false},       {prop::kIsControlElement, true},
               {prop::kClassName, "Ctrl"}, {prop::kIsKeyboardFocusable, true}};
    return e;
  };
  add(-1, "Desktop", 50032, {0, 0, 1920, 1080});
  auto& window = add(kDesktop, "Player", 50032, {0, 0, 800, 600});
  window.props[prop::kClassName] = "PlayerWindow";
  window.props[prop::kNativeWindowHandle] = kWindowHandle;
  add(kWindow, "Video", 50033, {0, 0, 800, 500}).props[prop::kIsKeyboardFocusable] = false;
  auto& seek = add(kWindow, "Seek", 50015, {0, 500, 800, 520});
  seek.patterns = {PatternId::range_value, PatternId::legacy_iaccessible};
  seek.props[kRangeValue] = 30.0;
  seek.props[kRangeMinimum] = 0.0;
  seek.props[kRangeMaximum] = 100.0;
  seek.props[prop::kLegacyIAccessibleValue] = std::string("30");
  seek.clickable = {{400, 510}};
  auto& play = add(kWindow, "Play", 50000, {0, 520, 40, 560});
  play.patterns = {PatternId::toggle};
  play.props[kToggleState] = 0;
  auto& speed = add(kWindow, "Speed", 50003, {40, 520, 120, 560});
  speed.patterns = {PatternId::expand_collapse};
  speed.props[kExpandState] = 0;
  auto& quality = add(kWindow, "1080p", 50007, {120, 520, 200, 560});
  quality.patterns = {PatternId::selection_item};
  quality.props[kIsSelected] = false;
  auto& time = add(kWindow, "Time", 50004, {200, 520, 300, 560});
  time.patterns = {PatternId::value};
  time.props[prop::kValueValue] = std::string("0:30");
  time.not_supported = {prop::kAriaRole};
  auto& layout = add(kWindow, "Layout", 50026, {300, 520, 800, 560});
  layout.props[prop::kIsControlElement] = false;
  add(kLayout, "Volume", 50000, {300, 520, 340, 560});
  return w;
}

// One client over the stand-in, with a cache request as detection makes one.
struct Session {
  World& w;
  UiaBackend& b = real_uia_backend();
  Ref<UiaClient> client;
  Ref<UiaCacheRequest> request;

  explicit Session(World& world) : w(world) {
    auto made = b.create_client();
    if (!made) return;
    client = *made;
    request = b.create_cache_request(*client);
    for (int id : {prop::kRuntimeId, prop::kName, prop::kClassName, prop::kControlType, prop::kBoundingRectangle,
                   prop::kAriaRole}) {
      b.add_cache_property(*request, id);
    }
  }

  Ref<UiaNode> at(int x, int y) { return b.element_from_point(*client, x, y, *request); }
  // An element from the point at its lower right corner, which no child covers.
  Ref<UiaNode> get(Node n) {
    const auto r = std::get<RectL>(w.elements[n].props[prop::kBoundingRectangle]);
    return at(r.right - 1, r.bottom - 1);
  }
  Ref<UiaNode> find_first(Node from, const UiaCondition& c, TreeScope scope = TreeScope::descendants) {
    return b.find_first(*client, *get(from), scope, c, *request);
  }
  std::optional<std::vector<Ref<UiaNode>>> find_all(Node from, const UiaCondition& c,
                                                    TreeScope scope = TreeScope::subtree) {
    return find_all(*get(from), scope, c);
  }
  std::optional<std::vector<Ref<UiaNode>>> find_all(const UiaNode& from, TreeScope scope,
                                                    const UiaCondition& c = UiaCondition::truth()) {
    return b.find_all(*client, from, scope, c, *request);
  }
  Ref<UiaNode> walk(Node from, WalkStep step, bool with_request = true) { return walk(*get(from), step, with_request); }
  Ref<UiaNode> walk(const UiaNode& from, WalkStep step, bool with_request = true) {
    auto walker = b.raw_view_walker(*client);
    return b.walk(*walker, from, step, with_request ? request.get() : nullptr);
  }
  std::optional<PropValue> read(const Ref<UiaNode>& n, int id, bool cached) {
    if (!n) return std::nullopt;
    return b.read_property(*n, id, cached);
  }
  // Acts, then shows the result and what the stand-in recorded.
  std::string act(Node n, PatternAction a, PropValue arg = {}) {
    auto node = get(n);
    const bool ok = b.act(*node, a, arg);
    std::string out = ok ? "true" : "false";
    for (const auto& action : w.actions) out += " " + action;
    return out;
  }
  void kill(Node n) { w.elements[n].dead = true; }
  void hang(Node n) { w.elements[n].hung = true; }
  // Whether the longest call into a hung element ended before the watchdog's limit.
  std::string waited() const {
    return w.longest_wait_ms < kStallLimitMs ? "bounded" : "unbounded " + std::to_string(w.longest_wait_ms);
  }
};

// Joins in order: a braced list evaluates its items left to right.
std::string words(std::initializer_list<std::string> items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
  return out;
}

std::string show(const std::optional<PropValue>& v) {
  if (!v) return "fail";
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return "empty";
        } else if constexpr (std::is_same_v<T, bool>) {
          return x ? "bool:true" : "bool:false";
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          return "int:" + std::to_string(x);
        } else if constexpr (std::is_same_v<T, double>) {
          std::ostringstream s;
          s << "num:" << x;
          return s.str();
        } else if constexpr (std::is_same_v<T, std::string>) {
          return "text:" + x;
        } else if constexpr (std::is_same_v<T, RectL>) {
          return "rect:" + std::to_string(x.left) + "," + std::to_string(x.top) + "," + std::to_string(x.right) + "," +
                 std::to_string(x.bottom);
        } else {
          std::string s = "ids:";
          for (std::size_t i = 0; i < x.size(); ++i) s += (i ? "," : "") + std::to_string(x[i]);
          return s;
        }
      },
      *v);
}

std::string show(Session& s, const Ref<UiaNode>& n) {
  if (!n) return "none";
  const auto name = s.read(n, prop::kName, false);
  return name && std::holds_alternative<std::string>(*name) ? std::get<std::string>(*name) : "?";
}

std::string show(Session& s, const std::optional<std::vector<Ref<UiaNode>>>& nodes) {
  if (!nodes) return "fail";
  std::string out = "[";
  for (std::size_t i = 0; i < nodes->size(); ++i) out += (i ? "," : "") + show(s, (*nodes)[i]);
  return out + "]";
}

UiaCondition named(const std::string& name, int flags = 0) { return UiaCondition::property(prop::kName, name, flags); }
UiaCondition of_type(std::int32_t type) { return UiaCondition::property(prop::kControlType, type); }
UiaCondition all_of(std::vector<UiaCondition> ops) {
  return UiaCondition::combine(UiaCondition::Kind::all_of, std::move(ops));
}
UiaCondition any_of(std::vector<UiaCondition> ops) {
  return UiaCondition::combine(UiaCondition::Kind::any_of, std::move(ops));
}
UiaCondition negate(UiaCondition c) { return UiaCondition::combine(UiaCondition::Kind::negate, {std::move(c)}); }

class UiaComTest : public ::testing::Test {
 protected:
  void SetUp() override { apartment_ = real_uia_backend().init_thread(); }
  void TearDown() override {
    if (apartment_ >= 0) CoUninitialize();
  }
  // After the session and the registration are gone, nothing may be left.
  static void expect_all_released(const World& w) {
    EXPECT_EQ(w.live_objects, 0) << "objects still referenced";
    EXPECT_EQ(w.extra_releases, 0);
    EXPECT_EQ(w.not_implemented_calls, 0) << "the backend called a method the stand-in does not serve";
    EXPECT_EQ(Registration::not_supported_refs(), 0);
  }

  std::int32_t apartment_ = -1;
};

struct Row {
  const char* what;
  std::function<std::string(Session&)> call;
  std::string expected;
};

TEST_F(UiaComTest, BackendCallsAgainstTheStandIn) {
  using PA = PatternAction;
  using PR = PatternRead;
  const Row rows[] = {
      // Element from point and from a window handle, with the cache request.
      {"point on the slider", [](Session& s) { return show(s.read(s.at(400, 510), prop::kName, true)); }, "text:Seek"},
      {"point on the video", [](Session& s) { return show(s.read(s.at(10, 10), prop::kControlType, true)); },
       "int:50033"},
      {"point outside every window", [](Session& s) { return show(s, s.at(1000, 900)); }, "Desktop"},
      {"window handle",
       [](Session& s) {
         return show(s.read(s.b.element_from_handle(*s.client, kWindowHandle, *s.request), prop::kClassName, true));
       },
       "text:PlayerWindow"},
      {"handle no element has",
       [](Session& s) { return show(s, s.b.element_from_handle(*s.client, 0x999, *s.request)); }, "none"},

      // Cached reads answer only what the request asked for, as of retrieval.
      {"cached read not in the request", [](Session& s) { return show(s.read(s.get(kSeek), prop::kValueValue, true)); },
       "fail"},
      {"cached rectangle", [](Session& s) { return show(s.read(s.get(kSeek), prop::kBoundingRectangle, true)); },
       "rect:0,500,800,520"},
      {"cached keeps, current follows",
       [](Session& s) {
         auto n = s.get(kSeek);
         s.w.elements[kSeek].props[prop::kName] = std::string("Seek bar");
         return words({show(s.read(n, prop::kName, true)), show(s.read(n, prop::kName, false))});
       },
       "text:Seek text:Seek bar"},
      {"refreshed cache",
       [](Session& s) {
         auto n = s.get(kSeek);
         s.w.elements[kSeek].props[prop::kName] = std::string("Seek bar");
         return show(s.read(s.b.build_updated_cache(*n, *s.request), prop::kName, true));
       },
       "text:Seek bar"},
      {"cached read of an element walked without a request",
       [](Session& s) { return show(s.read(s.walk(kWindow, WalkStep::first_child, false), prop::kName, true)); },
       "fail"},
      {"cached not-supported value", [](Session& s) { return show(s.read(s.get(kTime), prop::kAriaRole, true)); },
       "empty"},
      {"cached reads together, one of them not in the request",
       [](Session& s) {
         const int ids[] = {prop::kName, prop::kValueValue, prop::kBoundingRectangle};
         std::string out;
         for (const auto& v : s.b.read_cached_properties(*s.get(kSeek), ids)) out += (out.empty() ? "" : " ") + show(v);
         return out;
       },
       "text:Seek fail rect:0,500,800,520"},

      // Current reads of each kind, and of properties an element lacks.
      {"current bool", [](Session& s) { return show(s.read(s.get(kSeek), prop::kIsOffscreen, false)); }, "bool:false"},
      {"keyboard focusable",
       [](Session& s) {
         return words({show(s.read(s.get(kSeek), prop::kIsKeyboardFocusable, false)),
                       show(s.read(s.get(kVideo), prop::kIsKeyboardFocusable, false))});
       },
       "bool:true bool:false"},
      {"current number", [](Session& s) { return show(s.read(s.get(kSeek), prop::kProcessId, false)); }, "int:77"},
      {"current rectangle", [](Session& s) { return show(s.read(s.get(kPlay), prop::kBoundingRectangle, false)); },
       "rect:0,520,40,560"},
      {"current VT_EMPTY", [](Session& s) { return show(s.read(s.get(kSeek), prop::kHelpText, false)); }, "empty"},
      {"current not-supported value", [](Session& s) { return show(s.read(s.get(kTime), prop::kAriaRole, false)); },
       "empty"},
      {"current runtime id as a property",
       [](Session& s) { return show(s.read(s.get(kSeek), prop::kRuntimeId, false)); }, "ids:42,3"},

      // Runtime ids.
      {"runtime id", [](Session& s) { return show(s.b.runtime_id(*s.get(kSeek))); }, "ids:42,3"},

      // Walks over the raw view, with and without the request.
      {"parent", [](Session& s) { return show(s, s.walk(kSeek, WalkStep::parent)); }, "Player"},
      {"first child", [](Session& s) { return show(s, s.walk(kWindow, WalkStep::first_child)); }, "Video"},
      {"next sibling", [](Session& s) { return show(s, s.walk(kVideo, WalkStep::next_sibling, false)); }, "Seek"},
      {"next sibling of the last child", [](Session& s) { return show(s, s.walk(kLayout, WalkStep::next_sibling)); },
       "none"},
      {"parent of the desktop", [](Session& s) { return show(s, s.walk(kDesktop, WalkStep::parent)); }, "none"},
      {"raw view enters a group outside the control view",
       [](Session& s) { return show(s, s.walk(kLayout, WalkStep::first_child)); }, "Volume"},
      {"walker over a condition",
       [](Session& s) {
         auto walker = s.b.create_walker(*s.client, UiaCondition::truth());
         return show(s, s.b.walk(*walker, *s.get(kVideo), WalkStep::next_sibling, s.request.get()));
       },
       "Seek"},
      {"walk past a gone sibling",
       [](Session& s) {
         auto video = s.get(kVideo);
         s.kill(kSeek);
         return show(s, s.walk(*video, WalkStep::next_sibling));
       },
       "Play"},

      // FindAll and FindFirst with conditions.
      // The cache request searches the control view, as on Windows: the
      // layout group outside it is left out and its child stands in its place.
      {"subtree, true condition", [](Session& s) { return show(s, s.find_all(kWindow, UiaCondition::truth())); },
       "[Player,Video,Seek,Play,Speed,1080p,Time,Volume]"},
      {"children only",
       [](Session& s) { return show(s, s.find_all(kWindow, UiaCondition::truth(), TreeScope::children)); },
       "[Video,Seek,Play,Speed,1080p,Time,Volume]"},
      {"number equals", [](Session& s) { return show(s, s.find_all(kWindow, of_type(50000))); }, "[Play,Volume]"},
      {"text, ignore case and substring",
       [](Session& s) {
         return show(s, s.find_all(kWindow, named("SEE", kConditionIgnoreCase | kConditionSubstring)));
       },
       "[Seek]"},
      {"text differs in case only", [](Session& s) { return show(s, s.find_all(kWindow, named("seek"))); }, "[]"},
      {"bool equals",
       [](Session& s) { return show(s, s.find_all(kWindow, UiaCondition::property(prop::kIsControlElement, false))); },
       "[]"},
      {"and, not",
       [](Session& s) {
         return show(s, s.find_all(kWindow, all_of({of_type(50000), negate(named("Play"))})));
       },
       "[Volume]"},
      {"or",
       [](Session& s) {
         return show(s, s.find_all(kWindow, any_of({named("Seek"), named("Time")})));
       },
       "[Seek,Time]"},
      {"empty and is true", [](Session& s) { return show(s, s.find_all(kLayout, all_of({}), TreeScope::children)); },
       "[Volume]"},
      {"empty or is false", [](Session& s) { return show(s, s.find_all(kWindow, any_of({}))); }, "[]"},
      {"case flag on a number: the condition cannot be made",
       [](Session& s) {
         return show(s, s.find_all(kWindow, UiaCondition::property(prop::kControlType, 50000, kConditionIgnoreCase)));
       },
       "fail"},
      {"find first", [](Session& s) { return show(s, s.find_first(kWindow, of_type(50000))); }, "Play"},
      {"find first, nothing matches", [](Session& s) { return show(s, s.find_first(kWindow, named("Nothing"))); },
       "none"},
      {"found elements carry the request's cache",
       [](Session& s) { return show(s.read(s.find_first(kWindow, named("Time")), prop::kClassName, true)); },
       "text:Ctrl"},

      // The patterns seeking reads and uses.
      {"offers a pattern",
       [](Session& s) {
         return std::to_string(s.b.has_pattern(*s.get(kSeek), PatternId::range_value)) +
                std::to_string(s.b.has_pattern(*s.get(kPlay), PatternId::range_value));
       },
       "10"},
      {"range value", [](Session& s) { return show(s.b.read_pattern(*s.get(kSeek), PR::range_value)); }, "num:30"},
      {"range minimum", [](Session& s) { return show(s.b.read_pattern(*s.get(kSeek), PR::range_minimum)); }, "num:0"},
      {"range maximum", [](Session& s) { return show(s.b.read_pattern(*s.get(kSeek), PR::range_maximum)); }, "num:100"},
      {"value text", [](Session& s) { return show(s.b.read_pattern(*s.get(kTime), PR::value_text)); }, "text:0:30"},
      {"legacy value", [](Session& s) { return show(s.b.read_pattern(*s.get(kSeek), PR::legacy_value)); }, "text:30"},
      {"toggle state", [](Session& s) { return show(s.b.read_pattern(*s.get(kPlay), PR::toggle_state)); }, "int:0"},
      {"expand state", [](Session& s) { return show(s.b.read_pattern(*s.get(kSpeed), PR::expand_collapse_state)); },
       "int:0"},
      {"selected", [](Session& s) { return show(s.b.read_pattern(*s.get(kQuality), PR::is_selected)); }, "bool:false"},
      {"read of a pattern not offered",
       [](Session& s) { return show(s.b.read_pattern(*s.get(kPlay), PR::range_value)); }, "fail"},
      {"range set", [](Session& s) { return s.act(kSeek, PA::range_set_value, 12.5); },
       "true Seek:range_set_value 12.5"},
      {"value set", [](Session& s) { return s.act(kTime, PA::value_set_value, std::string("1:00")); },
       "true Time:value_set_value 1:00"},
      {"legacy set", [](Session& s) { return s.act(kSeek, PA::legacy_set_value, std::string("40")); },
       "true Seek:legacy_set_value 40"},
      {"legacy default action", [](Session& s) { return s.act(kSeek, PA::legacy_default_action); },
       "true Seek:legacy_default_action"},
      {"toggle, then its state",
       [](Session& s) {
         return words({s.act(kPlay, PA::toggle), show(s.b.read_pattern(*s.get(kPlay), PR::toggle_state))});
       },
       "true Play:toggle int:1"},
      {"expand", [](Session& s) { return s.act(kSpeed, PA::expand); }, "true Speed:expand"},
      {"collapse", [](Session& s) { return s.act(kSpeed, PA::collapse); }, "true Speed:collapse"},
      {"select", [](Session& s) { return s.act(kQuality, PA::select); }, "true 1080p:select"},
      {"focus", [](Session& s) { return s.act(kSeek, PA::set_focus); }, "true Seek:set_focus"},
      {"action of a pattern not offered", [](Session& s) { return s.act(kSeek, PA::toggle); }, "false"},
      {"range set with a text", [](Session& s) { return s.act(kSeek, PA::range_set_value, std::string("12")); },
       "false"},
      {"clickable point",
       [](Session& s) {
         const auto p = s.b.clickable_point(*s.get(kSeek));
         return p ? std::to_string(int(p->x)) + "," + std::to_string(int(p->y)) : "none";
       },
       "400,510"},
      {"no clickable point", [](Session& s) { return s.b.clickable_point(*s.get(kPlay)) ? "point" : "none"; }, "none"},

      // A gone element: every call into its program fails, its cache still answers.
      {"gone: current read",
       [](Session& s) {
         auto n = s.get(kSeek);
         s.kill(kSeek);
         return words({show(s.read(n, prop::kName, false)), show(s.read(n, prop::kName, true))});
       },
       "fail text:Seek"},
      {"gone: runtime id, rectangle, refresh",
       [](Session& s) {
         auto n = s.get(kSeek);
         s.kill(kSeek);
         return words({show(s.b.runtime_id(*n)), show(s.read(n, prop::kBoundingRectangle, false)),
                       show(s, s.b.build_updated_cache(*n, *s.request))});
       },
       "fail fail none"},
      {"gone: walk and find",
       [](Session& s) {
         auto window = s.get(kWindow);
         s.kill(kWindow);
         return words(
             {show(s, s.walk(*window, WalkStep::first_child)), show(s, s.find_all(*window, TreeScope::subtree))});
       },
       "none fail"},
      {"gone: patterns",
       [](Session& s) {
         auto n = s.get(kSeek);
         s.kill(kSeek);
         return words(
             {std::to_string(s.b.has_pattern(*n, PatternId::range_value)), show(s.b.read_pattern(*n, PR::range_value)),
              std::to_string(s.b.act(*n, PA::range_set_value, 1.0)), s.b.clickable_point(*n) ? "point" : "none"});
       },
       "0 fail 0 none"},

      // A hung program: every call into it fails within the client's time-out.
      {"hung: every call fails in time",
       [](Session& s) {
         auto window = s.get(kWindow);
         auto n = s.get(kSeek);
         s.hang(kWindow);
         s.hang(kSeek);
         return words({show(s, s.at(400, 510)), show(s.read(n, prop::kName, false)),
                       show(s, s.find_all(*window, TreeScope::subtree)),
                       std::to_string(s.b.act(*n, PA::range_set_value, 1.0)), s.waited()});
       },
       "none fail fail 0 bounded"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    World w = player_world();
    {
      Registration reg(w);
      ASSERT_TRUE(reg.ok());
      Session s(w);
      ASSERT_TRUE(s.client && s.request);
      EXPECT_EQ(row.call(s), row.expected);
    }
    expect_all_released(w);
  }
}

TEST_F(UiaComTest, ClientIsTheNewerClassWithTimeoutsBelowTheStallLimit) {
  struct Case {
    bool has_automation8;
    const char* created;
    bool timeouts_set;
  };
  for (const Case c : {Case{true, "CUIAutomation8", true}, Case{false, "CUIAutomation", false}}) {
    SCOPED_TRACE(c.created);
    World w = player_world();
    w.has_automation8 = c.has_automation8;
    {
      Registration reg(w);
      ASSERT_TRUE(reg.ok());
      Session s(w);
      ASSERT_TRUE(s.client);
      EXPECT_EQ(w.created, c.created);
      EXPECT_EQ(show(s, s.at(400, 510)), "Seek");  // the older class serves as well
    }
    EXPECT_EQ(w.connection_timeout_ms.has_value(), c.timeouts_set);
    EXPECT_EQ(w.transaction_timeout_ms.has_value(), c.timeouts_set);
    if (c.timeouts_set) {
      EXPECT_GT(*w.connection_timeout_ms, 0u);
      EXPECT_LT(*w.connection_timeout_ms, kStallLimitMs);
      EXPECT_GT(*w.transaction_timeout_ms, 0u);
      EXPECT_LT(*w.transaction_timeout_ms, kStallLimitMs);
    }
    expect_all_released(w);
  }
}

}  // namespace
}  // namespace kv::test
