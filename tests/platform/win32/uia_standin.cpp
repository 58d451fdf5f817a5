// The stand-in's COM objects, written against the interfaces' binary layout
// (the C form of the declarations): each vtable starts with every slot
// refusing, and only the methods the backend calls are filled in by name.
// This file alone sees the C form; the rest of the binary uses the C++ one.
#define CINTERFACE
#include <windows.h>

#include <ole2.h>
#include <oleauto.h>

#include <initguid.h>
#include <uiautomationclient.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/win32/handles.h"
#include "platform/win32/uia_standin.h"

namespace kv::test::uia_standin {
namespace {

using platform::PatternId;
using platform::PropValue;
using platform::RectL;

constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);  // UIA_E_ELEMENTNOTAVAILABLE
constexpr HRESULT kTimedOut = static_cast<HRESULT>(0x80131505);             // UIA_E_TIMEOUT
// The system's bounds for a client that sets none.
constexpr std::uint32_t kDefaultConnectionMs = 2000;
constexpr std::uint32_t kDefaultTransactionMs = 20000;
// PropertyConditionFlags_MatchSubstring (Windows 10 1809), newer than the header.
constexpr int kMatchSubstring = 2;

World* g_world = nullptr;

HRESULT STDMETHODCALLTYPE not_implemented() {
  if (g_world) ++g_world->not_implemented_calls;
  return E_NOTIMPL;
}

// A vtable is an array of function pointers: start with every slot refusing.
template <class Vtbl>
Vtbl refusing() {
  void* slots[sizeof(Vtbl) / sizeof(void*)];
  for (void*& s : slots) s = reinterpret_cast<void*>(&not_implemented);
  Vtbl v;
  std::memcpy(&v, slots, sizeof v);
  return v;
}

// Every object starts with its interface (the vtable pointer), so that the
// interface pointer is the object's address.
template <class I>
struct Object {
  using Iface = I;
  I iface{};
  World* world = nullptr;
  LONG refs = 1;
  void drop() {}  // releases what the object holds, at its last Release
};

template <class T>
T* from(void* iface) {
  return reinterpret_cast<T*>(iface);
}

template <class T>
void let_go(T* t) {
  if (t) t->iface.lpVtbl->Release(&t->iface);
}
template <class T>
T* hold(T* t) {
  if (t) t->iface.lpVtbl->AddRef(&t->iface);
  return t;
}

template <class T, class I>
HRESULT STDMETHODCALLTYPE query(I* self, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !from<T>(self)->answers(iid)) return E_NOINTERFACE;
  ++from<T>(self)->refs;
  *out = self;
  return S_OK;
}
template <class T, class I>
ULONG STDMETHODCALLTYPE add_ref(I* self) {
  return static_cast<ULONG>(++from<T>(self)->refs);
}
template <class T, class I>
ULONG STDMETHODCALLTYPE release(I* self) {
  T* t = from<T>(self);
  if (t->refs == 0) {
    ++t->world->extra_releases;
    return 0;
  }
  if (--t->refs == 0) {
    t->drop();
    --t->world->live_objects;
  }
  return static_cast<ULONG>(t->refs);
}

// A vtable of T's interface with IUnknown filled in and the rest refusing.
template <class T, class Vtbl>
Vtbl vtable_of() {
  using I = typename T::Iface;
  Vtbl v = refusing<Vtbl>();
  v.QueryInterface = &query<T, I>;
  v.AddRef = &add_ref<T, I>;
  v.Release = &release<T, I>;
  return v;
}

// Objects live as long as the world, so that a stray call after the last
// Release is counted instead of touching freed memory.
template <class T>
T* make(World& w) {
  auto p = std::make_shared<T>();
  p->iface.lpVtbl = const_cast<std::remove_pointer_t<decltype(p->iface.lpVtbl)>*>(T::vtable());
  p->world = &w;
  w.storage.push_back(p);
  ++w.live_objects;
  return p.get();
}

// ---- the tree ----

bool alive(const World& w, int i) {
  for (; i >= 0; i = w.elements[i].parent) {
    if (w.elements[i].dead) return false;
  }
  return true;
}

std::vector<int> raw_children(const World& w, int i) {
  std::vector<int> out;
  for (int j = 0; j < static_cast<int>(w.elements.size()); ++j) {
    if (w.elements[j].parent == i && alive(w, j)) out.push_back(j);
  }
  return out;
}

struct Cached {
  PropValue value;
  bool not_supported = false;
};

Cached current(const World& w, int i, int property) {
  if (property == UIA_RuntimeIdPropertyId) return {std::vector<std::int32_t>{42, i}};
  const Element& e = w.elements[i];
  if (e.not_supported.count(property)) return {{}, true};
  const auto it = e.props.find(property);
  return {it == e.props.end() ? PropValue{} : it->second};
}

std::string name_of(const World& w, int i) {
  const Cached name = current(w, i, UIA_NamePropertyId);
  const auto* s = std::get_if<std::string>(&name.value);
  return s ? *s : "#" + std::to_string(i);
}

