#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace zeltor {

// Writes the whole content so a reader sees the old file or the complete new one, never part.
// Returns the empty text on success, else the error text.
std::string write_file_atomically(const std::filesystem::path& target, std::span<const std::uint8_t> content);

}  // namespace zeltor
