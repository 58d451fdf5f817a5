// What the last passes learnt of a few elements, by key, for a while: the
// passes of a pointer moving over a page meet the same page sections and boxes
// pass after pass, and need not fetch them again.
//
// Threads: any; its own lock guards it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace kv {

template <class Value>
class RecentByKey {
 public:
  RecentByKey(std::uint32_t lifetime_ms, std::size_t kept) : lifetime_ms_(lifetime_ms), kept_(kept) {}

  // What was kept under the key less than the lifetime ago. An empty key is
  // never kept: an element without a runtime id cannot be told again.
  std::optional<Value> find(const std::string& key, std::uint32_t now) const {
    if (key.empty()) return std::nullopt;
    std::lock_guard guard(lock_);
    for (const Entry& entry : entries_)
      if (entry.key == key && platform::ticks_since(now, entry.tick) < lifetime_ms_) return entry.value;
    return std::nullopt;
  }

  // Keeps the value in place of the key's earlier one; the oldest goes when
  // `kept` are held.
  void keep(const std::string& key, std::uint32_t now, Value value) {
    if (key.empty()) return;
    std::lock_guard guard(lock_);
    std::erase_if(entries_, [&](const Entry& entry) {
      return entry.key == key || platform::ticks_since(now, entry.tick) >= lifetime_ms_;
    });
    if (entries_.size() >= kept_) entries_.erase(entries_.begin());
    entries_.push_back({key, now, std::move(value)});
  }

  void clear() {
    std::lock_guard guard(lock_);
    entries_.clear();
  }

 private:
  struct Entry {
    std::string key;
    std::uint32_t tick = 0;
    Value value;
  };
  const std::uint32_t lifetime_ms_;
  const std::size_t kept_;
  mutable std::mutex lock_;
  std::vector<Entry> entries_;
};

}  // namespace kv
