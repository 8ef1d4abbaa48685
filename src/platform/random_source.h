#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zeltor {

// Fills the buffer from the system's random source (getrandom). Returns the empty text on
// success, else "NTSTATUS 0x" with the errno as eight lower-case hex digits.
std::string fill_random(std::span<std::uint8_t> out);

}  // namespace zeltor
