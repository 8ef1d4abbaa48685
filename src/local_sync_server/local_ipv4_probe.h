#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zeltor {

// Drops 0.x.x.x, 127.x.x.x, 169.254.0.0/16, 224.0.0.0/4 and 255.255.255.255; public ones pass.
bool passes_local_address_filter(std::uint32_t address);

// Merges the probe-found and interface addresses, filtered and without duplicates, best first:
// probe-found first, then 192.168/16, 10/8, 172.16/12, others, then by value.
std::vector<std::string> order_local_addresses(const std::vector<std::uint32_t>& probe_found,
                                               const std::vector<std::uint32_t>& interfaces);

// The PC's own IPv4 addresses for the pairing offer; never fails, possibly empty.
std::vector<std::string> local_ipv4_addresses();

}  // namespace zeltor
