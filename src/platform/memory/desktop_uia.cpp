// The UI Automation backend: clients, cache requests, walkers, searches,
// property and pattern reads, and pattern actions (logged in the input log).
#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "platform/memory/desktop_internal.h"

namespace kv::platform {

using namespace mem;

PropValue MemoryDesktop::Impl::current(int i, int id) const {
  if (id == prop::kBoundingRectangle && nodes[i].reveal && nodes[i].reveal->rect &&
      (nodes[i].reveal->slides ? woken(*nodes[i].reveal) : shown(i)))
    return *nodes[i].reveal->rect;
  if (id == prop::kBoundingRectangle && nodes[i].drift) {
    const auto it = nodes[i].props.find(id);
    if (it == nodes[i].props.end() || !std::holds_alternative<RectL>(it->second)) return PropValue{};
    RectL r = std::get<RectL>(it->second);
    const auto by = static_cast<std::int32_t>(
        std::lround(nodes[i].drift->px_per_ms * ticks_since(clock().tick_ms(), nodes[i].drift->since)));
    r.top += by;
    r.bottom += by;
    return r;
  }
  if (id == prop::kIsOffscreen && !shown(i)) return true;
  const auto& props = nodes[i].props;
  auto it = props.find(id);
  return it == props.end() ? PropValue{} : it->second;
}

Ref<UiaNode> MemoryDesktop::Impl::make(int i, const UiaCacheRequest* request) {
  auto* e = new MemElement;
  e->index = i;
  if (request) {
    for (int id : static_cast<const MemRequestObj*>(request)->ids) e->cache[id] = current(i, id);
  }
  return Ref<UiaNode>(e);
}

bool MemoryDesktop::Impl::matches(int i, const UiaCondition& c) const {
  using Kind = UiaCondition::Kind;
  switch (c.kind) {
    case Kind::always:
      return true;
    case Kind::all_of:
      return std::all_of(c.operands.begin(), c.operands.end(), [&](const auto& o) { return matches(i, o); });
    case Kind::any_of:
      return std::any_of(c.operands.begin(), c.operands.end(), [&](const auto& o) { return matches(i, o); });
    case Kind::negate:
      return !c.operands.empty() && !matches(i, c.operands.front());
    case Kind::property:
      break;
  }
  const PropValue have = current(i, c.property_id);
  const auto* want = std::get_if<std::string>(&c.value);
  const auto* got = std::get_if<std::string>(&have);
  if (!want || !got) return have == c.value;
  std::string a = *got, b = *want;
  if (c.flags & kConditionIgnoreCase) {
    a = text::unicode_lower(a);
    b = text::unicode_lower(b);
  }
  return (c.flags & kConditionSubstring) ? a.find(b) != std::string::npos : a == b;
}

// The walk keeps its own stack: a loaded desktop may be hundreds of thousands
// of levels deep.
void MemoryDesktop::Impl::collect(int i, TreeScope scope, std::vector<int>& out) {
  if (scope == TreeScope::element || scope == TreeScope::subtree) out.push_back(i);
  if (scope == TreeScope::children) {
    for (int c : nodes[i].children) {
      if (!out_of_tree(c)) out.push_back(c);
    }
    return;
  }
  if (scope != TreeScope::descendants && scope != TreeScope::subtree) return;
  std::vector<int> stack;
  const auto push_children = [&](int at) {
    const std::vector<int>& children = nodes[at].children;
    for (auto c = children.rbegin(); c != children.rend(); ++c) {
      if (!out_of_tree(*c)) stack.push_back(*c);
    }
  };
  push_children(i);
  while (!stack.empty()) {
    const int at = stack.back();
    stack.pop_back();
    out.push_back(at);
    push_children(at);
  }
}

std::int32_t MemoryDesktop::init_thread() {
  std::lock_guard g(impl_->lock);
  impl_->count("init_thread");
  return impl_->init_hresult;
}

Result<Ref<UiaClient>> MemoryDesktop::create_client() {
  std::lock_guard g(impl_->lock);
  impl_->count("create_client");
  if (impl_->create_client_error) return Error{*impl_->create_client_error};
  return Ref<UiaClient>(new MemClientObj);
}

Ref<UiaCacheRequest> MemoryDesktop::create_cache_request(UiaClient&) {
  std::lock_guard g(impl_->lock);
  impl_->count("create_cache_request");
  if (impl_->cache_request_fails) return {};
  return Ref<UiaCacheRequest>(new MemRequestObj);
}

bool MemoryDesktop::add_cache_property(UiaCacheRequest& request, int property_id) {
  std::lock_guard g(impl_->lock);
  impl_->count("add_cache_property");
  if (impl_->bad_properties.count(property_id)) return false;
  static_cast<MemRequestObj&>(request).ids.push_back(property_id);
  return true;
}

bool MemoryDesktop::set_cache_scope(UiaCacheRequest&, TreeScope scope) {
  std::lock_guard g(impl_->lock);
  impl_->count("set_cache_scope");
  return scope == TreeScope::element;
}

Ref<UiaWalker> MemoryDesktop::raw_view_walker(UiaClient&) {
  std::lock_guard g(impl_->lock);
  impl_->count("raw_view_walker");
  if (impl_->walker_fails) return {};
  return Ref<UiaWalker>(new MemWalkerObj);
}

Ref<UiaWalker> MemoryDesktop::create_walker(UiaClient&, const UiaCondition& condition) {
  std::lock_guard g(impl_->lock);
  impl_->count("create_walker");
  if (impl_->walker_fails || impl_->conditions_fail) return {};
  auto* w = new MemWalkerObj;
  w->condition = condition;
  return Ref<UiaWalker>(w);
}

bool MemoryDesktop::can_create_condition(UiaClient&, const UiaCondition&) {
  std::lock_guard g(impl_->lock);
  impl_->count("create_condition");
  return !impl_->conditions_fail;
}

Ref<UiaNode> MemoryDesktop::element_from_point(UiaClient&, std::int32_t x, std::int32_t y, UiaCacheRequest& request) {
  // Asked without the lock: whoever answers may read the desktop meanwhile.
  std::function<std::optional<std::string>(Point32)> ask;
  {
    std::lock_guard g(impl_->lock);
    ask = impl_->hit_answers;
  }
  const std::optional<std::string> answered = ask ? ask({x, y}) : std::nullopt;
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count("element_from_point");
  if (m.efp_fails || m.root < 0) return {};
  const int at = answered ? m.index_of_rid(*answered) : m.node_at({x, y});
  if (!m.alive(at)) return {};
  return m.make(at, &request);
}

Ref<UiaNode> MemoryDesktop::element_from_handle(UiaClient&, WindowHandle hwnd, UiaCacheRequest& request) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count("element_from_handle");
  for (std::size_t i = 0; i < m.nodes.size(); ++i) {
    if (hwnd != 0 && m.nodes[i].hwnd == hwnd && m.alive(static_cast<int>(i))) {
      return m.make(static_cast<int>(i), &request);
    }
  }
  return {};
}