// A call into an element's program: refused for a gone element, and for a hung
// one it waits as long as the client allows and then fails.
HRESULT reach(World& w, int i, bool connection = false) {
  if (!alive(w, i)) return kElementNotAvailable;
  if (!w.elements[i].hung) return S_OK;
  const std::uint32_t wait = connection ? w.connection_timeout_ms.value_or(kDefaultConnectionMs)
                                        : w.transaction_timeout_ms.value_or(kDefaultTransactionMs);
  w.longest_wait_ms = std::max(w.longest_wait_ms, wait);
  return kTimedOut;
}

// ---- values ----

struct NotSupportedToken : Object<IUnknown> {
  static bool answers(REFIID) { return false; }
  static const IUnknownVtbl* vtable() {
    static const IUnknownVtbl v = vtable_of<NotSupportedToken, IUnknownVtbl>();
    return &v;
  }
};

NotSupportedToken& token() {
  static World own;  // counts the token's stray releases apart from any test's world
  static NotSupportedToken t = [] {
    NotSupportedToken n;
    n.iface.lpVtbl = const_cast<IUnknownVtbl*>(NotSupportedToken::vtable());
    n.world = &own;
    return n;
  }();
  return t;
}

SAFEARRAY* vector_of(VARTYPE vt, const void* data, std::size_t n, std::size_t size) {
  SAFEARRAY* sa = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(n));
  void* dst = nullptr;
  if (sa && SUCCEEDED(SafeArrayAccessData(sa, &dst))) {
    if (n) std::memcpy(dst, data, n * size);
    SafeArrayUnaccessData(sa);
  }
  return sa;
}

