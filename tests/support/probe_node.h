// An element that reports when its last reference goes: tests of resets that
// must abandon element references (never release them) watch it.
#pragma once

#include "platform/uia_backend.h"

namespace kv::test {

class ProbeNode : public platform::UiaNode {
 public:
  explicit ProbeNode(bool& destroyed) : destroyed_(destroyed) {}
  ~ProbeNode() override { destroyed_ = true; }

 private:
  bool& destroyed_;
};

}  // namespace kv::test