Ref<UiaNode> MemoryDesktop::walk(UiaWalker& walker, const UiaNode& node, WalkStep step, UiaCacheRequest* request) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count(step == WalkStep::parent        ? "walk_parent"
          : step == WalkStep::first_child ? "walk_first_child"
                                          : "walk_next_sibling");
  const int i = m.index_of(node);
  if (!m.alive(i) || m.nodes[i].walk_fails) return {};
  const UiaCondition& cond = static_cast<MemWalkerObj&>(walker).condition;
  auto usable = [&](int c) { return !m.out_of_tree(c) && m.matches(c, cond); };
  int found = -1;
  if (step == WalkStep::parent) {
    for (int p = m.nodes[i].parent; p >= 0 && found < 0; p = m.nodes[p].parent) {
      if (usable(p)) found = p;
    }
  } else if (step == WalkStep::first_child) {
    for (int c : m.nodes[i].children) {
      if (usable(c)) {
        found = c;
        break;
      }
    }
  } else if (const int p = m.nodes[i].parent; p >= 0) {
    const auto& sibs = m.nodes[p].children;
    auto it = std::find(sibs.begin(), sibs.end(), i);
    for (++it; it < sibs.end() && found < 0; ++it) {
      if (usable(*it)) found = *it;
    }
  }
  if (found < 0) return {};
  return m.make(found, request);
}

