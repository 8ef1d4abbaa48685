#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/command_types.h"

namespace zeltor {

// An outbound target that passed the office-network URL rule.
struct PeerUrl {
  std::uint32_t address = 0;
  std::uint16_t port = 80;
  std::string target;       // the request target sent on the request line
  std::string host_header;  // the Host value: the address, with ":port" unless the port is 80
};
struct PeerUrlResult {
  PeerUrl url;
  std::string error;  // set when the URL is refused
  bool ok() const { return error.empty(); }
};
PeerUrlResult parse_peer_url(std::string_view url);

// The one time-out of an exchange: 15,000 ms when not given, else clamped to 50-120,000 ms.
std::uint64_t peer_timeout_ms(const nlohmann::json& args);

// One outbound HTTP/1.1 request to a peer on the office network: sync_http_request's body.
CommandOutcome peer_http_request(const nlohmann::json& args);

}  // namespace zeltor
