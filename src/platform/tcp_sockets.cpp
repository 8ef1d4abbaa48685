#include "platform/tcp_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>

namespace zeltor::platform {
namespace {

sockaddr_in ipv4_socket_address(std::uint32_t address, std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(address);
  return sa;
}

int set_timeout_option(int fd, int option, std::chrono::milliseconds timeout) {
  timeval tv{};
  const long long ms = timeout.count() < 0 ? 0 : timeout.count();
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  return ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0 ? 0 : errno;
}

}  // namespace

std::string ipv4_text(std::uint32_t address) {
  return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
         std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

SocketResult open_tcp_listener(std::uint32_t address, std::uint16_t port, int backlog) {
  SocketResult result;
  result.fd = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!result.fd.valid()) {
    result.error = errno;
    return result;
  }
  // Lets a restart take its old port back while closed connections linger in TIME_WAIT; on
  // Linux this never lets two live listeners share a port.
  const int on = 1;
  ::setsockopt(result.fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in sa = ipv4_socket_address(address, port);
  if (::bind(result.fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 ||
      ::listen(result.fd.get(), backlog) != 0) {
    result.error = errno;
    result.fd.reset();
  }
  return result;
}

AcceptedSocket accept_connection(int listener) {
  AcceptedSocket accepted;
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  accepted.fd = UniqueFd(::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC));
  if (!accepted.fd.valid()) return accepted;
  if (peer.ss_family == AF_INET) {
    accepted.peer_ipv4 = ntohl(reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr.s_addr);
  } else if (peer.ss_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
      accepted.peer_ipv4 = (std::uint32_t{a.s6_addr[12]} << 24) | (std::uint32_t{a.s6_addr[13]} << 16) |
                           (std::uint32_t{a.s6_addr[14]} << 8) | a.s6_addr[15];
    }
  }
  return accepted;
}

std::uint16_t bound_port(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  if (sa.sin_family != AF_INET) {
    errno = EAFNOSUPPORT;
    return 0;
  }
  return ntohs(sa.sin_port);
}

SocketResult connect_tcp(std::uint32_t address, std::uint16_t port, std::chrono::milliseconds timeout) {
  SocketResult result;
  result.fd = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!result.fd.valid()) {
    result.error = errno;
    return result;
  }
  const sockaddr_in sa = ipv4_socket_address(address, port);
  if (::connect(result.fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    if (errno != EINPROGRESS) {
      result.error = errno;
      result.fd.reset();
      return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        result.error = ETIMEDOUT;
        result.fd.reset();
        return result;
      }
      pollfd p{result.fd.get(), POLLOUT, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) {
        result.error = errno;
        result.fd.reset();
        return result;
      }
      if (ready > 0) break;
    }
    int failure = 0;
    socklen_t len = sizeof failure;
    if (::getsockopt(result.fd.get(), SOL_SOCKET, SO_ERROR, &failure, &len) != 0) failure = errno;
    if (failure != 0) {
      result.error = failure;
      result.fd.reset();
      return result;
    }
  }
  if (int e = set_blocking(result.fd.get(), true); e != 0) {
    result.error = e;
    result.fd.reset();
  }
  return result;
}

int set_blocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0) return errno;
  const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  if (wanted != flags && ::fcntl(fd, F_SETFL, wanted) != 0) return errno;
  return 0;
}

int set_receive_timeout(int fd, std::chrono::milliseconds timeout) {
  return set_timeout_option(fd, SO_RCVTIMEO, timeout);
}
int set_send_timeout(int fd, std::chrono::milliseconds timeout) { return set_timeout_option(fd, SO_SNDTIMEO, timeout); }

long receive_some(int fd, std::span<std::uint8_t> out, int& error) {
  for (;;) {
    const ssize_t n = ::recv(fd, out.data(), out.size(), 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    error = errno;
    return -1;
  }
}

int send_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EPIPE;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

void shutdown_sending(int fd) { ::shutdown(fd, SHUT_WR); }

void shutdown_both(int fd) { ::shutdown(fd, SHUT_RDWR); }

}  // namespace zeltor::platform
