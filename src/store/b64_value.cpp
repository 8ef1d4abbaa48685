#include "store/b64_value.h"

#include <array>
#include <cstdio>

namespace zeltor {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_decode_table() {
  std::array<std::int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto kDecode = make_decode_table();

std::string describe_symbol(unsigned char c) {
  char text[16];
  if (c >= 0x21 && c <= 0x7e) std::snprintf(text, sizeof text, "'%c'", c);
  else std::snprintf(text, sizeof text, "0x%02x", c);
  return text;
}

}  // namespace

B64Value decode_b64_value(std::string_view text) {
  B64Value result;
  if (text.size() % 4 != 0) {
    result.error = "invalid input length " + std::to_string(text.size()) + " (not a multiple of 4)";
    return result;
  }
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t data_symbols = text.size() - padding;
  for (std::size_t i = 0; i < data_symbols; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (kDecode[c] < 0) {
      result.error = c == '=' ? "misplaced padding at offset " + std::to_string(i)
                              : "invalid symbol " + describe_symbol(c) + " at offset " + std::to_string(i);
      return result;
    }
  }
  result.bytes.reserve(data_symbols * 3 / 4);
  std::uint32_t group = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data_symbols; ++i) {
    group = (group << 6) | static_cast<std::uint32_t>(kDecode[static_cast<unsigned char>(text[i])]);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      result.bytes.push_back(static_cast<std::uint8_t>(group >> bits));
      group &= (1u << bits) - 1;
    }
  }
  // Leftover bits belong to no byte; they must be zero or the text is a second spelling.
  if (group != 0) {
    const std::size_t last = data_symbols - 1;
    result.bytes.clear();
    result.error = "invalid last symbol " + describe_symbol(static_cast<unsigned char>(text[last])) +
                   " at offset " + std::to_string(last) + " (unused bits are not zero)";
  }
  return result;
}

void append_b64(std::string& out, std::span<const std::uint8_t> bytes) {
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t g = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out.push_back(kAlphabet[g >> 18]);
    out.push_back(kAlphabet[(g >> 12) & 63]);
    out.push_back(kAlphabet[(g >> 6) & 63]);
    out.push_back(kAlphabet[g & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const std::uint32_t g = std::uint32_t{bytes[i]} << 16;
    out.push_back(kAlphabet[g >> 18]);
    out.push_back(kAlphabet[(g >> 12) & 63]);
    out.append("==");
  } else if (rest == 2) {
    const std::uint32_t g = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
    out.push_back(kAlphabet[g >> 18]);
    out.push_back(kAlphabet[(g >> 12) & 63]);
    out.push_back(kAlphabet[(g >> 6) & 63]);
    out.push_back('=');
  }
}

}  // namespace zeltor
