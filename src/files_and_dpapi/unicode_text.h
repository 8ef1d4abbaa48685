#pragma once

#include <string_view>

namespace zeltor {

// The text with Unicode white space (the White_Space property) removed from both ends. Bytes that
// are not valid UTF-8 count as non-space.
std::string_view trim_unicode_space(std::string_view text);

bool is_valid_utf8(std::string_view text);

}  // namespace zeltor
