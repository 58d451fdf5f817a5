// The built-in enciphered rules document and its scrambled key and IV,
// generated at build time from resources/rules.json.
#pragma once

#include <span>

namespace kv {

std::span<const unsigned char> embedded_document();
std::span<const unsigned char> scrambled_document_key();
std::span<const unsigned char> scrambled_document_iv();

}  // namespace kv
