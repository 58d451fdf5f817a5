// Internals shared by the files of the UI Automation access layer.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/uia_types.h"

namespace kv::uia_detail {

std::atomic<std::uint32_t>& backoff_until_cell();

// An element's texts and rectangle from its cached properties, and which of
// them failed to read from the cache: only those may be read again live. The
// runtime-id key comes with them; empty when the cache holds none.
struct CachedTexts {
  NodeProperties properties;
  std::string runtime_key;
  bool name_failed = false, class_failed = false, id_failed = false, localized_failed = false;
  bool rect_failed = false;
};

// What an ElementReadScope remembers of one element object.
struct ElementReads {
  UiaElement element;  // keeps the object, and so its address, alive
  std::optional<CachedTexts> cached_texts;
  std::optional<NodeProperties> properties;
  std::optional<UiaElement> parent;
  std::optional<ElementRect> rect;
  std::optional<std::string> runtime_key;
};
// The entry of the element in the thread's open scope; none without a scope.
ElementReads* element_reads(const UiaElement& element);
void forget_chromium_roots();
void forget_made_conditions();

// Raw-view children through a walker without a cache request: first child,
// then each next sibling until none or a failure.
std::vector<UiaElement> raw_children(platform::UiaWalker& walker, const UiaElement& e);

}  // namespace kv::uia_detail
