// Windows tells nobody about a file being opened: the swap never watches here.
#include "support/file_swap.h"

namespace kv::test {

struct SwapOnRead::Impl {};

SwapOnRead::SwapOnRead(std::string, std::string_view) : impl_(std::make_unique<Impl>()) {}
SwapOnRead::~SwapOnRead() = default;
bool SwapOnRead::available() const { return false; }
bool SwapOnRead::swapped() const { return false; }
bool SwapOnRead::swapped_while_held() const { return false; }

}  // namespace kv::test
