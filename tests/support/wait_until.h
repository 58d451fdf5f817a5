// Polls a condition until it holds or the limit passes; for tests that watch
// other threads and windows. The default limit is generous: on a loaded
// machine other threads and Wine's message loop run seconds late, and a
// condition that holds ends the wait at once.
#pragma once

#include <chrono>
#include <thread>

namespace kv::test {

template <class Pred>
bool wait_until(Pred pred, std::chrono::milliseconds limit = std::chrono::milliseconds(30000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace kv::test
