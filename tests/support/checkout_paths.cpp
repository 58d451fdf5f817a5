#include "support/checkout_paths.h"

namespace kv::test {

std::string checkout_path(std::string_view relative) { return std::string(KV_CHECKOUT_DIR "/").append(relative); }

}  // namespace kv::test
