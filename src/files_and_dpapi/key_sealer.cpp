#include "files_and_dpapi/key_sealer.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "files_and_dpapi/atomic_file_writer.h"
#include "files_and_dpapi/unicode_text.h"
#include "platform/file_io.h"
#include "platform/os_error.h"
#include "platform/private_folders.h"
#include "platform/user_secret_sealer.h"

namespace zeltor {
namespace {

constexpr std::size_t kMaxKeyNameBytes = 128;
constexpr std::uint64_t kMaxPayloadBytes = 0xFFFFFFFFull;
// The sealed form carries its own header and tag, so the largest payload seals to a little more
// than the payload limit; that file must still open.
constexpr std::uint64_t kMaxSealedBytes = kMaxPayloadBytes + kSealedOverheadMax;
constexpr std::string_view kSealDescription = "Zeltor";
constexpr std::string_view kKeysFolder = "keys";
constexpr std::string_view kSealedExtension = ".dpapi";

constexpr std::string_view kNameEmpty = "key name must not be empty";
constexpr std::string_view kNameTooLong = "key name exceeds maximum length of 128 characters";
constexpr std::string_view kNameEnds = "key name must not start with '.' or '-' or end with '.'";
constexpr std::string_view kNameDoubleDot = "key name must not contain '..'";
constexpr std::string_view kNameCharacters = "key name may only contain ASCII letters, digits, '_', '-', or '.'";
constexpr std::string_view kNameReserved = "key name must not use a reserved Windows device name";
constexpr std::string_view kSecretEmpty = "secret_hex must not be empty";
constexpr std::string_view kSecretOdd = "secret_hex must contain an even number of hexadecimal characters";
constexpr std::string_view kSecretNotHex = "secret_hex contains a non-hexadecimal character";
constexpr std::string_view kPayloadTooLarge = "key payload exceeds DPAPI size limit";
constexpr std::string_view kProtectEmpty = "DPAPI CryptProtectData returned an empty output buffer";
constexpr std::string_view kCiphertextEmpty = "DPAPI ciphertext file is empty";
constexpr std::string_view kCiphertextTooLarge = "DPAPI ciphertext exceeds size limit";
constexpr std::string_view kUnprotectEmpty = "DPAPI CryptUnprotectData returned an empty plaintext buffer";

std::string hex8(int code) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(code));
  return text;
}

std::string protect_failed(int code) { return "DPAPI CryptProtectData failed (win32 error 0x" + hex8(code) + ")"; }

std::string unprotect_rejected(int code) {
  return "DPAPI CryptUnprotectData rejected sealed key (tampered, corrupted, or wrong Windows account; win32 error 0x" +
         hex8(code) + ")";
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Name rules and size checks are done; seals, makes keys/ and writes the file.
SealKeyResult seal_checked(const std::filesystem::path& data_folder, std::string_view name,
                           std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> sealed;
  if (int e = seal_for_user(payload, kSealDescription, name, sealed)) return {{}, protect_failed(e)};
  if (sealed.empty()) return {{}, std::string(kProtectEmpty)};

  const std::filesystem::path keys = data_folder / kKeysFolder;
  if (int e = make_private_folders(keys))
    return {{}, "cannot create keys directory " + keys.string() + ": " + os_error_text(e)};
  const std::filesystem::path target = sealed_key_path(data_folder, name);
  if (std::string error = write_file_atomically(target, sealed); !error.empty()) return {{}, std::move(error)};
  return {target, {}};
}

}  // namespace

bool is_reserved_device_name(std::string_view text) {
  std::string upper(trim_unicode_space(text.substr(0, text.find('.'))));
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
         upper[3] <= '9';
}

std::string key_name_error(std::string_view name) {
  if (name.empty()) return std::string(kNameEmpty);
  if (name.size() > kMaxKeyNameBytes) return std::string(kNameTooLong);
  if (name.front() == '.' || name.front() == '-' || name.back() == '.') return std::string(kNameEnds);
  if (name.find("..") != std::string_view::npos) return std::string(kNameDoubleDot);
  for (char c : name) {
    const bool allowed =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!allowed) return std::string(kNameCharacters);
  }
  if (is_reserved_device_name(name)) return std::string(kNameReserved);
  return {};
}

std::filesystem::path sealed_key_path(const std::filesystem::path& data_folder, std::string_view name) {
  return data_folder / kKeysFolder / (std::string(name) + std::string(kSealedExtension));
}

