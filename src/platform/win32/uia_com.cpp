// The UI Automation seam over COM (CUIAutomation8, else CUIAutomation). The only
// file of the program that includes the UI Automation interface headers, and the
// one that defines their GUIDs.
#include <windows.h>

#include <ole2.h>
#include <oleauto.h>

#include <initguid.h>
#include <uiautomationclient.h>

#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/uia_backend.h"
#include "platform/win32/handles.h"

namespace kv::platform {

// The pattern interfaces are declared here for the few leading methods that
// seeking calls; the interface header at hand only forward-declares them.
// Reads go through the pattern's properties instead. They keep external
// linkage: in an anonymous namespace the compiler sees that no class of the
// program implements them and drops every call through them as unreachable.
struct KvRangeValuePattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetValue(double value) = 0;
};
struct KvValuePattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetValue(BSTR value) = 0;
};
struct KvTogglePattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Toggle() = 0;
};
struct KvExpandCollapsePattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Expand() = 0;
  virtual HRESULT STDMETHODCALLTYPE Collapse() = 0;
};
struct KvSelectionItemPattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Select() = 0;
};
struct KvLegacyIAccessiblePattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Select(long flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE DoDefaultAction() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) = 0;
};

namespace {

using win32::com_ptr;

// Bounds on one call into another program: below the worker's 5 s stall limit,
// so that a hung provider fails the call (and the caller counts a failure)
// instead of holding the thread after the watchdog has replaced it.
constexpr DWORD kConnectionTimeoutMs = 2000;
constexpr DWORD kTransactionTimeoutMs = 4000;

constexpr GUID kIidRangeValue = {0x59213f4f, 0x7346, 0x49e5, {0xb1, 0x20, 0x80, 0x55, 0x59, 0x87, 0xa1, 0x48}};
constexpr GUID kIidValue = {0xa94cd8b1, 0x0844, 0x4cd6, {0x9d, 0x2d, 0x64, 0x05, 0x37, 0xab, 0x39, 0xe9}};
constexpr GUID kIidToggle = {0x94cf8058, 0x9b8d, 0x4ab9, {0x8b, 0xfd, 0x4c, 0xd0, 0xa3, 0x3c, 0x8c, 0x70}};
constexpr GUID kIidExpandCollapse = {0x619be086, 0x1f4e, 0x4ee4, {0xba, 0xfa, 0x21, 0x01, 0x28, 0x73, 0x87, 0x30}};
constexpr GUID kIidSelectionItem = {0xa8efa66a, 0x0fda, 0x421a, {0x91, 0x94, 0x38, 0x02, 0x1f, 0x35, 0x78, 0xea}};
constexpr GUID kIidLegacy = {0x828055ad, 0x355b, 0x4435, {0x86, 0xd5, 0x3b, 0x51, 0xc1, 0x4a, 0x9b, 0x1b}};

struct ComClient final : UiaClient {
  com_ptr<IUIAutomation> a;
};
struct ComRequest final : UiaCacheRequest {
  com_ptr<IUIAutomationCacheRequest> r;
};
struct ComWalker final : UiaWalker {
  com_ptr<IUIAutomationTreeWalker> w;
};
struct ComNode final : UiaNode {
  com_ptr<IUIAutomationElement> e;
};

IUIAutomation* client_of(UiaClient& c) { return static_cast<ComClient&>(c).a.get(); }
IUIAutomationCacheRequest* request_of(UiaCacheRequest& r) { return static_cast<ComRequest&>(r).r.get(); }
IUIAutomationElement* element_of(const UiaNode& n) { return static_cast<const ComNode&>(n).e.get(); }

Ref<UiaNode> wrap(IUIAutomationElement* raw) {
  if (!raw) return {};
  auto* n = new ComNode;
  n->e = com_ptr<IUIAutomationElement>::attach(raw);
  return Ref<UiaNode>(n);
}

class Variant {
 public:
  Variant() { VariantInit(&v_); }
  ~Variant() { VariantClear(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* put() { return &v_; }
  const VARIANT& get() const { return v_; }

 private:
  VARIANT v_;
};

std::string from_bstr(BSTR b) {
  if (!b) return {};
  return win32::narrow(std::wstring_view(b, SysStringLen(b)));
}

template <class T>
std::optional<std::vector<T>> from_safearray(SAFEARRAY* sa) {
  if (!sa) return std::vector<T>{};
  LONG lo = 0, hi = -1;
  if (FAILED(SafeArrayGetLBound(sa, 1, &lo)) || FAILED(SafeArrayGetUBound(sa, 1, &hi))) return std::nullopt;
  std::vector<T> out;
  for (LONG i = lo; i <= hi; ++i) {
    T item{};
    if (FAILED(SafeArrayGetElement(sa, &i, &item))) return std::nullopt;
    out.push_back(item);
  }
  return out;
}

std::optional<PropValue> from_variant(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY:
      return PropValue{};
    case VT_BSTR:
      return from_bstr(v.bstrVal);
    case VT_I4:
      return static_cast<std::int32_t>(v.lVal);
    case VT_INT:
      return static_cast<std::int32_t>(v.intVal);
    case VT_UI4:
      return static_cast<std::int32_t>(v.ulVal);
    case VT_BOOL:
      return v.boolVal != VARIANT_FALSE;
    case VT_R8:
      return v.dblVal;
    case VT_R4:
      return static_cast<double>(v.fltVal);
    case VT_ARRAY | VT_I4:
      if (auto a = from_safearray<LONG>(v.parray)) return std::vector<std::int32_t>(a->begin(), a->end());
      return std::nullopt;
    case VT_ARRAY | VT_R8:
      if (auto a = from_safearray<double>(v.parray); a && a->size() == 4) {
        // left, top, width, height
        const auto l = static_cast<std::int32_t>((*a)[0]), t = static_cast<std::int32_t>((*a)[1]);
        return RectL{l, t, static_cast<std::int32_t>(l + static_cast<std::int64_t>((*a)[2])),
                     static_cast<std::int32_t>(t + static_cast<std::int64_t>((*a)[3]))};
      }
      return PropValue{};
    default:
      return PropValue{};
  }
}

// The client's condition object for a condition value; null when the client
// cannot make it.
com_ptr<IUIAutomationCondition> make_condition(IUIAutomation* a, const UiaCondition& c) {
  com_ptr<IUIAutomationCondition> out;
  using Kind = UiaCondition::Kind;
  switch (c.kind) {
    case Kind::always:
      if (FAILED(a->CreateTrueCondition(out.put()))) out.reset();
      return out;
    case Kind::property: {
      VARIANT v;
      VariantInit(&v);
      if (const auto* s = std::get_if<std::string>(&c.value)) {
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(win32::widen(*s).c_str());
      } else if (const auto* i = std::get_if<std::int32_t>(&c.value)) {
        v.vt = VT_I4;
        v.lVal = *i;
      } else if (const auto* b = std::get_if<bool>(&c.value)) {
        v.vt = VT_BOOL;
        v.boolVal = *b ? VARIANT_TRUE : VARIANT_FALSE;
      } else if (const auto* d = std::get_if<double>(&c.value)) {
        v.vt = VT_R8;
        v.dblVal = *d;
      }
      const HRESULT hr =
          a->CreatePropertyConditionEx(c.property_id, v, static_cast<PropertyConditionFlags>(c.flags), out.put());
      VariantClear(&v);
      if (FAILED(hr)) out.reset();
      return out;
    }
    case Kind::negate: {
      if (c.operands.empty()) return out;
      auto inner = make_condition(a, c.operands.front());
      if (!inner || FAILED(a->CreateNotCondition(inner.get(), out.put()))) out.reset();
      return out;
    }
    case Kind::all_of:
    case Kind::any_of: {
      if (c.operands.empty()) {
        if (FAILED(c.kind == Kind::all_of ? a->CreateTrueCondition(out.put()) : a->CreateFalseCondition(out.put()))) {
          out.reset();
        }
        return out;
      }
      out = make_condition(a, c.operands.front());
      for (std::size_t i = 1; out && i < c.operands.size(); ++i) {
        auto next = make_condition(a, c.operands[i]);
        com_ptr<IUIAutomationCondition> joined;
        const HRESULT hr = !next                    ? E_FAIL
                           : c.kind == Kind::all_of ? a->CreateAndCondition(out.get(), next.get(), joined.put())
                                                    : a->CreateOrCondition(out.get(), next.get(), joined.put());
        out = SUCCEEDED(hr) ? joined : nullptr;
      }
      return out;
    }
  }
  return out;
}

// Without IUIAutomation2 (the older class) calls keep the system's bounds; a
// refused value does the same, so neither stops the client from serving.
void bound_call_times(IUIAutomation* a) {
  com_ptr<IUIAutomation2> a2;
  if (FAILED(a->QueryInterface(IID_IUIAutomation2, reinterpret_cast<void**>(a2.put()))) || !a2) return;
  a2->put_ConnectionTimeout(kConnectionTimeoutMs);
  a2->put_TransactionTimeout(kTransactionTimeoutMs);
}

template <class I>
com_ptr<I> pattern_of(IUIAutomationElement* e, PATTERNID id, const GUID& iid) {
  com_ptr<IUnknown> unk;
  com_ptr<I> out;
  if (FAILED(e->GetCurrentPattern(id, unk.put())) || !unk) return out;
  if (FAILED(unk->QueryInterface(iid, reinterpret_cast<void**>(out.put())))) out.reset();
  return out;
}

class ComBackend final : public UiaBackend {
 public:
  std::int32_t init_thread() override { return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

  Result<Ref<UiaClient>> create_client() override {
    auto* c = new ComClient;
    Ref<UiaClient> ref(c);
    // Only the newer class takes time-outs; systems before Windows 8 lack it.
    HRESULT hr = CoCreateInstance(CLSID_CUIAutomation8, nullptr, CLSCTX_ALL, IID_IUIAutomation,
                                  reinterpret_cast<void**>(c->a.put()));
    if (FAILED(hr) || !c->a) {
      hr = CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_ALL, IID_IUIAutomation,
                            reinterpret_cast<void**>(c->a.put()));
    }
    if (FAILED(hr) || !c->a) return Error{system_message(hr)};
    bound_call_times(c->a.get());
    return ref;
  }

