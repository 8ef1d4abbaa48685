#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "local_sync_server/relay_state.h"
#include "platform/unique_fd.h"

namespace zeltor {

struct OpenedListener {
  UniqueFd listener;  // bound, listening, non-blocking
  std::uint16_t port = 0;
  std::string error;  // set on failure
  bool ok() const { return error.empty(); }
};
OpenedListener open_listener(bool bind_loopback_only, std::uint16_t port);

struct StartedServer {
  std::unique_ptr<RelayServerHandle> handle;
  std::string error;
};
StartedServer start_accept_thread(const std::shared_ptr<RelayState>& state, UniqueFd listener, std::uint16_t port,
                                  bool bind_loopback_only, std::uint64_t generation);

void signal_stop(RelayServerHandle& handle);

}  // namespace zeltor
