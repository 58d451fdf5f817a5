// The hit test of the UI tree: which element stands under a point, with the
// controls that wait for the pointer and the painting order of a page.
#include <vector>

#include "platform/memory/desktop_internal.h"

namespace kv::platform {

bool mem::contains(const RectL& r, std::int32_t x, std::int32_t y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

using namespace mem;

// Shown unless the node or one above it waits for the pointer.
bool MemoryDesktop::Impl::shown(int i) const {
  if (revealing.empty()) return true;
  for (; i >= 0; i = nodes[i].parent) {
    const auto& r = nodes[i].reveal;
    if (r && !r->slides && !r->passes && !woken(*r)) return false;
  }
  return true;
}

// Shown, and not faded out of the pointer's way.
bool MemoryDesktop::Impl::takes_pointer(int i) const {
  if (!shown(i)) return false;
  for (; i >= 0; i = nodes[i].parent) {
    const auto& r = nodes[i].reveal;
    if (r && r->passes && !woken(*r)) return false;
  }
  return true;
}

std::optional<RectL> MemoryDesktop::Impl::rect_of(int i) const {
  const PropValue rect = current(i, prop::kBoundingRectangle);
  const auto* r = std::get_if<RectL>(&rect);
  return r ? std::optional(*r) : std::nullopt;
}

// The deepest shown element whose rectangle holds the point; an element
// without a rectangle is passed through to its children only at the root.
// Of overlapping siblings the first one wins, unless the desktop says that
// later ones lie on top, as a page paints them (a control bar over its video).
// Where no child holds the point, a child one of whose descendants does is
// taken: a page paints what reaches out of its box (a seek bar raised above
// its row of controls); a native window clips what it holds. A child of a
// higher "z" whose descendant reaches the point lies over one that holds it,
// as a page paints a box of a higher stacking order with what reaches out.
int MemoryDesktop::Impl::node_at(Point32 p) {
  if (pointer_node >= 0 && p == sample_cursor && shown(pointer_node)) return pointer_node;
  auto holds = [&](int c) {
    const auto r = rect_of(c);
    return !nodes[c].dead && !hidden(c) && takes_pointer(c) && r && contains(*r, p.x, p.y);
  };
  auto reaches = [&](int c) {
    std::vector<int> stack{c};
    while (!stack.empty()) {
      const int d = stack.back();
      stack.pop_back();
      if (nodes[d].dead || nodes[d].hwnd != 0 || hidden(d) || !takes_pointer(d)) continue;
      if (d != c && holds(d)) return true;
      stack.insert(stack.end(), nodes[d].children.begin(), nodes[d].children.end());
    }
    return false;
  };
  int at = root;
  for (bool deeper = at >= 0; deeper;) {
    const std::vector<int>& children = nodes[at].children;
    int hit = -1;
    // The highest "z" first; of equal ones, the painting order decides.
    auto over = [&](int c) {
      return hit < 0 || nodes[c].z > nodes[hit].z || (later_on_top && nodes[c].z == nodes[hit].z);
    };
    for (int c : children)
      if ((holds(c) || (nodes[at].hwnd == 0 && hit >= 0 && nodes[c].z > nodes[hit].z && reaches(c))) && over(c))
        hit = c;
    if (hit < 0 && nodes[at].hwnd == 0)
      for (int c : children)
        if (reaches(c) && over(c)) hit = c;
    deeper = hit >= 0;
    if (deeper) at = hit;
  }
  return at;
}

}  // namespace kv::platform