std::optional<std::vector<Ref<UiaNode>>> MemoryDesktop::find_all(UiaClient&, const UiaNode& node, TreeScope scope,
                                                                 const UiaCondition& condition,
                                                                 UiaCacheRequest& request) {
  std::uint32_t delay = 0;
  std::optional<std::vector<Ref<UiaNode>>> out;
  {
    std::lock_guard g(impl_->lock);
    Impl& m = *impl_;
    m.count("find_all");
    const int i = m.index_of(node);
    delay = m.nodes[i].find_all_ms;
    if (m.alive(i) && !m.nodes[i].find_all_fails && !m.conditions_fail) {
      std::vector<int> candidates;
      if (!m.nodes[i].find_all_empty) m.collect(i, scope, candidates);
      out.emplace();
      for (int c : candidates) {
        if (m.matches(c, condition)) out->push_back(m.make(c, &request));
      }
    }
  }
  // The call's duration passes on the installed clock (a manual one in tests).
  if (delay) clock().sleep_ms(delay);
  return out;
}

Ref<UiaNode> MemoryDesktop::find_first(UiaClient&, const UiaNode& node, TreeScope scope, const UiaCondition& condition,
                                       UiaCacheRequest& request) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count("find_first");
  const int i = m.index_of(node);
  if (!m.alive(i) || m.nodes[i].find_first_fails || m.conditions_fail) return {};
  std::vector<int> candidates;
  m.collect(i, scope, candidates);
  for (int c : candidates) {
    if (m.matches(c, condition)) return m.make(c, &request);
  }
  return {};
}

Ref<UiaNode> MemoryDesktop::build_updated_cache(const UiaNode& node, UiaCacheRequest& request) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count("build_updated_cache");
  const int i = m.index_of(node);
  if (!m.alive(i) || m.nodes[i].refresh_fails) return {};
  return m.make(i, &request);
}

namespace {
// Only what the request the element came with fetched is cached.
std::optional<PropValue> cached_value(const MemNode& n, const UiaNode& node, int property_id) {
  const auto& cache = static_cast<const MemElement&>(node).cache;
  auto it = cache.find(property_id);
  if (n.cached_fails.hits(property_id) || it == cache.end()) return std::nullopt;
  return property_id == prop::kRuntimeId ? PropValue(n.runtime_id) : it->second;
}
}  // namespace

std::optional<PropValue> MemoryDesktop::read_property(const UiaNode& node, int property_id, bool cached) {
  std::uint32_t delay = 0;
  std::optional<PropValue> out;
  {
    std::lock_guard g(impl_->lock);
    Impl& m = *impl_;
    m.count(cached ? "read_cached" : "read_current");
    const int i = m.index_of(node);
    const MemNode& n = m.nodes[i];
    delay = n.read_ms;
    if (!m.alive(i)) {
      // gone: the read fails
    } else if (cached) {
      out = cached_value(n, node, property_id);
    } else if (!n.current_fails.hits(property_id)) {
      out = property_id == prop::kRuntimeId ? PropValue(n.runtime_id) : m.current(i, property_id);
    }
  }
  if (delay) clock().sleep_ms(delay);
  return out;
}

std::vector<std::optional<PropValue>> MemoryDesktop::read_cached_properties(const UiaNode& node,
                                                                            std::span<const int> property_ids) {
  std::uint32_t delay = 0;
  std::vector<std::optional<PropValue>> out(property_ids.size());
  {
    std::lock_guard g(impl_->lock);
    Impl& m = *impl_;
    m.count("read_cached");
    const int i = m.index_of(node);
    delay = m.nodes[i].read_ms;
    if (m.alive(i)) {
      for (std::size_t k = 0; k < property_ids.size(); ++k) out[k] = cached_value(m.nodes[i], node, property_ids[k]);
    }
  }
  if (delay) clock().sleep_ms(delay);
  return out;
}

std::optional<std::vector<std::int32_t>> MemoryDesktop::runtime_id(const UiaNode& node) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count("runtime_id");
  const int i = m.index_of(node);
  if (!m.alive(i)) return std::nullopt;
  return m.nodes[i].runtime_id;
}

namespace {
const char* pattern_key(PatternId p) {
  switch (p) {
    case PatternId::value:
      return "Value";
    case PatternId::range_value:
      return "RangeValue";
    case PatternId::expand_collapse:
      return "ExpandCollapse";
    case PatternId::selection_item:
      return "SelectionItem";
    case PatternId::toggle:
      return "Toggle";
    case PatternId::legacy_iaccessible:
      return "LegacyIAccessible";
  }
  return "";
}
}  // namespace

bool MemoryDesktop::has_pattern(const UiaNode& node, PatternId pattern) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count("get_pattern");
  const int i = m.index_of(node);
  return m.alive(i) && m.nodes[i].patterns.contains(pattern_key(pattern));
}

