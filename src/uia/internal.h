// Internals shared by the files of the UI Automation access layer.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/uia_types.h"

namespace kv::uia_detail {

std::atomic<std::uint32_t>& backoff_until_cell();
void forget_chromium_roots();

// Raw-view children through a walker without a cache request: first child,
// then each next sibling until none or a failure.
std::vector<UiaElement> raw_children(platform::UiaWalker& walker, const UiaElement& e);

}  // namespace kv::uia_detail