  Ref<UiaCacheRequest> create_cache_request(UiaClient& client) override {
    auto* r = new ComRequest;
    Ref<UiaCacheRequest> ref(r);
    if (FAILED(client_of(client)->CreateCacheRequest(r->r.put())) || !r->r) return {};
    return ref;
  }

  bool add_cache_property(UiaCacheRequest& request, int property_id) override {
    return SUCCEEDED(request_of(request)->AddProperty(property_id));
  }

  bool set_cache_scope(UiaCacheRequest& request, TreeScope scope) override {
    return SUCCEEDED(request_of(request)->put_TreeScope(static_cast<::TreeScope>(scope)));
  }

  Ref<UiaWalker> raw_view_walker(UiaClient& client) override {
    auto* w = new ComWalker;
    Ref<UiaWalker> ref(w);
    if (FAILED(client_of(client)->get_RawViewWalker(w->w.put())) || !w->w) return {};
    return ref;
  }

  Ref<UiaWalker> create_walker(UiaClient& client, const UiaCondition& condition) override {
    auto cond = make_condition(client_of(client), condition);
    if (!cond) return {};
    auto* w = new ComWalker;
    Ref<UiaWalker> ref(w);
    if (FAILED(client_of(client)->CreateTreeWalker(cond.get(), w->w.put())) || !w->w) return {};
    return ref;
  }

