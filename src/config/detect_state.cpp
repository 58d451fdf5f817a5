#include "config/detect_state.h"

namespace kv {

DynamicIgnoreList::Added DynamicIgnoreList::add(const std::string& name) {
  Added out;
  if (!names_.insert(name).second) return out;
  out.added = true;
  order_.push_back(name);
  if (order_.size() > kCapacity) {
    out.evicted = std::move(order_.front());
    order_.pop_front();
    names_.erase(*out.evicted);
  }
  return out;
}

}  // namespace kv
