#include "files_and_dpapi/key_sealer.h"

#include <openssl/crypto.h>

#include <utility>

namespace zeltor {
namespace {

constexpr std::string_view kNotBuilt = "the key sealer is not available in this build";

}  // namespace

SecretBytes::SecretBytes(std::size_t size) : bytes_(new std::uint8_t[size]()), size_(size) {}
SecretBytes::~SecretBytes() { wipe(); }
SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}
SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    wipe();
    bytes_ = std::move(other.bytes_);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}
void SecretBytes::wipe() {
  if (bytes_) OPENSSL_cleanse(bytes_.get(), size_);
  bytes_.reset();
  size_ = 0;
}

SealKeyResult seal_key(const std::filesystem::path&, std::string_view, std::span<const std::uint8_t>) {
  return {{}, std::string(kNotBuilt)};
}
OpenKeyResult open_key(const std::filesystem::path&, std::string_view) {
  return {OpenKeyStatus::Failed, {}, std::string(kNotBuilt)};
}
SealKeyResult seal_key_hex(const std::filesystem::path&, std::string_view, std::string_view) {
  return {{}, std::string(kNotBuilt)};
}
OpenKeyHexResult open_key_hex(const std::filesystem::path&, std::string_view) {
  return {OpenKeyStatus::Failed, {}, std::string(kNotBuilt)};
}
std::string key_name_error(std::string_view) { return std::string(kNotBuilt); }
bool is_reserved_device_name(std::string_view) { return false; }
std::filesystem::path sealed_key_path(const std::filesystem::path& data_folder, std::string_view name) {
  return data_folder / "keys" / (std::string(name) + ".dpapi");
}

}  // namespace zeltor
