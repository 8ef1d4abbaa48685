#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeltor {

// The host's one Base64 codec: the standard alphabet with '=' padding and no line breaks, as file
// bytes cross the command boundary and as the store's `$b64` form of a BLOB.
std::string encode_base64(std::span<const std::uint8_t> bytes);
// The same, appended to `out`.
void append_base64(std::string& out, std::span<const std::uint8_t> bytes);

struct Base64Decoded {
  std::vector<std::uint8_t> bytes;
  std::string error;  // set when the text is refused
  bool ok() const { return error.empty(); }
};

// Both read strictly, so each byte string has one spelling: padding only where the length needs
// it, zero unused bits, no inner white space, no URL-safe letters. They differ at the ends and in
// how a refusal reads.
enum class Base64Strictness {
  // File bytes: the four ASCII blanks are trimmed from the ends.
  TrimmedEnds,
  // The `$b64` form: not even blanks at the ends; a refusal names the offset, e.g. "invalid
  // symbol ' ' at offset 4".
  Exact,
};

Base64Decoded decode_base64_strict(std::string_view text, Base64Strictness strictness = Base64Strictness::TrimmedEnds);

}  // namespace zeltor
