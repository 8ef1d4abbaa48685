#include "files_and_dpapi/strict_base64.h"

#include <array>

namespace zeltor {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::string_view kLengthNotQuartets = "invalid base64: length must be a multiple of 4";
constexpr std::string_view kPaddingNotFinal = "invalid base64: '=' padding only permitted in final quartet";
constexpr std::string_view kMalformedPadding = "invalid base64: malformed '=' padding";
constexpr std::string_view kBadCharacter = "invalid base64 character";
constexpr std::string_view kTrailingBitsTwo = "invalid base64: non-zero trailing bits before '=='";
constexpr std::string_view kTrailingBitsOne = "invalid base64: non-zero trailing bits before '='";

constexpr std::array<std::int8_t, 256> make_values() {
  std::array<std::int8_t, 256> values{};
  for (auto& v : values) v = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return values;
}
constexpr std::array<std::int8_t, 256> kValues = make_values();

int value_of(char c) { return kValues[static_cast<unsigned char>(c)]; }

bool is_edge_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

Base64Decoded refused(std::string_view message) { return {{}, std::string(message)}; }

}  // namespace

std::string encode_base64(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    out += kAlphabet[n >> 18];
    out += kAlphabet[n >> 12 & 63];
    out += kAlphabet[n >> 6 & 63];
    out += kAlphabet[n & 63];
  }
  if (bytes.size() - i == 1) {
    const std::uint32_t n = bytes[i] << 16;
    out += kAlphabet[n >> 18];
    out += kAlphabet[n >> 12 & 63];
    out += "==";
  } else if (bytes.size() - i == 2) {
    const std::uint32_t n = bytes[i] << 16 | bytes[i + 1] << 8;
    out += kAlphabet[n >> 18];
    out += kAlphabet[n >> 12 & 63];
    out += kAlphabet[n >> 6 & 63];
    out += '=';
  }
  return out;
}

Base64Decoded decode_base64_strict(std::string_view text) {
  while (!text.empty() && is_edge_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_edge_blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return {};
  if (text.size() % 4 != 0) return refused(kLengthNotQuartets);

  Base64Decoded result;
  result.bytes.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const char c1 = text[at], c2 = text[at + 1], c3 = text[at + 2], c4 = text[at + 3];
    const bool last = at + 4 == text.size();
    if (c4 == '=' && !last) return refused(kPaddingNotFinal);
    if (c1 == '=' || c2 == '=' || (c3 == '=' && c4 != '=')) return refused(kMalformedPadding);
    const int v1 = value_of(c1), v2 = value_of(c2);
    if (v1 < 0 || v2 < 0) return refused(kBadCharacter);
    if (c3 == '=') {
      if ((v2 & 15) != 0) return refused(kTrailingBitsTwo);
      result.bytes.push_back(static_cast<std::uint8_t>(v1 << 2 | v2 >> 4));
      continue;
    }
    const int v3 = value_of(c3);
    if (v3 < 0) return refused(kBadCharacter);
    if (c4 == '=') {
      if ((v3 & 3) != 0) return refused(kTrailingBitsOne);
      result.bytes.push_back(static_cast<std::uint8_t>(v1 << 2 | v2 >> 4));
      result.bytes.push_back(static_cast<std::uint8_t>((v2 & 15) << 4 | v3 >> 2));
      continue;
    }
    const int v4 = value_of(c4);
    if (v4 < 0) return refused(kBadCharacter);
    result.bytes.push_back(static_cast<std::uint8_t>(v1 << 2 | v2 >> 4));
    result.bytes.push_back(static_cast<std::uint8_t>((v2 & 15) << 4 | v3 >> 2));
    result.bytes.push_back(static_cast<std::uint8_t>((v3 & 3) << 6 | v4));
  }
  return result;
}

}  // namespace zeltor
