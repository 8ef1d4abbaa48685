#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/unique_fd.h"

namespace zeltor::platform {

// IPv4 addresses travel as host-order 32-bit values: 192.168.1.20 is 0xC0A80114.
std::string ipv4_text(std::uint32_t address);

struct SocketResult {
  UniqueFd fd;
  int error = 0;  // errno of the failed step; 0 on success
};

// A TCP listener bound to the address and port (0: the system's choice), listening with the backlog.
SocketResult open_tcp_listener(std::uint32_t address, std::uint16_t port, int backlog);
// The port a socket is bound to locally; 0 with errno set on failure.
std::uint16_t bound_port(int fd);

struct AcceptedSocket {
  UniqueFd fd;  // invalid when no connection was waiting or the accept failed
  // The peer's IPv4 address, unwrapped from an IPv4-mapped IPv6 address; none for other families.
  std::optional<std::uint32_t> peer_ipv4;
};
// Takes one waiting connection off the listener.
AcceptedSocket accept_connection(int listener);

// Connects within the time-out; the socket is left blocking.
SocketResult connect_tcp(std::uint32_t address, std::uint16_t port, std::chrono::milliseconds timeout);

// Each returns 0 or the errno of the failed call.
int set_blocking(int fd, bool blocking);
int set_receive_timeout(int fd, std::chrono::milliseconds timeout);
int set_send_timeout(int fd, std::chrono::milliseconds timeout);

// One receive of at most out.size() bytes: the count (0 at the end of the stream), or -1 with errno.
// A receive time-out shows as EAGAIN or EWOULDBLOCK.
long receive_some(int fd, std::span<std::uint8_t> out, int& error);

// Sends everything, retrying interrupted calls; stops at the first error or zero-length send.
// Never raises SIGPIPE. Returns 0, or the errno (EPIPE for a zero-length send).
int send_all(int fd, std::span<const std::uint8_t> bytes);

// Ends the sending direction, so the peer reads the end of the stream; errors are ignored.
void shutdown_sending(int fd);
// Ends both directions, which also wakes a receive blocked on the socket; errors are ignored.
void shutdown_both(int fd);

}  // namespace zeltor::platform