  bool can_create_condition(UiaClient& client, const UiaCondition& condition) override {
    return static_cast<bool>(make_condition(client_of(client), condition));
  }

  Ref<UiaNode> element_from_point(UiaClient& client, std::int32_t x, std::int32_t y,
                                  UiaCacheRequest& request) override {
    IUIAutomationElement* raw = nullptr;
    if (FAILED(client_of(client)->ElementFromPointBuildCache(POINT{x, y}, request_of(request), &raw))) return {};
    return wrap(raw);
  }

  Ref<UiaNode> element_from_handle(UiaClient& client, WindowHandle hwnd, UiaCacheRequest& request) override {
    IUIAutomationElement* raw = nullptr;
    if (FAILED(client_of(client)->ElementFromHandleBuildCache(reinterpret_cast<UIA_HWND>(hwnd), request_of(request),
                                                              &raw))) {
      return {};
    }
    return wrap(raw);
  }

  Ref<UiaNode> walk(UiaWalker& walker, const UiaNode& node, WalkStep step, UiaCacheRequest* request) override {
    IUIAutomationTreeWalker* w = static_cast<ComWalker&>(walker).w.get();
    IUIAutomationElement* e = element_of(node);
    IUIAutomationElement* raw = nullptr;
    HRESULT hr = E_FAIL;
    if (request) {
      IUIAutomationCacheRequest* r = request_of(*request);
      hr = step == WalkStep::parent        ? w->GetParentElementBuildCache(e, r, &raw)
           : step == WalkStep::first_child ? w->GetFirstChildElementBuildCache(e, r, &raw)
                                           : w->GetNextSiblingElementBuildCache(e, r, &raw);
    } else {
      hr = step == WalkStep::parent        ? w->GetParentElement(e, &raw)
           : step == WalkStep::first_child ? w->GetFirstChildElement(e, &raw)
                                           : w->GetNextSiblingElement(e, &raw);
    }
    if (FAILED(hr)) {
      if (raw) raw->Release();
      return {};
    }
    return wrap(raw);
  }

