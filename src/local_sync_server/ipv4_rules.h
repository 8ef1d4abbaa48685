#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zeltor {

inline constexpr std::uint32_t kLoopbackIpv4 = 0x7F000001;  // 127.0.0.1

// The office-network rule shared by the relay's peer admission and the outbound client:
// 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16, 169.254.0.0/16 and exactly 127.0.0.1.
bool is_private_peer_ipv4(std::uint32_t address);

// The relay's admission: only 127.0.0.1 when bound to loopback, else the office-network rule.
bool admit_relay_peer(std::uint32_t address, bool loopback_only);

// Four decimal octets 0-255 without leading zeros, nothing else.
std::optional<std::uint32_t> parse_dotted_ipv4(std::string_view text);

}  // namespace zeltor