std::optional<PropValue> MemoryDesktop::read_pattern(const UiaNode& node, PatternRead what) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count("read_pattern");
  const int i = m.index_of(node);
  if (!m.alive(i)) return std::nullopt;
  struct PatternField {
    const char* pattern;
    const char* key;
  };
  static const PatternField kFields[] = {{"RangeValue", "value"},        {"RangeValue", "min"},
                                         {"RangeValue", "max"},          {"Value", "value"},
                                         {"LegacyIAccessible", "value"}, {"Toggle", "state"},
                                         {"ExpandCollapse", "state"},    {"SelectionItem", "selected"}};
  const PatternField& s = kFields[static_cast<int>(what)];
  const Json& p = member(m.nodes[i].patterns, s.pattern);
  if (!p.is_object() || json_is_true(p, "fails") || !p.contains(s.key)) return std::nullopt;
  const Json& v = p[s.key];
  if (what <= PatternRead::range_maximum) {
    if (!v.is_number()) return std::nullopt;
    return v.get<double>();
  }
  return json_prop(v);
}

bool MemoryDesktop::act(const UiaNode& node, PatternAction action, const PropValue& argument) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count("pattern_action");
  const int i = m.index_of(node);
  static const char* const kNames[] = {
      "range_set_value", "value_set_value", "legacy_set_value", "legacy_default_action", "toggle", "expand",
      "collapse",        "select",          "set_focus"};
  std::string line = std::string("uia ") + kNames[static_cast<int>(action)] + " rid=" + m.nodes[i].key;
  if (const auto* d = std::get_if<double>(&argument)) line += " arg=" + number_text(*d);
  if (const auto* t = std::get_if<std::string>(&argument)) line += " arg=\"" + *t + "\"";
  if (!m.alive(i)) {
    m.log.push_back(line + " failed");
    return false;
  }
  MemNode& n = m.nodes[i];
  const Json patterns_before = n.patterns;
  bool ok = true;
  auto with = [&](const char* pattern, const auto& change) {
    if (!n.patterns.contains(pattern)) return false;
    Json& p = n.patterns[pattern];
    if (json_is_true(p, "fails") || json_is_true(p, "write_fails")) return false;
    if (!json_is_true(p, "stuck")) change(p);
    return true;
  };
  switch (action) {
    case PatternAction::range_set_value:
      ok = std::holds_alternative<double>(argument) &&
           with("RangeValue", [&](Json& p) { p["value"] = std::get<double>(argument); });
      break;
    case PatternAction::value_set_value:
      ok = std::holds_alternative<std::string>(argument) && with("Value", [&](Json& p) {
             p["value"] = std::get<std::string>(argument);
             n.props[prop::kValueValue] = std::get<std::string>(argument);
           });
      break;
    case PatternAction::legacy_set_value:
      ok = std::holds_alternative<std::string>(argument) &&
           with("LegacyIAccessible", [&](Json& p) { p["value"] = std::get<std::string>(argument); });
      break;
    case PatternAction::legacy_default_action:
      ok = with("LegacyIAccessible", [](Json&) {});
      break;
    case PatternAction::toggle:
      ok = with("Toggle", [](Json& p) { p["state"] = int_at(p, "state") == 1 ? 0 : 1; });
      break;
    case PatternAction::expand:
      ok = with("ExpandCollapse", [](Json& p) { p["state"] = 1; });
      break;
    case PatternAction::collapse:
      ok = with("ExpandCollapse", [](Json& p) { p["state"] = 0; });
      break;
    case PatternAction::select:
      ok = with("SelectionItem", [](Json& p) { p["selected"] = true; });
      break;
    case PatternAction::set_focus: {
      // As the system does, an element that cannot take the keyboard focus refuses it.
      const auto* focusable = std::get_if<bool>(&n.props[prop::kIsKeyboardFocusable]);
      ok = !n.focus_fails && (!focusable || *focusable);
      if (ok) m.focused = i;
      break;
    }
  }
  if (ok && action == PatternAction::range_set_value) m.media_written(i);
  // A button's action reaches the player when it did something: a default
  // action, or a state that changed.
  if (ok && (action == PatternAction::legacy_default_action || n.patterns != patterns_before)) m.media_acted(i);
  m.log.push_back(ok ? line : line + " failed");
  return ok;
}

std::optional<PointD> MemoryDesktop::clickable_point(const UiaNode& node) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  m.count("clickable_point");
  const int i = m.index_of(node);
  if (!m.alive(i)) return std::nullopt;
  return m.nodes[i].clickable;
}

}  // namespace kv::platform
