#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/secret_bytes.h"

namespace zeltor {

// Text that holds key material: its buffer is sized once and overwritten with zeros when it goes,
// so no copy of the secret is left behind in freed memory.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::size_t capacity) { text_.reserve(capacity); }
  // Takes over a text that already holds a secret (its buffer moves with it).
  static SecretText adopt(std::string&& text) {
    SecretText secret;
    secret.text_ = std::move(text);
    return secret;
  }
  ~SecretText() { wipe(); }
  SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { other.text_.clear(); }
  SecretText& operator=(SecretText&& other) noexcept {
    if (this != &other) {
      wipe();
      text_ = std::move(other.text_);
      other.text_.clear();
    }
    return *this;
  }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  // Appends within the reserved capacity; growing would leave the old buffer unwiped.
  SecretText& append(std::string_view part) {
    if (text_.size() + part.size() > text_.capacity()) throw std::length_error("secret text exceeds its capacity");
    text_.append(part);
    return *this;
  }
  SecretText& push_back(char c) { return append(std::string_view(&c, 1)); }

  std::string_view view() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }

  void wipe() {
    if (text_.capacity() > 0) wipe_bytes(text_.data(), text_.capacity());
    text_.clear();
  }

 private:
  std::string text_;
};

}  // namespace zeltor