  std::optional<std::vector<Ref<UiaNode>>> find_all(UiaClient& client, const UiaNode& node, TreeScope scope,
                                                    const UiaCondition& condition, UiaCacheRequest& request) override {
    auto cond = make_condition(client_of(client), condition);
    if (!cond) return std::nullopt;
    com_ptr<IUIAutomationElementArray> found;
    if (FAILED(element_of(node)->FindAllBuildCache(static_cast<::TreeScope>(scope), cond.get(), request_of(request),
                                                   found.put()))) {
      return std::nullopt;
    }
    std::vector<Ref<UiaNode>> out;
    int n = 0;
    if (!found || FAILED(found->get_Length(&n))) return out;
    for (int i = 0; i < n; ++i) {
      IUIAutomationElement* raw = nullptr;
      if (SUCCEEDED(found->GetElement(i, &raw)) && raw) out.push_back(wrap(raw));
    }
    return out;
  }

  Ref<UiaNode> find_first(UiaClient& client, const UiaNode& node, TreeScope scope, const UiaCondition& condition,
                          UiaCacheRequest& request) override {
    auto cond = make_condition(client_of(client), condition);
    if (!cond) return {};
    IUIAutomationElement* raw = nullptr;
    if (FAILED(element_of(node)->FindFirstBuildCache(static_cast<::TreeScope>(scope), cond.get(), request_of(request),
                                                     &raw))) {
      return {};
    }
    return wrap(raw);
  }

  Ref<UiaNode> build_updated_cache(const UiaNode& node, UiaCacheRequest& request) override {
    IUIAutomationElement* raw = nullptr;
    if (FAILED(element_of(node)->BuildUpdatedCache(request_of(request), &raw))) return {};
    return wrap(raw);
  }

  std::optional<PropValue> read_property(const UiaNode& node, int property_id, bool cached) override {
    IUIAutomationElement* e = element_of(node);
    if (property_id == UIA_BoundingRectanglePropertyId) {
      RECT r{};
      if (FAILED(cached ? e->get_CachedBoundingRectangle(&r) : e->get_CurrentBoundingRectangle(&r))) {
        return std::nullopt;
      }
      return RectL{r.left, r.top, r.right, r.bottom};
    }
    Variant v;
    if (FAILED(cached ? e->GetCachedPropertyValue(property_id, v.put())
                      : e->GetCurrentPropertyValue(property_id, v.put()))) {
      return std::nullopt;
    }
    return from_variant(v.get());
  }

  // GetCachedPropertyValue answers from the element's own cache, in process.
  std::vector<std::optional<PropValue>> read_cached_properties(const UiaNode& node,
                                                               std::span<const int> property_ids) override {
    std::vector<std::optional<PropValue>> out;
    out.reserve(property_ids.size());
    for (int id : property_ids) out.push_back(read_property(node, id, true));
    return out;
  }

  std::optional<std::vector<std::int32_t>> runtime_id(const UiaNode& node) override {
    SAFEARRAY* sa = nullptr;
    if (FAILED(element_of(node)->GetRuntimeId(&sa))) return std::nullopt;
    auto ids = from_safearray<LONG>(sa);
    if (sa) SafeArrayDestroy(sa);
    if (!ids) return std::nullopt;
    return std::vector<std::int32_t>(ids->begin(), ids->end());
  }

  bool has_pattern(const UiaNode& node, PatternId pattern) override {
    com_ptr<IUnknown> unk;
    return SUCCEEDED(element_of(node)->GetCurrentPattern(static_cast<PATTERNID>(pattern), unk.put())) && unk;
  }

