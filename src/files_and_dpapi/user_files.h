#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zeltor {

inline constexpr std::uint64_t kImportSizeLimit = 536870912;

// The bytes of a file the user named, as Base64, or the error text. The limit is a parameter
// only so tests can reach it with small files; the command passes kImportSizeLimit.
struct ImportedFile {
  std::string data_b64;
  std::string error;
  bool ok() const { return error.empty(); }
};
ImportedFile import_user_file(std::string_view src_path, std::uint64_t size_limit = kImportSizeLimit);
// The same with the bytes as they are (in `data_b64`'s place, unencoded).
ImportedFile import_user_file_bytes(std::string_view src_path, std::uint64_t size_limit = kImportSizeLimit);

// Writes the Base64 bytes to a path the user named; the answer is {path, byteSize}.
struct ExportedFile {
  nlohmann::ordered_json info;
  std::string error;
  bool ok() const { return error.empty(); }
};
ExportedFile export_user_file(std::string_view dest_path, std::string_view data_b64);
ExportedFile export_user_file_bytes(std::string_view dest_path, std::span<const std::uint8_t> bytes);

}  // namespace zeltor
