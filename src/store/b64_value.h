#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeltor {

// The `$b64` form of a BLOB. Stricter than the file commands' decoder: not even blanks at the
// ends. Standard alphabet with exactly the padding the length needs; no white space, no stray symbol,
// and the unused low bits of the last symbol must be zero, so each byte string has one spelling.
struct B64Value {
  std::vector<std::uint8_t> bytes;
  std::string error;  // the fault, e.g. "invalid symbol ' ' at offset 4"
  bool ok() const { return error.empty(); }
};
B64Value decode_b64_value(std::string_view text);

// Standard alphabet with '=' padding, appended to `out`.
void append_b64(std::string& out, std::span<const std::uint8_t> bytes);

}  // namespace zeltor
