#include "local_sync_server/local_ipv4_probe.h"

#include <algorithm>
#include <array>

#include "platform/ipv4_interfaces.h"
#include "platform/tcp_sockets.h"

namespace zeltor {
namespace {

// Typical office and phone-hotspot gateways; connecting a UDP socket towards them sends nothing.
constexpr std::array<std::uint32_t, 5> kProbeTargets = {
    0xC0A80101,  // 192.168.1.1
    0xC0A80001,  // 192.168.0.1
    0xC0A82B01,  // 192.168.43.1
    0x0A000001,  // 10.0.0.1
    0xAC100001,  // 172.16.0.1
};
constexpr std::uint16_t kProbePort = 9;

int address_class(std::uint32_t a) {
  if ((a >> 16) == 0xC0A8) return 0;
  if ((a >> 24) == 10) return 1;
  if ((a >> 20) == 0xAC1) return 2;
  return 3;
}

void append_new(std::vector<std::uint32_t>& list, std::uint32_t address) {
  if (passes_local_address_filter(address) && std::find(list.begin(), list.end(), address) == list.end()) {
    list.push_back(address);
  }
}

}  // namespace

bool passes_local_address_filter(std::uint32_t a) {
  const std::uint32_t first = a >> 24;
  return first != 0 && first != 127 && (a >> 16) != 0xA9FE && (a >> 28) != 0xE && a != 0xFFFFFFFF;
}

std::vector<std::string> order_local_addresses(const std::vector<std::uint32_t>& probe_found,
                                               const std::vector<std::uint32_t>& interfaces) {
  std::vector<std::uint32_t> probe;
  for (std::uint32_t a : probe_found) append_new(probe, a);
  std::vector<std::uint32_t> result;
  for (std::uint32_t a : probe) append_new(result, a);
  for (std::uint32_t a : interfaces) append_new(result, a);
  auto found = [&](std::uint32_t a) { return std::find(probe.begin(), probe.end(), a) != probe.end(); };
  std::sort(result.begin(), result.end(), [&](std::uint32_t x, std::uint32_t y) {
    if (found(x) != found(y)) return found(x);
    if (address_class(x) != address_class(y)) return address_class(x) < address_class(y);
    return x < y;
  });
  std::vector<std::string> texts;
  for (std::uint32_t a : result) texts.push_back(platform::ipv4_text(a));
  return texts;
}

std::vector<std::string> local_ipv4_addresses() {
  std::vector<std::uint32_t> probe;
  for (std::uint32_t target : kProbeTargets) {
    if (auto source = platform::route_source_ipv4(target, kProbePort)) append_new(probe, *source);
  }
  return order_local_addresses(probe, platform::interface_ipv4_addresses());
}

}  // namespace zeltor
