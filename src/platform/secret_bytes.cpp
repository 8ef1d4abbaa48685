#include "platform/secret_bytes.h"

#include <openssl/crypto.h>

#include <utility>

namespace zeltor {

void wipe_bytes(void* data, std::size_t size) { OPENSSL_cleanse(data, size); }

SecretBytes::SecretBytes(std::size_t size) : bytes_(size ? new std::uint8_t[size]() : nullptr), size_(size) {}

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
  if (bytes_) wipe_bytes(bytes_.get(), size_);
  bytes_.reset();
  size_ = 0;
}

}  // namespace zeltor
