// RAII for Win32 handles and COM pointers (in the spirit of WIL, which does not
// build with MinGW). Windows only.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

namespace kv::win32 {

// Owns a handle-like value and releases it with Close when dropped.
template <class T, auto Close, T Invalid = T{}>
class unique_any {
 public:
  unique_any() = default;
  explicit unique_any(T value) : value_(value) {}
  unique_any(const unique_any&) = delete;
  unique_any& operator=(const unique_any&) = delete;
  unique_any(unique_any&& other) noexcept : value_(std::exchange(other.value_, Invalid)) {}
  unique_any& operator=(unique_any&& other) noexcept {
    if (this != &other) reset(std::exchange(other.value_, Invalid));
    return *this;
  }
  ~unique_any() { reset(); }

  T get() const { return value_; }
  explicit operator bool() const { return value_ != Invalid; }
  T release() { return std::exchange(value_, Invalid); }
  void reset(T value = Invalid) {
    if (value_ != Invalid) Close(value_);
    value_ = value;
  }
  T* put() {
    reset();
    return &value_;
  }

 private:
  T value_ = Invalid;
};

inline void close_handle(HANDLE h) { ::CloseHandle(h); }
inline void free_library(HMODULE h) { ::FreeLibrary(h); }
inline void reg_close(HKEY h) { ::RegCloseKey(h); }

using unique_handle = unique_any<HANDLE, close_handle>;
using unique_hmodule = unique_any<HMODULE, free_library>;
using unique_hkey = unique_any<HKEY, reg_close>;

// A counted COM reference: copying adds a reference, dropping releases it.
template <class I>
class com_ptr {
 public:
  com_ptr() = default;
  com_ptr(std::nullptr_t) {}
  // Adopts a reference the caller already owns.
  static com_ptr attach(I* raw) {
    com_ptr p;
    p.ptr_ = raw;
    return p;
  }
  com_ptr(const com_ptr& other) : ptr_(other.ptr_) {
    if (ptr_) ptr_->AddRef();
  }
  com_ptr(com_ptr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  com_ptr& operator=(com_ptr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~com_ptr() { reset(); }

  I* get() const { return ptr_; }
  I* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  void reset() {
    if (auto* p = std::exchange(ptr_, nullptr)) p->Release();
  }
  // Gives up the reference without releasing it (for abandoned objects).
  I* detach() { return std::exchange(ptr_, nullptr); }
  I** put() {
    reset();
    return &ptr_;
  }

 private:
  I* ptr_ = nullptr;
};

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

// The system's message for an error code, without its trailing line break.
std::string system_error_text(DWORD code);

}  // namespace kv::win32