SealKeyResult seal_key(const std::filesystem::path& data_folder, std::string_view name,
                       std::span<const std::uint8_t> secret) {
  if (std::string error = key_name_error(name); !error.empty()) return {{}, std::move(error)};
  if (secret.empty()) return {{}, std::string(kSecretEmpty)};
  if (secret.size() > kMaxPayloadBytes) return {{}, std::string(kPayloadTooLarge)};
  return seal_checked(data_folder, name, secret);
}

SealKeyResult seal_key_hex(const std::filesystem::path& data_folder, std::string_view name,
                           std::string_view secret_hex) {
  if (std::string error = key_name_error(name); !error.empty()) return {{}, std::move(error)};
  if (secret_hex.empty()) return {{}, std::string(kSecretEmpty)};
  if (secret_hex.size() % 2 != 0) return {{}, std::string(kSecretOdd)};
  // Every character is checked before anything is decoded, so a refused text leaves no bytes.
  for (char c : secret_hex) {
    if (hex_value(c) < 0) return {{}, std::string(kSecretNotHex)};
  }
  if (secret_hex.size() / 2 > kMaxPayloadBytes) return {{}, std::string(kPayloadTooLarge)};
  SecretBytes payload(secret_hex.size() / 2);
  for (std::size_t i = 0; i < payload.size(); ++i) {
    payload.data()[i] = static_cast<std::uint8_t>(hex_value(secret_hex[2 * i]) << 4 | hex_value(secret_hex[2 * i + 1]));
  }
  return seal_checked(data_folder, name, payload.span());
}

OpenKeyResult open_key(const std::filesystem::path& data_folder, std::string_view name) {
  if (std::string error = key_name_error(name); !error.empty()) return {OpenKeyStatus::Failed, {}, std::move(error)};
  const std::filesystem::path path = sealed_key_path(data_folder, name);
  auto read_failure = [&](int e) {
    return OpenKeyResult{e == ENOENT ? OpenKeyStatus::NotFound : OpenKeyStatus::Failed,
                         {},
                         "cannot read sealed key file " + path.string() + ": " + os_error_text(e)};
  };

  // Non-blocking, so a FIFO put in place of a key file cannot hold the call.
  platform::OpenedFile opened = platform::open_for_reading(path);
  if (!opened.ok()) return read_failure(opened.error);
  const platform::FileStatus st = opened.file.status();
  if (!st.ok()) return read_failure(st.error);
  if (st.kind == platform::FileKind::Folder) return read_failure(EISDIR);
  if (st.kind != platform::FileKind::Regular) return read_failure(EINVAL);
  // The size is checked before anything is read.
  if (st.size == 0) return {OpenKeyStatus::Failed, {}, std::string(kCiphertextEmpty)};
  if (st.size > kMaxSealedBytes) {
    return {OpenKeyStatus::Failed, {}, std::string(kCiphertextTooLarge)};
  }
  std::vector<std::uint8_t> sealed;
  const auto size = static_cast<std::size_t>(st.size);
  if (int e = opened.file.read_to_end(size, size, sealed)) return read_failure(e);
  if (sealed.empty()) return {OpenKeyStatus::Failed, {}, std::string(kCiphertextEmpty)};

  SecretBytes plaintext;
  if (int e = open_for_user(sealed, name, plaintext)) return {OpenKeyStatus::Failed, {}, unprotect_rejected(e)};
  if (plaintext.empty()) return {OpenKeyStatus::Failed, {}, std::string(kUnprotectEmpty)};
  return {OpenKeyStatus::Opened, std::move(plaintext), {}};
}

OpenKeyHexResult open_key_hex(const std::filesystem::path& data_folder, std::string_view name) {
  OpenKeyResult opened = open_key(data_folder, name);
  if (!opened.ok()) return {opened.status, {}, std::move(opened.error)};
  // Room for two more characters (a caller's quotes), so the text is never reallocated and no
  // stray copy of the secret is left behind.
  std::string hex;
  hex.reserve(opened.secret.size() * 2 + 2);
  hex.resize(opened.secret.size() * 2);
  for (std::size_t i = 0; i < opened.secret.size(); ++i) {
    hex[2 * i] = "0123456789abcdef"[opened.secret.data()[i] >> 4];
    hex[2 * i + 1] = "0123456789abcdef"[opened.secret.data()[i] & 15];
  }
  opened.secret.wipe();
  return {OpenKeyStatus::Opened, std::move(hex), {}};
}

}  // namespace zeltor