void to_variant(const Cached& c, VARIANT* out) {
  VariantInit(out);
  if (c.not_supported) {
    out->vt = VT_UNKNOWN;
    out->punkVal = &hold(&token())->iface;
    return;
  }
  const PropValue& v = c.value;
  if (const auto* b = std::get_if<bool>(&v)) {
    out->vt = VT_BOOL;
    out->boolVal = *b ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (const auto* i = std::get_if<std::int32_t>(&v)) {
    out->vt = VT_I4;
    out->lVal = *i;
  } else if (const auto* d = std::get_if<double>(&v)) {
    out->vt = VT_R8;
    out->dblVal = *d;
  } else if (const auto* s = std::get_if<std::string>(&v)) {
    out->vt = VT_BSTR;
    out->bstrVal = SysAllocString(win32::widen(*s).c_str());
  } else if (const auto* ids = std::get_if<std::vector<std::int32_t>>(&v)) {
    out->vt = VT_ARRAY | VT_I4;
    out->parray = vector_of(VT_I4, ids->data(), ids->size(), sizeof(std::int32_t));
  } else if (const auto* r = std::get_if<RectL>(&v)) {
    const double box[4] = {double(r->left), double(r->top), double(r->right - r->left), double(r->bottom - r->top)};
    out->vt = VT_ARRAY | VT_R8;
    out->parray = vector_of(VT_R8, box, 4, sizeof(double));
  }
}

std::optional<PropValue> from_variant(const VARIANT& v) {
  switch (v.vt) {
    case VT_BOOL:
      return PropValue{v.boolVal != VARIANT_FALSE};
    case VT_I4:
      return PropValue{static_cast<std::int32_t>(v.lVal)};
    case VT_R8:
      return PropValue{v.dblVal};
    case VT_BSTR:
      return PropValue{win32::narrow(v.bstrVal ? std::wstring_view(v.bstrVal, SysStringLen(v.bstrVal)) : L"")};
    default:
      return std::nullopt;
  }
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// ---- objects ----

struct Condition : Object<IUIAutomationCondition> {
  enum Kind { truth, falsity, property, all, any, negate } kind = truth;
  int property_id = 0;
  PropValue value;
  int flags = 0;
  std::vector<Condition*> operands;  // held

  static bool answers(REFIID iid) { return IsEqualIID(iid, IID_IUIAutomationCondition); }
  static const IUIAutomationConditionVtbl* vtable() {
    static const auto v = vtable_of<Condition, IUIAutomationConditionVtbl>();
    return &v;
  }
  void drop() {
    for (Condition* c : operands) let_go(c);
  }

  bool matches(const World& w, int i) const {
    switch (kind) {
      case truth:
        return true;
      case falsity:
        return false;
      case property: {
        const PropValue actual = current(w, i, property_id).value;
        const auto* want = std::get_if<std::string>(&value);
        const auto* have = std::get_if<std::string>(&actual);
        if (!want || !have) return actual == value;
        const std::string a = flags & PropertyConditionFlags_IgnoreCase ? lower(*have) : *have;
        const std::string b = flags & PropertyConditionFlags_IgnoreCase ? lower(*want) : *want;
        return flags & kMatchSubstring ? a.find(b) != std::string::npos : a == b;
      }
      case all:
        return std::all_of(operands.begin(), operands.end(), [&](Condition* c) { return c->matches(w, i); });
      case any:
        return std::any_of(operands.begin(), operands.end(), [&](Condition* c) { return c->matches(w, i); });
      case negate:
        return !operands.front()->matches(w, i);
    }
    return false;
  }
};

// The backend may only hand back objects the stand-in made.
template <class T>
T* own(typename T::Iface* p) {
  return p && p->lpVtbl == T::vtable() ? from<T>(p) : nullptr;
}

// The children of an element in a view (none: the raw view): a child outside
// the view is replaced by its own children in it.
std::vector<int> children_in_view(const World& w, const Condition* view, int i) {
  std::vector<int> out;
  for (int c : raw_children(w, i)) {
    if (!view || view->matches(w, c)) {
      out.push_back(c);
    } else {
      const auto deeper = children_in_view(w, view, c);
      out.insert(out.end(), deeper.begin(), deeper.end());
    }
  }
  return out;
}

struct Request : Object<IUIAutomationCacheRequest> {
  std::vector<int> properties;
  // The view FindAll and FindFirst search, as TreeFilter: the control view
  // unless the request is given another one, as on Windows.
  Condition* view = nullptr;  // held

  static bool answers(REFIID iid) { return IsEqualIID(iid, IID_IUIAutomationCacheRequest); }
  static const IUIAutomationCacheRequestVtbl* vtable() {
    static const auto v = [] {
      auto v = vtable_of<Request, IUIAutomationCacheRequestVtbl>();
      v.AddProperty = [](IUIAutomationCacheRequest* self, PROPERTYID id) -> HRESULT {
        Request* r = from<Request>(self);
        if (r->world->unknown_properties.count(id)) return E_INVALIDARG;
        r->properties.push_back(id);
        return S_OK;
      };
      v.put_TreeScope = [](IUIAutomationCacheRequest*, TreeScope scope) -> HRESULT {
        // Caching of children is not served here; the backend asks for none.
        return scope == TreeScope_Element ? S_OK : E_INVALIDARG;
      };
      v.put_TreeFilter = [](IUIAutomationCacheRequest* self, IUIAutomationCondition* filter) -> HRESULT {
        Request* r = from<Request>(self);
        Condition* view = own<Condition>(filter);
        if (!view) return E_INVALIDARG;
        let_go(std::exchange(r->view, hold(view)));
        return S_OK;
      };
      v.get_TreeFilter = [](IUIAutomationCacheRequest* self, IUIAutomationCondition** out) -> HRESULT {
        *out = &hold(from<Request>(self)->view)->iface;
        return S_OK;
      };
      return v;
    }();
    return &v;
  }
  void drop() { let_go(view); }
  bool in_view(const World& w, int i) const { return view->matches(w, i); }
};

struct Elem : Object<IUIAutomationElement> {
  int node = 0;
  std::map<int, Cached> cache;  // only what the element's cache request asked for

  static bool answers(REFIID iid) { return IsEqualIID(iid, IID_IUIAutomationElement); }
  static const IUIAutomationElementVtbl* vtable();
};

// A new element for `node`, its cache filled from `request` (none: no cache).
IUIAutomationElement* element(World& w, int node, const Request* request) {
  Elem* e = make<Elem>(w);
  e->node = node;
  if (request) {
    for (int id : request->properties) e->cache[id] = current(w, node, id);
  }
  return &e->iface;
}

struct Array : Object<IUIAutomationElementArray> {
  std::vector<IUIAutomationElement*> items;  // held

  static bool answers(REFIID iid) { return IsEqualIID(iid, IID_IUIAutomationElementArray); }
  static const IUIAutomationElementArrayVtbl* vtable() {
    static const auto v = [] {
      auto v = vtable_of<Array, IUIAutomationElementArrayVtbl>();
      v.get_Length = [](IUIAutomationElementArray* self, int* n) -> HRESULT {
        *n = static_cast<int>(from<Array>(self)->items.size());
        return S_OK;
      };
      v.GetElement = [](IUIAutomationElementArray* self, int i, IUIAutomationElement** out) -> HRESULT {
        *out = nullptr;
        Array* a = from<Array>(self);
        if (i < 0 || i >= static_cast<int>(a->items.size())) return E_INVALIDARG;
        *out = &hold(from<Elem>(a->items[i]))->iface;
        return S_OK;
      };
      return v;
    }();
    return &v;
  }
  void drop() {
    for (IUIAutomationElement* e : items) let_go(from<Elem>(e));
  }
};

struct Walker : Object<IUIAutomationTreeWalker> {
  Condition* view = nullptr;  // held; none is the raw view

  static bool answers(REFIID iid) { return IsEqualIID(iid, IID_IUIAutomationTreeWalker); }
  static const IUIAutomationTreeWalkerVtbl* vtable();
  void drop() { let_go(view); }

  bool in_view(int i) const { return !view || view->matches(*world, i); }
  std::vector<int> children(int i) const { return children_in_view(*world, view, i); }
  int parent(int i) const {
    int p = world->elements[i].parent;
    while (p > 0 && !in_view(p)) p = world->elements[p].parent;
    return p;
  }
  int step(int i, platform::WalkStep which) const {
    using platform::WalkStep;
    if (which == WalkStep::parent) return parent(i);
    if (which == WalkStep::first_child) {
      const auto kids = children(i);
      return kids.empty() ? -1 : kids.front();
    }
    if (i == 0) return -1;
    const auto siblings = children(parent(i));
    const auto at = std::find(siblings.begin(), siblings.end(), i);
    return at == siblings.end() || at + 1 == siblings.end() ? -1 : *(at + 1);
  }
};

HRESULT walk(IUIAutomationTreeWalker* self, IUIAutomationElement* from_element, IUIAutomationCacheRequest* request,
             bool with_request, platform::WalkStep which, IUIAutomationElement** out) {
  *out = nullptr;
  Walker* w = from<Walker>(self);
  Elem* e = own<Elem>(from_element);
  Request* r = own<Request>(request);
  if (!e || (with_request && !r)) return E_INVALIDARG;
  if (const HRESULT hr = reach(*w->world, e->node); FAILED(hr)) return hr;
  const int target = w->step(e->node, which);
  if (target >= 0) *out = element(*w->world, target, r);
  return S_OK;
}

const IUIAutomationTreeWalkerVtbl* Walker::vtable() {
  using platform::WalkStep;
  static const auto v = [] {
    auto v = vtable_of<Walker, IUIAutomationTreeWalkerVtbl>();
    v.GetParentElement = [](IUIAutomationTreeWalker* s, IUIAutomationElement* e, IUIAutomationElement** o) {
      return walk(s, e, nullptr, false, WalkStep::parent, o);
    };
    v.GetFirstChildElement = [](IUIAutomationTreeWalker* s, IUIAutomationElement* e, IUIAutomationElement** o) {
      return walk(s, e, nullptr, false, WalkStep::first_child, o);
    };
    v.GetNextSiblingElement = [](IUIAutomationTreeWalker* s, IUIAutomationElement* e, IUIAutomationElement** o) {
      return walk(s, e, nullptr, false, WalkStep::next_sibling, o);
    };
    v.GetParentElementBuildCache = [](IUIAutomationTreeWalker* s, IUIAutomationElement* e, IUIAutomationCacheRequest* r,
                                      IUIAutomationElement** o) { return walk(s, e, r, true, WalkStep::parent, o); };
    v.GetFirstChildElementBuildCache = [](IUIAutomationTreeWalker* s, IUIAutomationElement* e,
                                          IUIAutomationCacheRequest* r, IUIAutomationElement** o) {
      return walk(s, e, r, true, WalkStep::first_child, o);
    };
    v.GetNextSiblingElementBuildCache = [](IUIAutomationTreeWalker* s, IUIAutomationElement* e,
                                           IUIAutomationCacheRequest* r, IUIAutomationElement** o) {
      return walk(s, e, r, true, WalkStep::next_sibling, o);
    };
    return v;
  }();
  return &v;
}

// ---- patterns ----

struct PatternIface {
  const void* lpVtbl;
};

struct Pattern : Object<PatternIface> {
  PatternId id{};
  Elem* element = nullptr;  // held

  bool answers(REFIID iid) const;
  static const void* vtable() { return nullptr; }  // set per pattern below
  void drop() { let_go(element); }

  World& w() const { return *world; }
  int node() const { return element->node; }
  // A pattern action: reaches the element's program, then records itself.
  HRESULT act(const std::string& what, int property = 0, PropValue now = {}) const {
    if (const HRESULT hr = reach(*world, node()); FAILED(hr)) return hr;
    world->actions.push_back(name_of(*world, node()) + ":" + what);
    if (property) world->elements[node()].props[property] = std::move(now);
    return S_OK;
  }
};

// The leading methods of the pattern interfaces, in their documented order;
// the slots after them refuse.
struct PatternUnknown {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(PatternIface*, REFIID, void**);
  ULONG(STDMETHODCALLTYPE* AddRef)(PatternIface*);
  ULONG(STDMETHODCALLTYPE* Release)(PatternIface*);
};
using Spare = void* [16];
struct RangeValueVtbl : PatternUnknown {
  HRESULT(STDMETHODCALLTYPE* SetValue)(PatternIface*, double);
  Spare spare;
};
struct ValueVtbl : PatternUnknown {
  HRESULT(STDMETHODCALLTYPE* SetValue)(PatternIface*, BSTR);
  Spare spare;
};
struct LegacyVtbl : PatternUnknown {
  HRESULT(STDMETHODCALLTYPE* Select)(PatternIface*, LONG);
  HRESULT(STDMETHODCALLTYPE* DoDefaultAction)(PatternIface*);
  HRESULT(STDMETHODCALLTYPE* SetValue)(PatternIface*, LPCWSTR);
  Spare spare;
};
struct ToggleVtbl : PatternUnknown {
  HRESULT(STDMETHODCALLTYPE* Toggle)(PatternIface*);
  Spare spare;
};
struct ExpandCollapseVtbl : PatternUnknown {
  HRESULT(STDMETHODCALLTYPE* Expand)(PatternIface*);
  HRESULT(STDMETHODCALLTYPE* Collapse)(PatternIface*);
  Spare spare;
};
struct SelectionItemVtbl : PatternUnknown {
  HRESULT(STDMETHODCALLTYPE* Select)(PatternIface*);
  Spare spare;
};

const Pattern& pattern(PatternIface* self) { return *from<Pattern>(self); }
std::string text(const wchar_t* s) { return win32::narrow(s ? std::wstring_view(s) : L""); }
std::string number(double d) {
  std::string s = std::to_string(d);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

const RangeValueVtbl kRangeValue = [] {
  auto v = vtable_of<Pattern, RangeValueVtbl>();
  v.SetValue = [](PatternIface* s, double d) {
    return pattern(s).act("range_set_value " + number(d), UIA_RangeValueValuePropertyId, d);
  };
  return v;
}();
const ValueVtbl kValue = [] {
  auto v = vtable_of<Pattern, ValueVtbl>();
  v.SetValue = [](PatternIface* s, BSTR b) {
    return pattern(s).act("value_set_value " + text(b), UIA_ValueValuePropertyId, text(b));
  };
  return v;
}();
const LegacyVtbl kLegacy = [] {
  auto v = vtable_of<Pattern, LegacyVtbl>();
  v.DoDefaultAction = [](PatternIface* s) { return pattern(s).act("legacy_default_action"); };
  v.SetValue = [](PatternIface* s, LPCWSTR t) {
    return pattern(s).act("legacy_set_value " + text(t), UIA_LegacyIAccessibleValuePropertyId, text(t));
  };
  return v;
}();
const ToggleVtbl kToggle = [] {
  auto v = vtable_of<Pattern, ToggleVtbl>();
  v.Toggle = [](PatternIface* s) {
    const Pattern& p = pattern(s);
    const auto* on = std::get_if<std::int32_t>(&p.w().elements[p.node()].props[UIA_ToggleToggleStatePropertyId]);
    return p.act("toggle", UIA_ToggleToggleStatePropertyId, std::int32_t{on && *on == 1 ? 0 : 1});
  };
  return v;
}();
const ExpandCollapseVtbl kExpandCollapse = [] {
  auto v = vtable_of<Pattern, ExpandCollapseVtbl>();
  v.Expand = [](PatternIface* s) {
    return pattern(s).act("expand", UIA_ExpandCollapseExpandCollapseStatePropertyId, std::int32_t{1});
  };
  v.Collapse = [](PatternIface* s) {
    return pattern(s).act("collapse", UIA_ExpandCollapseExpandCollapseStatePropertyId, std::int32_t{0});
  };
  return v;
}();
const SelectionItemVtbl kSelectionItem = [] {
  auto v = vtable_of<Pattern, SelectionItemVtbl>();
  v.Select = [](PatternIface* s) { return pattern(s).act("select", UIA_SelectionItemIsSelectedPropertyId, true); };
  return v;
}();

struct PatternKind {
  PatternId id;
  GUID iid;
  const void* vtbl;
};
// The documented interface ids of the patterns.
const PatternKind kPatterns[] = {
    {PatternId::range_value,
     {0x59213f4f, 0x7346, 0x49e5, {0xb1, 0x20, 0x80, 0x55, 0x59, 0x87, 0xa1, 0x48}},
     &kRangeValue},
    {PatternId::value, {0xa94cd8b1, 0x0844, 0x4cd6, {0x9d, 0x2d, 0x64, 0x05, 0x37, 0xab, 0x39, 0xe9}}, &kValue},
    {PatternId::legacy_iaccessible,
     {0x828055ad, 0x355b, 0x4435, {0x86, 0xd5, 0x3b, 0x51, 0xc1, 0x4a, 0x9b, 0x1b}},
     &kLegacy},
    {PatternId::toggle, {0x94cf8058, 0x9b8d, 0x4ab9, {0x8b, 0xfd, 0x4c, 0xd0, 0xa3, 0x3c, 0x8c, 0x70}}, &kToggle},
    {PatternId::expand_collapse,
     {0x619be086, 0x1f4e, 0x4ee4, {0xba, 0xfa, 0x21, 0x01, 0x28, 0x73, 0x87, 0x30}},
     &kExpandCollapse},
    {PatternId::selection_item,
     {0xa8efa66a, 0x0fda, 0x421a, {0x91, 0x94, 0x38, 0x02, 0x1f, 0x35, 0x78, 0xea}},
     &kSelectionItem},
};

const PatternKind* kind_of(PatternId id) {
  for (const PatternKind& k : kPatterns) {
    if (k.id == id) return &k;
  }
  return nullptr;
}

bool Pattern::answers(REFIID iid) const {
  const PatternKind* k = kind_of(id);
  return k && IsEqualIID(iid, k->iid);
}

// ---- the element ----

HRESULT find(IUIAutomationElement* self, TreeScope scope, IUIAutomationCondition* condition,
             IUIAutomationCacheRequest* request, bool first, std::vector<IUIAutomationElement*>& out) {
  Elem* e = from<Elem>(self);
  World& w = *e->world;
  Condition* c = own<Condition>(condition);
  Request* r = own<Request>(request);
  if (!c || !r) return E_INVALIDARG;
  if (const HRESULT hr = reach(w, e->node); FAILED(hr)) return hr;
  std::vector<int> candidates;
  if ((scope & TreeScope_Element) && r->in_view(w, e->node)) candidates.push_back(e->node);
  // Pre-order below the element in the request's view: its children, or all
  // its descendants.
  std::vector<int> todo = children_in_view(w, r->view, e->node);
  std::reverse(todo.begin(), todo.end());
  while (!todo.empty() && (scope & (TreeScope_Children | TreeScope_Descendants))) {
    const int i = todo.back();
    todo.pop_back();
    candidates.push_back(i);
    if (scope & TreeScope_Descendants) {
      auto kids = children_in_view(w, r->view, i);
      todo.insert(todo.end(), kids.rbegin(), kids.rend());
    }
  }
  for (int i : candidates) {
    if (!c->matches(w, i)) continue;
    out.push_back(element(w, i, r));
    if (first) break;
  }
  return S_OK;
}

HRESULT read(IUIAutomationElement* self, PROPERTYID id, bool cached, Cached& out) {
  Elem* e = from<Elem>(self);
  if (cached) {
    // The cache is a snapshot: it answers after the element is gone, but only
    // for what the request asked for.
    const auto it = e->cache.find(id);
    if (it == e->cache.end()) return E_INVALIDARG;
    out = it->second;
    return S_OK;
  }
  if (const HRESULT hr = reach(*e->world, e->node); FAILED(hr)) return hr;
  out = current(*e->world, e->node, id);
  return S_OK;
}

HRESULT value(IUIAutomationElement* self, PROPERTYID id, bool cached, VARIANT* out) {
  VariantInit(out);
  Cached c;
  if (const HRESULT hr = read(self, id, cached, c); FAILED(hr)) return hr;
  to_variant(c, out);
  return S_OK;
}

HRESULT rect(IUIAutomationElement* self, bool cached, RECT* out) {
  *out = RECT{};
  Cached c;
  if (const HRESULT hr = read(self, UIA_BoundingRectanglePropertyId, cached, c); FAILED(hr)) return hr;
  if (const auto* r = std::get_if<RectL>(&c.value)) *out = RECT{r->left, r->top, r->right, r->bottom};
  return S_OK;
}

const IUIAutomationElementVtbl* Elem::vtable() {
  static const auto v = [] {
    auto v = vtable_of<Elem, IUIAutomationElementVtbl>();
    v.GetCurrentPropertyValue = [](IUIAutomationElement* self, PROPERTYID id, VARIANT* out) {
      return value(self, id, false, out);
    };
    v.GetCachedPropertyValue = [](IUIAutomationElement* self, PROPERTYID id, VARIANT* out) {
      return value(self, id, true, out);
    };
    v.get_CurrentBoundingRectangle = [](IUIAutomationElement* self, RECT* out) { return rect(self, false, out); };
    v.get_CachedBoundingRectangle = [](IUIAutomationElement* self, RECT* out) { return rect(self, true, out); };
    v.GetRuntimeId = [](IUIAutomationElement* self, SAFEARRAY** out) -> HRESULT {
      *out = nullptr;
      Cached c;
      if (const HRESULT hr = read(self, UIA_RuntimeIdPropertyId, false, c); FAILED(hr)) return hr;
      const auto& ids = std::get<std::vector<std::int32_t>>(c.value);
      *out = vector_of(VT_I4, ids.data(), ids.size(), sizeof(std::int32_t));
      return S_OK;
    };
    v.FindFirstBuildCache = [](IUIAutomationElement* self, TreeScope scope, IUIAutomationCondition* c,
                               IUIAutomationCacheRequest* r, IUIAutomationElement** out) -> HRESULT {
      *out = nullptr;
      std::vector<IUIAutomationElement*> found;
      const HRESULT hr = find(self, scope, c, r, true, found);
      if (SUCCEEDED(hr) && !found.empty()) *out = found.front();
      return hr;
    };
    v.FindAllBuildCache = [](IUIAutomationElement* self, TreeScope scope, IUIAutomationCondition* c,
                             IUIAutomationCacheRequest* r, IUIAutomationElementArray** out) -> HRESULT {
      *out = nullptr;
      std::vector<IUIAutomationElement*> found;
      if (const HRESULT hr = find(self, scope, c, r, false, found); FAILED(hr)) return hr;
      Array* a = make<Array>(*from<Elem>(self)->world);
      a->items = std::move(found);
      *out = &a->iface;
      return S_OK;
    };
    v.BuildUpdatedCache = [](IUIAutomationElement* self, IUIAutomationCacheRequest* request,
                             IUIAutomationElement** out) -> HRESULT {
      *out = nullptr;
      Elem* e = from<Elem>(self);
      Request* r = own<Request>(request);
      if (!r) return E_INVALIDARG;
      if (const HRESULT hr = reach(*e->world, e->node); FAILED(hr)) return hr;
      *out = element(*e->world, e->node, r);
      return S_OK;
    };
    v.GetCurrentPattern = [](IUIAutomationElement* self, PATTERNID id, IUnknown** out) -> HRESULT {
      *out = nullptr;
      Elem* e = from<Elem>(self);
      if (const HRESULT hr = reach(*e->world, e->node); FAILED(hr)) return hr;
      const PatternKind* k = kind_of(static_cast<PatternId>(id));
      if (!k || !e->world->elements[e->node].patterns.count(k->id)) return S_OK;  // not offered: no object
      Pattern* p = make<Pattern>(*e->world);
      p->iface.lpVtbl = k->vtbl;
      p->id = k->id;
      p->element = hold(e);
      *out = reinterpret_cast<IUnknown*>(&p->iface);
      return S_OK;
    };
    v.SetFocus = [](IUIAutomationElement* self) -> HRESULT {
      Elem* e = from<Elem>(self);
      if (const HRESULT hr = reach(*e->world, e->node); FAILED(hr)) return hr;
      e->world->actions.push_back(name_of(*e->world, e->node) + ":set_focus");
      return S_OK;
    };
    v.GetClickablePoint = [](IUIAutomationElement* self, POINT* at, BOOL* got) -> HRESULT {
      *at = POINT{};
      *got = FALSE;
      Elem* e = from<Elem>(self);
      if (const HRESULT hr = reach(*e->world, e->node); FAILED(hr)) return hr;
      if (const auto& p = e->world->elements[e->node].clickable) {
        *at = POINT{p->first, p->second};
        *got = TRUE;
      }
      return S_OK;
    };
    return v;
  }();
  return &v;
}

// ---- the client ----

struct Automation : Object<IUIAutomation2> {
  bool modern = false;  // CUIAutomation8: also IUIAutomation2

  bool answers(REFIID iid) const {
    return IsEqualIID(iid, IID_IUIAutomation) || (modern && IsEqualIID(iid, IID_IUIAutomation2));
  }
  static const IUIAutomation2Vtbl* vtable();
};

HRESULT new_condition(World& w, Condition::Kind kind, std::vector<Condition*> operands, IUIAutomationCondition** out) {
  Condition* c = make<Condition>(w);
  c->kind = kind;
  for (Condition* o : operands) c->operands.push_back(hold(o));
  *out = &c->iface;
  return S_OK;
}

HRESULT join(IUIAutomation2* self, Condition::Kind kind, IUIAutomationCondition* a, IUIAutomationCondition* b,
             IUIAutomationCondition** out) {
  *out = nullptr;
  Condition* ca = own<Condition>(a);
  Condition* cb = own<Condition>(b);
  if (!ca || !cb) return E_INVALIDARG;
  return new_condition(*from<Automation>(self)->world, kind, {ca, cb}, out);
}

// The element at a point: the deepest one whose rectangle holds it.
int hit(const World& w, POINT p) {
  int at = 0;
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (int c : raw_children(w, at)) {
      const Cached box = current(w, c, UIA_BoundingRectanglePropertyId);
      const auto* r = std::get_if<RectL>(&box.value);
      if (r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom) {
        at = c;
        deeper = true;
        break;
      }
    }
  }
  return at;
}

HRESULT found_element(World& w, int node, IUIAutomationCacheRequest* request, IUIAutomationElement** out) {
  *out = nullptr;
  Request* r = own<Request>(request);
  if (!r) return E_INVALIDARG;
  if (node < 0) return E_INVALIDARG;
  if (const HRESULT hr = reach(w, node, true); FAILED(hr)) return hr;
  *out = element(w, node, r);
  return S_OK;
}

const IUIAutomation2Vtbl* Automation::vtable() {
  static const auto v = [] {
    auto v = vtable_of<Automation, IUIAutomation2Vtbl>();
    v.CreateCacheRequest = [](IUIAutomation2* self, IUIAutomationCacheRequest** out) -> HRESULT {
      World& w = *from<Automation>(self)->world;
      Request* r = make<Request>(w);
      IUIAutomationCondition* control_view = nullptr;
      new_condition(w, Condition::property, {}, &control_view);
      r->view = from<Condition>(control_view);
      r->view->property_id = UIA_IsControlElementPropertyId;
      r->view->value = true;
      *out = &r->iface;
      return S_OK;
    };
    v.get_RawViewWalker = [](IUIAutomation2* self, IUIAutomationTreeWalker** out) -> HRESULT {
      *out = &make<Walker>(*from<Automation>(self)->world)->iface;
      return S_OK;
    };
    v.CreateTreeWalker = [](IUIAutomation2* self, IUIAutomationCondition* c, IUIAutomationTreeWalker** out) {
      *out = nullptr;
      Condition* view = own<Condition>(c);
      if (!view) return E_INVALIDARG;
      Walker* w = make<Walker>(*from<Automation>(self)->world);
      w->view = hold(view);
      *out = &w->iface;
      return S_OK;
    };
    v.CreateTrueCondition = [](IUIAutomation2* self, IUIAutomationCondition** out) {
      return new_condition(*from<Automation>(self)->world, Condition::truth, {}, out);
    };
    v.CreateFalseCondition = [](IUIAutomation2* self, IUIAutomationCondition** out) {
      return new_condition(*from<Automation>(self)->world, Condition::falsity, {}, out);
    };
    v.CreatePropertyConditionEx = [](IUIAutomation2* self, PROPERTYID id, VARIANT value, PropertyConditionFlags flags,
                                     IUIAutomationCondition** out) -> HRESULT {
      *out = nullptr;
      const auto want = from_variant(value);
      // Flags apply to text values only.
      if (!want || (flags != PropertyConditionFlags_None && value.vt != VT_BSTR)) return E_INVALIDARG;
      new_condition(*from<Automation>(self)->world, Condition::property, {}, out);
      Condition* c = from<Condition>(*out);
      c->property_id = id;
      c->value = *want;
      c->flags = flags;
      return S_OK;
    };
    v.CreateAndCondition = [](IUIAutomation2* self, IUIAutomationCondition* a, IUIAutomationCondition* b,
                              IUIAutomationCondition** out) { return join(self, Condition::all, a, b, out); };
    v.CreateOrCondition = [](IUIAutomation2* self, IUIAutomationCondition* a, IUIAutomationCondition* b,
                             IUIAutomationCondition** out) { return join(self, Condition::any, a, b, out); };
    v.CreateNotCondition = [](IUIAutomation2* self, IUIAutomationCondition* a, IUIAutomationCondition** out) {
      *out = nullptr;
      Condition* c = own<Condition>(a);
      if (!c) return E_INVALIDARG;
      return new_condition(*from<Automation>(self)->world, Condition::negate, {c}, out);
    };
    v.ElementFromPointBuildCache = [](IUIAutomation2* self, POINT p, IUIAutomationCacheRequest* r,
                                      IUIAutomationElement** out) {
      World& w = *from<Automation>(self)->world;
      return found_element(w, hit(w, p), r, out);
    };
    v.ElementFromHandleBuildCache = [](IUIAutomation2* self, UIA_HWND hwnd, IUIAutomationCacheRequest* r,
                                       IUIAutomationElement** out) {
      World& w = *from<Automation>(self)->world;
      const auto handle = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(hwnd));
      int node = -1;
      for (int i = 0; i < static_cast<int>(w.elements.size()); ++i) {
        if (alive(w, i) && current(w, i, UIA_NativeWindowHandlePropertyId).value == PropValue{handle}) node = i;
      }
      return found_element(w, node, r, out);
    };
    v.put_ConnectionTimeout = [](IUIAutomation2* self, DWORD ms) -> HRESULT {
      from<Automation>(self)->world->connection_timeout_ms = ms;
      return S_OK;
    };
    v.put_TransactionTimeout = [](IUIAutomation2* self, DWORD ms) -> HRESULT {
      from<Automation>(self)->world->transaction_timeout_ms = ms;
      return S_OK;
    };
    return v;
  }();
  return &v;
}

struct Factory : Object<IClassFactory> {
  bool modern = false;

  static bool answers(REFIID iid) { return IsEqualIID(iid, IID_IClassFactory); }
  static const IClassFactoryVtbl* vtable() {
    static const auto v = [] {
      auto v = vtable_of<Factory, IClassFactoryVtbl>();
      v.CreateInstance = [](IClassFactory* self, IUnknown* outer, REFIID iid, void** out) -> HRESULT {
        *out = nullptr;
        Factory* f = from<Factory>(self);
        World& w = *f->world;
        if (outer) return CLASS_E_NOAGGREGATION;
        if (f->modern && !w.has_automation8) return REGDB_E_CLASSNOTREG;
        Automation* a = make<Automation>(w);
        a->modern = f->modern;
        const HRESULT hr = query<Automation>(&a->iface, iid, out);
        let_go(a);
        if (SUCCEEDED(hr)) w.created = f->modern ? "CUIAutomation8" : "CUIAutomation";
        return hr;
      };
      v.LockServer = [](IClassFactory*, BOOL) -> HRESULT { return S_OK; };
      return v;
    }();
    return &v;
  }
};

}  // namespace

Registration::Registration(World& world) {
  g_world = &world;
  const CLSID* classes[2] = {&CLSID_CUIAutomation8, &CLSID_CUIAutomation};
  ok_ = true;
  for (int i = 0; i < 2; ++i) {
    Factory* f = make<Factory>(world);
    f->modern = i == 0;
    ok_ = SUCCEEDED(CoRegisterClassObject(*classes[i], reinterpret_cast<IUnknown*>(&f->iface), CLSCTX_INPROC_SERVER,
                                          REGCLS_MULTIPLEUSE, &cookies_[i])) &&
          ok_;
    let_go(f);  // COM holds its own reference until the class is revoked
  }
}

Registration::~Registration() {
  for (unsigned long cookie : cookies_) {
    if (cookie) CoRevokeClassObject(cookie);
  }
  g_world = nullptr;
}

int Registration::not_supported_refs() { return static_cast<int>(token().refs) - 1; }

}  // namespace kv::test::uia_standin
