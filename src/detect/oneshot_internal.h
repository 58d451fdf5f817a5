// Pieces that the two phases of the one-shot probe share. Internal.
#pragma once

#include <cstdint>
#include <string>

#include "config/detect_context.h"
#include "platform/uia_backend.h"

namespace kv::oneshot_detail {

// Tells which condition values the UI Automation client can build.
class ConditionMaker {
 public:
  explicit ConditionMaker(platform::Ref<platform::UiaClient> client) : client_(std::move(client)) {}
  bool makeable(const UiaCondition& condition);
  const platform::Ref<platform::UiaClient>& client() const { return client_; }

 private:
  platform::Ref<platform::UiaClient> client_;
};

// "type={}|class={}|id={}|name={}" of the element, safe for a log line.
std::string describe(const UiaElement& element);
// Whole milliseconds since the probe's clock started, with "ms".
std::string elapsed_text(std::uint32_t clock_start);
void oneshot_log(const std::string& text);

}  // namespace kv::oneshot_detail
