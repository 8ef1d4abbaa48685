#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace zeltor {

// Overwrites the bytes with zeros in a way the compiler cannot leave out.
void wipe_bytes(void* data, std::size_t size);

// Secret bytes in one fixed buffer that is overwritten with zeros when it goes. The buffer never
// grows, so no stray copy is left behind by a reallocation.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::size_t size);
  ~SecretBytes();
  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<std::uint8_t> span() { return {bytes_.get(), size_}; }
  std::span<const std::uint8_t> span() const { return {bytes_.get(), size_}; }

  // Zeros the bytes and lets the buffer go.
  void wipe();

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

}  // namespace zeltor
