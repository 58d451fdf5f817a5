#include "capture/cells.h"

#include <new>

namespace kv {

CaptureCells& capture_cells() {
  static CaptureCells cells;
  return cells;
}

void reset_capture_cells() {
  CaptureCells& c = capture_cells();
  c.~CaptureCells();
  new (&c) CaptureCells();
}

}  // namespace kv
