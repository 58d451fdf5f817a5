// Compiled regular expressions over ICU. Immutable and shareable between threads;
// every match is time-limited so that hostile outside text cannot stall a thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class Regex {
 public:
  using Groups = std::vector<std::optional<std::string>>;

  // Compiles the pattern exactly as written (inline flags such as "(?i)" are the
  // way to set options). None when it does not compile or no engine is available.
  static std::optional<Regex> compile(std::string_view pattern);

  // A match anywhere in the text. A match that runs out of time counts as none.
  bool is_match(std::string_view text) const;

  // Groups of the first match (index 0 is the whole match; a group that did
  // not take part is absent), or none. `timed_out`, when given, tells whether
  // the search ran out of time. With `within`, only a match that lies in the
  // first `within` UTF-16 units of the text is looked for; anchors and
  // lookarounds still see the whole text, so a match cut short there is none.
  std::optional<Groups> captures(std::string_view text, bool* timed_out = nullptr,
                                 std::optional<std::size_t> within = std::nullopt) const;

  // Every non-overlapping match, whole.
  std::vector<std::string> find_all(std::string_view text) const;

  const std::string& pattern() const;

  // Whether an ASCII text, given lower-cased, cannot hold a match: it holds
  // none of the words every match needs. Told without the engine, for a
  // caller that tests many patterns on one text and lower-cases it once.
  bool rules_out_ascii(std::string_view lowered) const;

  // True when a regex engine is available (always on Linux; on Windows when the
  // system's icu.dll exists).
  static bool engine_available();

  struct Impl;  // opaque; public only so the matcher helpers can name it

 private:
  explicit Regex(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
};

}  // namespace kv
