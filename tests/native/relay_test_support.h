#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "local_sync_server/relay_commands.h"
#include "local_sync_server/relay_state.h"
#include "platform/unique_fd.h"

namespace zeltor::testing {

using namespace std::chrono_literals;

// A raw TCP client on the loopback network, from 127.0.0.1 unless told otherwise.
class LoopbackClient {
 public:
  explicit LoopbackClient(std::uint16_t port, std::uint32_t from = 0x7F000001) {
    fd_ = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(from);
    ::bind(fd_.get(), reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(0x7F000001);
    connected_ = ::connect(fd_.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    set_receive_wait(5s);
  }

  bool connected() const { return connected_; }
  int fd() const { return fd_.get(); }

  void set_receive_wait(std::chrono::milliseconds wait) {
    timeval tv{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>((wait.count() % 1000) * 1000)};
    ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }

  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Everything until the server closes (or the receive wait passes); `closed` tells which.
  std::string read_all(bool* closed = nullptr) {
    std::string out;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::recv(fd_.get(), buffer, sizeof buffer, 0);
      if (n > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (closed) *closed = n == 0 || errno == ECONNRESET;
      return out;
    }
  }

  // Reads until `marker` has arrived (or the stream ends).
  std::string read_until(std::string_view marker) {
    std::string out;
    char c;
    while (out.find(marker) == std::string::npos && ::recv(fd_.get(), &c, 1, 0) == 1) out.push_back(c);
    return out;
  }

 private:
  UniqueFd fd_;
  bool connected_ = false;
};

// One whole exchange: send the request, read the answer until the server closes.
inline std::string exchange(std::uint16_t port, std::string_view request) {
  LoopbackClient client(port);
  if (!client.connected()) return "(not connected)";
  client.send(request);
  return client.read_all();
}

inline int status_of(std::string_view response) {
  if (!response.starts_with("HTTP/1.1 ") || response.size() < 12) return 0;
  return std::stoi(std::string(response.substr(9, 3)));
}

inline std::string header_block(std::string_view response) {
  return std::string(response.substr(0, response.find("\r\n\r\n") + 4));
}

inline std::string body_of(std::string_view response) {
  const std::size_t at = response.find("\r\n\r\n");
  return at == std::string_view::npos ? std::string() : std::string(response.substr(at + 4));
}

inline nlohmann::json outcome_json(const CommandOutcome& outcome) {
  EXPECT_TRUE(outcome.ok) << outcome.payload;
  return outcome.ok ? nlohmann::json::parse(outcome.payload) : nlohmann::json();
}

inline RelayLimits quick_limits() {
  RelayLimits limits;
  limits.read_timeout = 1500ms;
  limits.write_timeout = 1500ms;
  limits.answer_wait = 3000ms;
  limits.idle_limit = 60000ms;
  return limits;
}

// A relay of the test's own, on 127.0.0.1, stopped when the value goes.
class TestRelay {
 public:
  explicit TestRelay(RelayLimits limits = quick_limits(), nlohmann::json start_args = {{"bindLoopbackOnly", true}})
      : state_(std::make_shared<RelayState>(limits)) {
    const nlohmann::json status = outcome_json(start_relay(state_, start_args));
    port_ = status.value("port", std::uint16_t{0});
  }
  ~TestRelay() { stop_relay(*state_); }
  TestRelay(const TestRelay&) = delete;
  TestRelay& operator=(const TestRelay&) = delete;

  RelayState& state() { return *state_; }
  const std::shared_ptr<RelayState>& shared() { return state_; }
  std::uint16_t port() const { return port_; }
  void set_port(std::uint16_t port) { port_ = port; }

  nlohmann::json poll(std::uint64_t wait_ms = 2000) {
    return outcome_json(poll_relay_requests(*state_, {{"waitMs", wait_ms}}));
  }
  nlohmann::json respond(std::uint64_t id, int status, std::string body_b64 = "") {
    return outcome_json(respond_to_relayed(*state_, {{"requestId", id}, {"status", status}, {"bodyB64", body_b64}}));
  }
  nlohmann::json status() { return outcome_json(relay_status(*state_)); }

 private:
  std::shared_ptr<RelayState> state_;
  std::uint16_t port_ = 0;
};

}  // namespace zeltor::testing