  std::optional<PropValue> read_pattern(const UiaNode& node, PatternRead what) override {
    struct PatternField {
      PatternId pattern;
      PROPERTYID property;
    };
    static const PatternField kFields[] = {
        {PatternId::range_value, UIA_RangeValueValuePropertyId},
        {PatternId::range_value, UIA_RangeValueMinimumPropertyId},
        {PatternId::range_value, UIA_RangeValueMaximumPropertyId},
        {PatternId::value, UIA_ValueValuePropertyId},
        {PatternId::legacy_iaccessible, UIA_LegacyIAccessibleValuePropertyId},
        {PatternId::toggle, UIA_ToggleToggleStatePropertyId},
        {PatternId::expand_collapse, UIA_ExpandCollapseExpandCollapseStatePropertyId},
        {PatternId::selection_item, UIA_SelectionItemIsSelectedPropertyId},
    };
    const PatternField& s = kFields[static_cast<int>(what)];
    if (!has_pattern(node, s.pattern)) return std::nullopt;
    auto v = read_property(node, s.property, false);
    if (!v || std::holds_alternative<std::monostate>(*v)) return std::nullopt;
    return v;
  }

  bool act(const UiaNode& node, PatternAction action, const PropValue& argument) override {
    IUIAutomationElement* e = element_of(node);
    const auto* d = std::get_if<double>(&argument);
    const auto* t = std::get_if<std::string>(&argument);
    switch (action) {
      case PatternAction::range_set_value: {
        auto p = pattern_of<KvRangeValuePattern>(e, UIA_RangeValuePatternId, kIidRangeValue);
        return p && d && SUCCEEDED(p->SetValue(*d));
      }
      case PatternAction::value_set_value: {
        auto p = pattern_of<KvValuePattern>(e, UIA_ValuePatternId, kIidValue);
        if (!p || !t) return false;
        BSTR b = SysAllocString(win32::widen(*t).c_str());
        const bool ok = SUCCEEDED(p->SetValue(b));
        SysFreeString(b);
        return ok;
      }
      case PatternAction::legacy_set_value: {
        auto p = pattern_of<KvLegacyIAccessiblePattern>(e, UIA_LegacyIAccessiblePatternId, kIidLegacy);
        return p && t && SUCCEEDED(p->SetValue(win32::widen(*t).c_str()));
      }
      case PatternAction::legacy_default_action: {
        auto p = pattern_of<KvLegacyIAccessiblePattern>(e, UIA_LegacyIAccessiblePatternId, kIidLegacy);
        return p && SUCCEEDED(p->DoDefaultAction());
      }
      case PatternAction::toggle: {
        auto p = pattern_of<KvTogglePattern>(e, UIA_TogglePatternId, kIidToggle);
        return p && SUCCEEDED(p->Toggle());
      }
      case PatternAction::expand:
      case PatternAction::collapse: {
        auto p = pattern_of<KvExpandCollapsePattern>(e, UIA_ExpandCollapsePatternId, kIidExpandCollapse);
        return p && SUCCEEDED(action == PatternAction::expand ? p->Expand() : p->Collapse());
      }
      case PatternAction::select: {
        auto p = pattern_of<KvSelectionItemPattern>(e, UIA_SelectionItemPatternId, kIidSelectionItem);
        return p && SUCCEEDED(p->Select());
      }
      case PatternAction::set_focus:
        return SUCCEEDED(e->SetFocus());
    }
    return false;
  }

  std::optional<PointD> clickable_point(const UiaNode& node) override {
    POINT p{};
    BOOL got = FALSE;
    if (FAILED(element_of(node)->GetClickablePoint(&p, &got)) || !got) return std::nullopt;
    return PointD{static_cast<double>(p.x), static_cast<double>(p.y)};
  }

 private:
  static std::string system_message(HRESULT hr) {
    const DWORD code = static_cast<DWORD>(hr);
    std::string text = win32::system_error_text(code);
    // An HRESULT the system has no text for reads better in hex than as the
    // shared helper's decimal fallback.
    if (text.empty() || text == "error " + std::to_string(code)) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(hr));
      text = std::string("error ") + hex;
    }
    return text;
  }
};

}  // namespace

UiaBackend& real_uia_backend() {
  static ComBackend b;
  return b;
}

}  // namespace kv::platform
