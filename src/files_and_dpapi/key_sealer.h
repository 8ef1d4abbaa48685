#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/secret_bytes.h"

namespace zeltor {

// The key name under which the store keeps its database key. Only the host itself seals and opens
// it; the page's key commands refuse it, so the page can neither read nor replace it.
inline constexpr std::string_view kDatabaseKeyName = "db_key";

// The sealed file's path, or the error text.
struct SealKeyResult {
  std::filesystem::path path;
  std::string error;
  bool ok() const { return error.empty(); }
};

enum class OpenKeyStatus {
  Opened,
  NotFound,  // the key file does not exist; only then may a caller make a new key
  Failed,    // any other fault: unreadable, damaged, sealed for another user, master secret gone
};

// The opened secret, or why it could not be opened (error set for NotFound too).
struct OpenKeyResult {
  OpenKeyStatus status = OpenKeyStatus::Failed;
  SecretBytes secret;
  std::string error;
  bool ok() const { return status == OpenKeyStatus::Opened; }
  bool not_found() const { return status == OpenKeyStatus::NotFound; }
};

// Seals the secret (1 to 2^32-1 bytes) for the current user and writes keys/<name>.dpapi in the
// data folder in one atomic step.
SealKeyResult seal_key(const std::filesystem::path& data_folder, std::string_view name,
                       std::span<const std::uint8_t> secret);

// Opens keys/<name>.dpapi in the data folder. Never creates anything.
OpenKeyResult open_key(const std::filesystem::path& data_folder, std::string_view name);

// The same two operations with the secret as hex text: sealing accepts either letter case,
// opening answers lower case. The caller owns (and wipes) the hex texts.
SealKeyResult seal_key_hex(const std::filesystem::path& data_folder, std::string_view name,
                           std::string_view secret_hex);
struct OpenKeyHexResult {
  OpenKeyStatus status = OpenKeyStatus::Failed;
  std::string secret_hex;  // wiped by the caller after use
  std::string error;
  bool ok() const { return status == OpenKeyStatus::Opened; }
};
OpenKeyHexResult open_key_hex(const std::filesystem::path& data_folder, std::string_view name);

// The key-name rules: the empty text when the name may be used, else the first rule's message.
std::string key_name_error(std::string_view name);

// True when the text before its first full stop, trimmed and upper-cased, is CON, PRN, AUX, NUL,
// COM1-COM9 or LPT1-LPT9.
bool is_reserved_device_name(std::string_view text);

// The path keys/<name>.dpapi inside the data folder.
std::filesystem::path sealed_key_path(const std::filesystem::path& data_folder, std::string_view name);

}  // namespace zeltor
