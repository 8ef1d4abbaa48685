#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeltor {

// Standard Base64 with '=' padding and no line breaks, as file bytes cross the command boundary.
std::string encode_base64(std::span<const std::uint8_t> bytes);

struct Base64Decoded {
  std::vector<std::uint8_t> bytes;
  std::string error;  // set when the text is refused
  bool ok() const { return error.empty(); }
};

// Decodes strictly: padding only where the length needs it, zero unused bits, no inner white
// space, no URL-safe letters. Only the four ASCII blanks are trimmed from the ends.
Base64Decoded decode_base64_strict(std::string_view text);

}  // namespace zeltor
