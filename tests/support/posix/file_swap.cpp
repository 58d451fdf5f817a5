#include "support/file_swap.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "support/sandbox.h"

namespace kv::test {

struct SwapOnRead::Impl {
  std::filesystem::path path;
  std::filesystem::path planted;
  int watch = -1;
  int wake[2] = {-1, -1};
  std::atomic<bool> swapped{false};
  std::atomic<bool> held{false};

  // A descriptor of this process still open on the file that was at the path
  // (the kernel names it "(deleted)" once another file took the name).
  bool still_held() const {
    std::error_code canonical_ec;
    const std::string gone =
        (std::filesystem::weakly_canonical(path.parent_path(), canonical_ec) / path.filename()).string() + " (deleted)";
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
      std::error_code link_ec;
      if (std::filesystem::read_symlink(fd.path(), link_ec).string() == gone) return true;
    }
    return false;
  }
  std::thread thread;

  // The first open after a write is the reader's.
  void run() {
    bool written = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      pollfd fds[2] = {{watch, POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 || fds[1].revents) return;
      const ssize_t n = ::read(watch, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->len == 0 || path.filename() != event->name) continue;
        if (event->mask & IN_CLOSE_WRITE) written = true;
        if ((event->mask & IN_OPEN) && written) {
          std::error_code ec;
          std::filesystem::rename(planted, path, ec);
          held = !ec && still_held();
          swapped = !ec;
          return;
        }
      }
    }
  }
};

SwapOnRead::SwapOnRead(std::string path, std::string_view replacement) : impl_(std::make_unique<Impl>()) {
  impl_->path = path;
  impl_->planted = path + ".planted";
  write_text(impl_->planted.string(), replacement);
  impl_->watch = inotify_init1(IN_CLOEXEC);
  if (impl_->watch < 0 || ::pipe(impl_->wake) != 0 ||
      inotify_add_watch(impl_->watch, impl_->path.parent_path().c_str(), IN_OPEN | IN_CLOSE_WRITE) < 0) {
    return;
  }
  impl_->thread = std::thread([this] { impl_->run(); });
}

SwapOnRead::~SwapOnRead() {
  if (impl_->thread.joinable()) {
    [[maybe_unused]] const ssize_t n = ::write(impl_->wake[1], "x", 1);
    impl_->thread.join();
  }
  for (int fd : {impl_->watch, impl_->wake[0], impl_->wake[1]})
    if (fd >= 0) ::close(fd);
  std::error_code ec;
  std::filesystem::remove(impl_->planted, ec);
}

bool SwapOnRead::available() const { return impl_->thread.joinable(); }

bool SwapOnRead::swapped() const { return impl_->swapped; }

bool SwapOnRead::swapped_while_held() const { return impl_->held; }

}  // namespace kv::test
