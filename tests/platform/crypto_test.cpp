#include <gtest/gtest.h>

#include <string>

#include "platform/crypto.h"

namespace kv::platform {
namespace {

std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Sha256, KnownDigestsOneShotAndStreamed) {
  EXPECT_EQ(hex_digest(sha256(bytes(""))), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex_digest(sha256(bytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  Sha256 streamed;
  streamed.update(bytes("a"));
  streamed.update(bytes("bc"));
  EXPECT_EQ(hex_digest(streamed.finish()), hex_digest(sha256(bytes("abc"))));
}

}  // namespace
}  // namespace kv::platform
