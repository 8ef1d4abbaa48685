#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zeltor::platform {

// The local IPv4 address the system would send from towards the target: a UDP socket bound to
// 0.0.0.0:0 is connected (which chooses a route and sends nothing) and its local address read.
// None when any step fails.
std::optional<std::uint32_t> route_source_ipv4(std::uint32_t target, std::uint16_t port);

// The IPv4 addresses bound to the interfaces that are up, in the system's order; empty when the
// list cannot be read. Host-order values.
std::vector<std::uint32_t> interface_ipv4_addresses();

}  // namespace zeltor::platform
