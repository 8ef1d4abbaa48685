// The host's one Base64 codec in both of its strictness modes: the file commands' bytes and the
// store's `$b64` values accept the same spellings, apart from blanks at the ends, and each refuses
// in its own words.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files_and_dpapi/strict_base64.h"

namespace {

using zeltor::Base64Decoded;
using zeltor::Base64Strictness;
using zeltor::decode_base64_strict;

struct Base64Case {
  std::string_view text;
  const char* bytes;    // the decoded bytes when the file commands accept the text
  const char* trimmed;  // else the file commands' refusal
  const char* exact;    // the `$b64` refusal; nullptr when it accepts (the same bytes)
};

TEST(Base64, both_modes_accept_one_spelling_per_byte_string_and_refuse_in_their_own_words) {
  const Base64Case cases[] = {
      {"", "", nullptr, nullptr},
      {"Zm9v", "foo", nullptr, nullptr},
      {"Zm8=", "fo", nullptr, nullptr},
      {"Zg==", "f", nullptr, nullptr},
      {"+/+/", "\xfb\xff\xbf", nullptr, nullptr},
      // Blanks at the ends: trimmed from file bytes, refused in a stored value.
      {" Zm9v\n", "foo", nullptr, "invalid input length 6 (not a multiple of 4)"},
      {"Zm9v\t\r  ", "foo", nullptr, "invalid symbol 0x09 at offset 4"},
      {"Zm 9", nullptr, "invalid base64 character", "invalid symbol 0x20 at offset 2"},
      {"Zm9", nullptr, "invalid base64: length must be a multiple of 4",
       "invalid input length 3 (not a multiple of 4)"},
      {"Zg==Zm9v", nullptr, "invalid base64: '=' padding only permitted in final quartet",
       "misplaced padding at offset 2"},
      {"Z===", nullptr, "invalid base64: malformed '=' padding", "misplaced padding at offset 1"},
      {"Zm=v", nullptr, "invalid base64: malformed '=' padding", "misplaced padding at offset 2"},
      {"====", nullptr, "invalid base64: malformed '=' padding", "misplaced padding at offset 0"},
      // The unused low bits of the last symbol must be zero.
      {"Zh==", nullptr, "invalid base64: non-zero trailing bits before '=='",
       "invalid last symbol 'h' at offset 1 (unused bits are not zero)"},
      {"Zm9=", nullptr, "invalid base64: non-zero trailing bits before '='",
       "invalid last symbol '9' at offset 2 (unused bits are not zero)"},
      // No URL-safe letters, nothing outside ASCII.
      {"Zm9-", nullptr, "invalid base64 character", "invalid symbol '-' at offset 3"},
      {"Zm9_", nullptr, "invalid base64 character", "invalid symbol '_' at offset 3"},
      {"Zm9\x80", nullptr, "invalid base64 character", "invalid symbol 0x80 at offset 3"},
  };
  for (const Base64Case& c : cases) {
    const Base64Decoded trimmed = decode_base64_strict(c.text);
    const Base64Decoded exact = decode_base64_strict(c.text, Base64Strictness::Exact);
    if (c.bytes) {
      EXPECT_TRUE(trimmed.ok()) << c.text << ": " << trimmed.error;
      EXPECT_EQ(std::string(trimmed.bytes.begin(), trimmed.bytes.end()), c.bytes) << c.text;
    } else {
      EXPECT_EQ(trimmed.error, c.trimmed) << c.text;
      EXPECT_TRUE(trimmed.bytes.empty()) << c.text;
    }
    if (c.exact) {
      EXPECT_EQ(exact.error, c.exact) << c.text;
      EXPECT_TRUE(exact.bytes.empty()) << c.text;
    } else {
      EXPECT_TRUE(exact.ok()) << c.text << ": " << exact.error;
      EXPECT_EQ(exact.bytes, trimmed.bytes) << c.text;
    }
  }
}

TEST(Base64, every_byte_string_round_trips_in_both_modes) {
  std::vector<std::uint8_t> bytes;
  for (int length = 0; length < 300; ++length) {
    const std::string text = zeltor::encode_base64(bytes);
    std::string appended = "x";
    zeltor::append_base64(appended, bytes);
    EXPECT_EQ(appended, "x" + text);
    EXPECT_EQ(decode_base64_strict(text).bytes, bytes) << text;
    EXPECT_EQ(decode_base64_strict(text, Base64Strictness::Exact).bytes, bytes) << text;
    bytes.push_back(static_cast<std::uint8_t>(length * 37 + 11));
  }
}

}  // namespace
