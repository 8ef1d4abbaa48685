#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zeltor {

std::string_view reason_phrase(std::uint16_t status);

// The status line and headers of one answer, ending in the empty line. Every answer carries the
// CORS lines and closes the connection; 204 and 304 carry no type and a length of 0.
std::string response_head(std::uint16_t status, std::optional<std::string_view> content_type, std::size_t body_bytes);

// How long and how much is read and discarded after an answer before the socket is closed:
// closing with unread input resets the connection, and the peer then loses the answer's tail.
struct DrainLimits {
  std::chrono::milliseconds quiet;  // a receive that waits this long ends the drain
  std::chrono::milliseconds total;  // the drain never lasts longer
  std::size_t bytes;                // nor discards more
};
// Early error answers: the peer may still be sending a body nobody will read.
inline constexpr DrainLimits kErrorDrain{std::chrono::milliseconds(80), std::chrono::milliseconds(1000), 65536};
// Relayed answers: wait for the peer to read the answer and close, discarding what it left.
inline constexpr DrainLimits kAnswerDrain{std::chrono::milliseconds(500), std::chrono::milliseconds(3000), 1048576};

// Writes one answer and shuts the sending direction; errors are ignored. With `drain`, reads and
// discards what the peer is still sending (kErrorDrain), so an early error answer reaches it.
void write_response(int fd, std::uint16_t status, std::optional<std::string_view> content_type,
                    std::span<const std::uint8_t> body, bool drain);
// Reads and discards what the peer still sends, within the limits; the caller then closes.
void drain_input(int fd, const DrainLimits& limits);

}  // namespace zeltor
