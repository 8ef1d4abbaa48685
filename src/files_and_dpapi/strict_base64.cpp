#include "files_and_dpapi/strict_base64.h"

#include <array>
#include <cstdio>

namespace zeltor {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The file commands' refusals.
constexpr std::string_view kLengthNotQuartets = "invalid base64: length must be a multiple of 4";
constexpr std::string_view kPaddingNotFinal = "invalid base64: '=' padding only permitted in final quartet";
constexpr std::string_view kMalformedPadding = "invalid base64: malformed '=' padding";
constexpr std::string_view kBadCharacter = "invalid base64 character";
constexpr std::string_view kTrailingBitsTwo = "invalid base64: non-zero trailing bits before '=='";
constexpr std::string_view kTrailingBitsOne = "invalid base64: non-zero trailing bits before '='";

constexpr std::array<std::int8_t, 256> make_values() {
  std::array<std::int8_t, 256> values{};
  for (auto& v : values) v = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return values;
}
constexpr std::array<std::int8_t, 256> kValues = make_values();

int value_of(char c) { return kValues[static_cast<unsigned char>(c)]; }

bool is_edge_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

Base64Decoded refused(std::string message) { return {{}, std::move(message)}; }

std::string describe_symbol(unsigned char c) {
  char text[16];
  if (c >= 0x21 && c <= 0x7e) std::snprintf(text, sizeof text, "'%c'", c);
  else std::snprintf(text, sizeof text, "0x%02x", c);
  return text;
}

// The file commands read quartet by quartet, so a misplaced '=' is named for the quartet that holds
// the first symbol outside the alphabet.
std::string_view quartet_fault(std::string_view text, std::size_t at) {
  const std::size_t start = at - at % 4;
  const char c1 = text[start], c2 = text[start + 1], c3 = text[start + 2], c4 = text[start + 3];
  if (c4 == '=' && start + 4 != text.size()) return kPaddingNotFinal;
  if (c1 == '=' || c2 == '=' || (c3 == '=' && c4 != '=')) return kMalformedPadding;
  return kBadCharacter;
}

std::string symbol_fault(std::string_view text, std::size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  if (c == '=') return "misplaced padding at offset " + std::to_string(at);
  return "invalid symbol " + describe_symbol(c) + " at offset " + std::to_string(at);
}

}  // namespace

void append_base64(std::string& out, std::span<const std::uint8_t> bytes) {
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

std::string encode_base64(std::span<const std::uint8_t> bytes) {
  std::string out;
  append_base64(out, bytes);
  return out;
}

Base64Decoded decode_base64_strict(std::string_view text, Base64Strictness strictness) {
  const bool exact = strictness == Base64Strictness::Exact;
  if (!exact) {
    while (!text.empty() && is_edge_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_edge_blank(text.back())) text.remove_suffix(1);
  }
  if (text.size() % 4 != 0) {
    if (exact) return refused("invalid input length " + std::to_string(text.size()) + " (not a multiple of 4)");
    return refused(std::string(kLengthNotQuartets));
  }

  // One or two '=' may end the text; every other symbol must be of the alphabet.
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t data_symbols = text.size() - padding;
  for (std::size_t i = 0; i < data_symbols; ++i) {
    if (value_of(text[i]) < 0) return refused(exact ? symbol_fault(text, i) : std::string(quartet_fault(text, i)));
  }

  Base64Decoded result;
  result.bytes.reserve(data_symbols * 3 / 4);
  std::uint32_t group = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data_symbols; ++i) {
    group = (group << 6) | static_cast<std::uint32_t>(value_of(text[i]));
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
    if (!exact) return refused(std::string(padding == 2 ? kTrailingBitsTwo : kTrailingBitsOne));
    return refused("invalid last symbol " + describe_symbol(static_cast<unsigned char>(text[last])) + " at offset " +
                   std::to_string(last) + " (unused bits are not zero)");
  }
  return result;
}

}  // namespace zeltor
