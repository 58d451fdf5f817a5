// The peak heap growth of a stretch of code, for tests that bound what a
// hostile input may cost. It counts through the address sanitizer's allocator
// hooks, so it measures only in sanitizer builds; elsewhere it is unavailable.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace kv::test {

class HeapMeter {
 public:
  // Starts counting from zero; one meter at a time.
  HeapMeter() {
    current_ = 0;
    peak_ = 0;
    active_ = install();
  }
  ~HeapMeter() { active_ = false; }
  HeapMeter(const HeapMeter&) = delete;
  HeapMeter& operator=(const HeapMeter&) = delete;

  static bool available() { return install(); }
  // The most bytes held at once above what was held at the start.
  std::int64_t peak_bytes() const { return peak_.load(); }

 private:
  static bool install() {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps a few hook slots and never frees one: install once.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
    return installed;
#else
    return false;
#endif
  }
#if defined(__SANITIZE_ADDRESS__)
  static void on_malloc(const volatile void*, std::size_t size) {
    if (!active_.load(std::memory_order_relaxed)) return;
    const std::int64_t now = current_.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
    std::int64_t peak = peak_.load(std::memory_order_relaxed);
    while (now > peak && !peak_.compare_exchange_weak(peak, now)) {
    }
  }
  static void on_free(const volatile void* p) {
    if (!active_.load(std::memory_order_relaxed) || p == nullptr) return;
    current_.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(p)));
  }
#endif

  static inline std::atomic<bool> active_{false};
  static inline std::atomic<std::int64_t> current_{0};
  static inline std::atomic<std::int64_t> peak_{0};
};

}  // namespace kv::test
