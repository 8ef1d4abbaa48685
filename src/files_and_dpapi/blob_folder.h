#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zeltor {

// The hash text lowered to 64 lower-case hex digits, or why it is refused.
struct Sha256HexRule {
  std::string hex;
  std::string error;
  bool ok() const { return error.empty(); }
};
Sha256HexRule check_sha256_hex(std::string_view text);

// Equal texts, compared without an early exit so the time taken does not tell where they differ.
bool constant_time_equal(std::string_view a, std::string_view b);

std::string sha256_hex_of(std::span<const std::uint8_t> bytes);

// "blobs/<h0h1>/<h>" and the file's full path inside the data folder, for a checked hash.
std::string blob_relative_path(std::string_view sha256_hex);
std::filesystem::path blob_path(const std::filesystem::path& data_folder, std::string_view sha256_hex);

// Stores the Base64 bytes under their hash unless an intact copy is there already; the answer is
// {sha256, byteSize, relPath, path, alreadyExisted} in that order.
struct StoreBlobResult {
  nlohmann::ordered_json info;
  std::string error;
  bool ok() const { return error.empty(); }
};
StoreBlobResult store_blob(const std::filesystem::path& data_folder, std::string_view sha256_hex_text,
                           std::string_view data_b64);
// The same with the bytes as they are.
StoreBlobResult store_blob_bytes(const std::filesystem::path& data_folder, std::string_view sha256_hex_text,
                                 std::span<const std::uint8_t> bytes);

// The stored bytes as Base64, after checking that they still hash to their name.
struct ReadBlobResult {
  std::string data_b64;
  std::string error;
  bool ok() const { return error.empty(); }
};
ReadBlobResult read_blob(const std::filesystem::path& data_folder, std::string_view sha256_hex_text);

// The same with the bytes as they are.
struct ReadBlobBytesResult {
  std::string bytes;
  std::string error;
  bool ok() const { return error.empty(); }
};
ReadBlobBytesResult read_blob_bytes(const std::filesystem::path& data_folder, std::string_view sha256_hex_text);

}  // namespace zeltor
