#include "local_sync_server/ipv4_rules.h"

namespace zeltor {
namespace {

bool in_block(std::uint32_t address, std::uint32_t base, int prefix) {
  const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
  return (address & mask) == base;
}

}  // namespace

bool is_private_peer_ipv4(std::uint32_t address) {
  if (in_block(address, 0xE0000000, 4) || address == 0 || address == 0xFFFFFFFF) return false;
  return in_block(address, 0x0A000000, 8) || in_block(address, 0xAC100000, 12) || in_block(address, 0xC0A80000, 16) ||
         in_block(address, 0xA9FE0000, 16) || address == kLoopbackIpv4;
}

bool admit_relay_peer(std::uint32_t address, bool loopback_only) {
  return loopback_only ? address == kLoopbackIpv4 : is_private_peer_ipv4(address);
}

std::optional<std::uint32_t> parse_dotted_ipv4(std::string_view text) {
  std::uint32_t address = 0;
  for (int octet = 0; octet < 4; ++octet) {
    if (octet > 0) {
      if (text.empty() || text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
    std::size_t digits = 0;
    unsigned value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      value = value * 10 + static_cast<unsigned>(text[digits] - '0');
      if (++digits > 3) return std::nullopt;
    }
    if (digits == 0 || value > 255 || (digits > 1 && text.front() == '0')) return std::nullopt;
    address = (address << 8) | value;
    text.remove_prefix(digits);
  }
  if (!text.empty()) return std::nullopt;
  return address;
}

}  // namespace zeltor
