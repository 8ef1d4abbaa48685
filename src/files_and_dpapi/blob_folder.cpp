#include "files_and_dpapi/blob_folder.h"

#include <openssl/evp.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "files_and_dpapi/atomic_file_writer.h"
#include "files_and_dpapi/strict_base64.h"
#include "platform/file_io.h"
#include "platform/os_error.h"

namespace zeltor {
namespace {

constexpr std::size_t kSha256HexLength = 64;
constexpr std::string_view kBlobsFolder = "blobs";
constexpr std::string_view kNotHex = "invalid sha256_hex: contains non-hexadecimal character";

// Reads the whole blob file at the path; 0 or the errno of the failed step. The host writes
// blobs only as regular files, so a link in the file's place is not followed (a link to a
// device would be read without end) and anything but a regular file is refused. At most the
// size the file reported is read: a file that grows meanwhile then fails its hash check.
template <class Buffer>
int read_whole_file(const std::filesystem::path& path, Buffer& out) {
  platform::OpenedFile opened = platform::open_for_reading(path, platform::Links::DoNotFollow);
  if (!opened.ok()) return opened.error;
  const platform::FileStatus st = opened.file.status();
  if (!st.ok()) return st.error;
  if (st.kind == platform::FileKind::Folder) return EISDIR;
  if (st.kind != platform::FileKind::Regular) return EINVAL;
  if (st.size > SIZE_MAX / 2) return EFBIG;
  const auto size = static_cast<std::size_t>(st.size);
  return opened.file.read_to_end(size, size, out);
}

}  // namespace

Sha256HexRule check_sha256_hex(std::string_view text) {
  if (text.size() != kSha256HexLength) {
    return {{}, "invalid sha256_hex length: expected 64 hex characters, got " + std::to_string(text.size())};
  }
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {{}, std::string(kNotHex)};
  }
  return {std::move(lowered), {}};
}

bool constant_time_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

std::string sha256_hex_of(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 digest failed");
  }
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex += "0123456789abcdef"[digest[i] >> 4];
    hex += "0123456789abcdef"[digest[i] & 15];
  }
  return hex;
}

std::string blob_relative_path(std::string_view h) {
  return std::string(kBlobsFolder) + "/" + std::string(h.substr(0, 2)) + "/" + std::string(h);
}

std::filesystem::path blob_path(const std::filesystem::path& data_folder, std::string_view h) {
  return data_folder / kBlobsFolder / std::string(h.substr(0, 2)) / std::string(h);
}

namespace {

StoreBlobResult store_checked(const std::filesystem::path& data_folder, const std::string& h,
                              std::span<const std::uint8_t> bytes) {
  const std::string computed = sha256_hex_of(bytes);
  if (!constant_time_equal(computed, h)) return {{}, "blob sha256 mismatch: expected " + h + ", computed " + computed};

  const std::filesystem::path path = blob_path(data_folder, h);
  bool intact = false;
  if (platform::file_status(path, platform::Links::DoNotFollow).regular()) {
    std::vector<std::uint8_t> existing;
    // A file that cannot be read or no longer matches is damaged and is replaced below.
    intact = read_whole_file(path, existing) == 0 && constant_time_equal(sha256_hex_of(existing), h);
  }
  if (!intact) {
    if (std::string error = write_file_atomically(path, bytes); !error.empty()) return {{}, std::move(error)};
  }
  nlohmann::ordered_json info;
  info["sha256"] = h;
  info["byteSize"] = bytes.size();
  info["relPath"] = blob_relative_path(h);
  info["path"] = path.string();
  info["alreadyExisted"] = intact;
  return {std::move(info), {}};
}

std::span<const std::uint8_t> text_bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

StoreBlobResult store_blob(const std::filesystem::path& data_folder, std::string_view sha256_hex_text,
                           std::string_view data_b64) {
  Sha256HexRule rule = check_sha256_hex(sha256_hex_text);
  if (!rule.ok()) return {{}, std::move(rule.error)};
  Base64Decoded decoded = decode_base64_strict(data_b64);
  if (!decoded.ok()) return {{}, std::move(decoded.error)};
  return store_checked(data_folder, rule.hex, decoded.bytes);
}

StoreBlobResult store_blob_bytes(const std::filesystem::path& data_folder, std::string_view sha256_hex_text,
                                 std::span<const std::uint8_t> bytes) {
  Sha256HexRule rule = check_sha256_hex(sha256_hex_text);
  if (!rule.ok()) return {{}, std::move(rule.error)};
  return store_checked(data_folder, rule.hex, bytes);
}

ReadBlobBytesResult read_blob_bytes(const std::filesystem::path& data_folder, std::string_view sha256_hex_text) {
  Sha256HexRule rule = check_sha256_hex(sha256_hex_text);
  if (!rule.ok()) return {{}, std::move(rule.error)};
  const std::string& h = rule.hex;
  const std::filesystem::path path = blob_path(data_folder, h);
  std::string content;
  if (int e = read_whole_file(path, content))
    return {{}, "cannot read blob " + path.string() + ": " + os_error_text(e)};
  const std::string computed = sha256_hex_of(text_bytes(content));
  if (!constant_time_equal(computed, h)) {
    return {{}, "stored blob integrity verification failed for " + h + ": on-disk sha256 is " + computed};
  }
  return {std::move(content), {}};
}

ReadBlobResult read_blob(const std::filesystem::path& data_folder, std::string_view sha256_hex_text) {
  ReadBlobBytesResult read = read_blob_bytes(data_folder, sha256_hex_text);
  if (!read.ok()) return {{}, std::move(read.error)};
  return {encode_base64(text_bytes(read.bytes)), {}};
}

}  // namespace zeltor
