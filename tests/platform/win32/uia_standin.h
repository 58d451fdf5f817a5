// A strict in-process stand-in for the system's UI Automation client, so that
// the COM backend runs where the system has none (Wine). It serves a small tree
// of elements as the documented interfaces do: cached reads only for what the
// element's cache request asked for, UIA_E_ELEMENTNOTAVAILABLE for a gone
// element, VT_EMPTY or the reserved not-supported value for a property an
// element lacks. It counts every reference and records what it was asked to do.
// Only the methods the backend calls are implemented; every other slot answers
// E_NOTIMPL and is counted. Owned by the test thread (one apartment).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/uia_backend.h"

namespace kv::test::uia_standin {

struct Element {
  int parent = -1;                               // index in World::elements; -1 for the desktop
  std::map<int, platform::PropValue> props;      // current values by property id
  std::set<int> not_supported;                   // answered with the reserved not-supported value
  std::set<platform::PatternId> patterns;        // offered control patterns
  std::optional<std::pair<int, int>> clickable;  // GetClickablePoint's answer
  bool dead = false;                             // gone: calls reaching it fail
  bool hung = false;                             // its program does not answer: calls wait for the time-out
};

// What the stand-in serves and what it saw. The runtime id of element i is
// {42, i}; the desktop is element 0 and children follow in their order here.
struct World {
  std::vector<Element> elements;
  std::set<int> unknown_properties;  // AddProperty refuses these
  bool has_automation8 = true;       // false: the system offers only CUIAutomation

  std::string created;  // the class the last instance was made of
  std::optional<std::uint32_t> connection_timeout_ms, transaction_timeout_ms;
  std::uint32_t longest_wait_ms = 0;  // longest single call into a hung element
  std::vector<std::string> actions;   // pattern actions and focus, in order
  int live_objects = 0;               // made and not yet released to zero
  int not_implemented_calls = 0;
  int extra_releases = 0;  // Release on an object already at zero

  std::vector<std::shared_ptr<void>> storage;  // every object made, freed with the world
};

// Registers both automation classes for the calling thread (whose COM
// apartment must exist) while it lives. Objects outlive it as long as the
// world does, so that a leak shows in `live_objects` instead of a crash.
class Registration {
 public:
  explicit Registration(World& world);
  ~Registration();
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  bool ok() const { return ok_; }
  // References on the reserved not-supported value beyond its own.
  static int not_supported_refs();

 private:
  bool ok_ = false;
  unsigned long cookies_[2] = {0, 0};
};

}  // namespace kv::test::uia_standin
