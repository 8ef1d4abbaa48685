#include "local_sync_server/http_response_writer.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/tcp_sockets.h"

namespace zeltor {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kDrainChunk = 8192;

bool has_no_body(std::uint16_t status) { return status == 204 || status == 304; }

void send_answer(int fd, std::uint16_t status, std::optional<std::string_view> content_type,
                 std::span<const std::uint8_t> body) {
  if (has_no_body(status)) body = {};
  const std::string head = response_head(status, content_type, body.size());
  if (platform::send_all(fd, std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size())) == 0) {
    platform::send_all(fd, body);
  }
  platform::shutdown_sending(fd);
}

}  // namespace

void drain_input(int fd, const DrainLimits& limits) {
  const Clock::time_point deadline = Clock::now() + limits.total;
  std::vector<std::uint8_t> scratch(kDrainChunk);
  std::size_t consumed = 0;
  while (consumed < limits.bytes) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return;
    platform::set_receive_timeout(fd, std::min(limits.quiet, left));
    int error = 0;
    const long n = platform::receive_some(fd, scratch, error);
    if (n <= 0) return;
    consumed += static_cast<std::size_t>(n);
  }
}

std::string_view reason_phrase(std::uint16_t status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Response";
  }
}

std::string response_head(std::uint16_t status, std::optional<std::string_view> content_type, std::size_t body_bytes) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + ' ';
  head.append(reason_phrase(status)).append("\r\n");
  head.append("Access-Control-Allow-Origin: *\r\n");
  head.append("Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n");
  head.append("Access-Control-Allow-Headers: content-type, x-zltr-session, x-zltr-seq\r\n");
  if (content_type && !has_no_body(status)) head.append("Content-Type: ").append(*content_type).append("\r\n");
  head.append("Content-Length: ").append(std::to_string(has_no_body(status) ? 0 : body_bytes)).append("\r\n");
  head.append("Connection: close\r\n\r\n");
  return head;
}

void write_response(int fd, std::uint16_t status, std::optional<std::string_view> content_type,
                    std::span<const std::uint8_t> body, bool drain) {
  send_answer(fd, status, content_type, body);
  if (drain) drain_input(fd, kErrorDrain);
}

}  // namespace zeltor
