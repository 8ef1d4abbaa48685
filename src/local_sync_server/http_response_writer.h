#pragma once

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

// Writes one answer and shuts the sending direction; errors are ignored. With `drain`, reads and
// discards what the peer is still sending (bounded), so an early error answer reaches it.
void write_response(int fd, std::uint16_t status, std::optional<std::string_view> content_type,
                    std::span<const std::uint8_t> body, bool drain);

}  // namespace zeltor
