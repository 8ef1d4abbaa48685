#include "local_sync_server/peer_http_client.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "files_and_dpapi/strict_base64.h"
#include "local_sync_server/http_message.h"
#include "local_sync_server/http_stream_reader.h"
#include "local_sync_server/ipv4_rules.h"
#include "platform/os_error.h"
#include "platform/tcp_sockets.h"

namespace zeltor {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::uint64_t kMaxBodyBytes = 67108864;
constexpr std::size_t kMaxCallerHeaders = 64;
constexpr std::uint64_t kDefaultTimeoutMs = 15000;
constexpr std::uint64_t kShortestTimeoutMs = 50;
constexpr std::uint64_t kLongestTimeoutMs = 120000;

constexpr std::string_view kSchemeRule = "NFR-031: only http:// private IPv4 or 127.0.0.1 URLs are permitted";

PeerUrlResult refused(std::string text) {
  PeerUrlResult result;
  result.error = std::move(text);
  return result;
}

CommandOutcome failed(std::string text) { return CommandOutcome::error(std::move(text)); }

bool iequals_prefix(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return ascii_lower(text.substr(0, prefix.size())) == prefix;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct StatusLine {
  std::uint16_t code = 0;
  std::string error;
};

StatusLine parse_status_line(std::string_view line) {
  StatusLine parsed;
  if (line.empty()) {
    parsed.error = "peer returned empty HTTP status line";
    return parsed;
  }
  const std::size_t first = line.find(' ');
  const std::string_view version = line.substr(0, first);
  std::string_view code;
  if (first != std::string_view::npos) {
    const std::size_t second = line.find(' ', first + 1);
    code = line.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
  }
  if ((version != "HTTP/1.1" && version != "HTTP/1.0") || code.size() != 3) {
    parsed.error = "malformed HTTP response status line: " + std::string(line);
    return parsed;
  }
  if (!std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    parsed.error = "invalid HTTP status code in status line: " + std::string(line);
    return parsed;
  }
  const int value = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
  if (value < 100 || value > 599) {
    parsed.error = "out-of-range HTTP status code: " + std::to_string(value);
    return parsed;
  }
  parsed.code = static_cast<std::uint16_t>(value);
  return parsed;
}

}  // namespace

PeerUrlResult parse_peer_url(std::string_view url) {
  url = trim_blanks(url);
  if (url.empty()) return refused("URL must not be empty");
  for (char c : url) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x21 || b == 0x7F) return refused("URL must not contain whitespace or control characters");
  }
  if (!iequals_prefix(url, "http://")) return refused(std::string(kSchemeRule));
  std::string_view rest = url.substr(7);
  rest = rest.substr(0, rest.find('#'));
  const std::size_t authority_end = rest.find_first_of("/?");
  const std::string_view authority = rest.substr(0, authority_end);
  const std::string_view path =
      authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);

  PeerUrlResult result;
  if (path.empty()) result.url.target = "/";
  else if (path.front() == '?') result.url.target = "/" + std::string(path);
  else result.url.target = std::string(path);

  if (authority.empty()) return refused("URL is missing host authority");
  if (authority.find('@') != std::string_view::npos)
    return refused("NFR-031: URL userinfo credentials are not permitted");
  if (authority.front() == '[' || authority.find(']') != std::string_view::npos) {
    return refused("NFR-031: IPv6 hosts are not permitted; use private IPv4 or 127.0.0.1");
  }
  const std::size_t colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  std::uint32_t port = 80;
  if (colon != std::string_view::npos) {
    const std::string_view port_text = authority.substr(colon + 1);
    if (port_text.empty() ||
        !std::all_of(port_text.begin(), port_text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return refused("invalid port in URL authority: " + std::string(authority));
    }
    port = 0;
    for (char c : port_text) {
      port = port * 10 + static_cast<std::uint32_t>(c - '0');
      if (port > 65535) return refused("port out of range in URL authority: " + std::string(authority));
    }
    if (port == 0) return refused("port 0 is not valid for outbound HTTP requests");
  }
  const std::optional<std::uint32_t> address = parse_dotted_ipv4(host);
  if (!address) {
    return refused("NFR-031: host '" + std::string(host) +
                   "' must be a literal private IPv4 or 127.0.0.1 address (DNS hostnames are forbidden)");
  }
  if (!is_private_peer_ipv4(*address)) {
    return refused("NFR-031: outbound HTTP to non-private IPv4 address " + platform::ipv4_text(*address) +
                   " is forbidden");
  }
  result.url.address = *address;
  result.url.port = static_cast<std::uint16_t>(port);
  result.url.host_header = platform::ipv4_text(*address);
  if (port != 80) result.url.host_header += ":" + std::to_string(port);
  return result;
}

std::uint64_t peer_timeout_ms(const json& args) {
  if (!args.contains("timeoutMs")) return kDefaultTimeoutMs;
  return std::clamp(args["timeoutMs"].get<std::uint64_t>(), kShortestTimeoutMs, kLongestTimeoutMs);
}

CommandOutcome peer_http_request(const json& args) {
  const PeerUrlResult url = parse_peer_url(args["url"].get_ref<const std::string&>());
  if (!url.ok()) return failed(url.error);
  const PeerUrl& peer = url.url;

  const std::string method = upper(trim_blanks(args["method"].get_ref<const std::string&>()));
  if (!is_token(method)) return failed("invalid HTTP method token");

  const json& caller_headers = args["headers"];
  if (caller_headers.size() > kMaxCallerHeaders) {
    return failed("too many request headers (max " + std::to_string(kMaxCallerHeaders) + ")");
  }
  HeaderList headers;
  bool caller_content_type = false;
  for (const json& pair : caller_headers) {
    const std::string& given_name = pair[0].get_ref<const std::string&>();
    const std::string& given_value = pair[1].get_ref<const std::string&>();
    const std::string_view name = trim_blanks(given_name);
    if (!is_token(name)) return failed("invalid HTTP header name: " + given_name);
    if (given_value.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos ||
        !is_header_value_text(given_value)) {
      return failed("invalid HTTP header value for '" + std::string(name) + "'");
    }
    std::string lower = ascii_lower(name);
    // The client writes its own framing and host lines.
    if (lower == "host" || lower == "connection" || lower == "content-length" || lower == "transfer-encoding") continue;
    if (lower == "content-type") caller_content_type = true;
    headers.emplace_back(std::move(lower), std::string(trim_blanks(given_value)));
  }

  std::vector<std::uint8_t> body;
  if (args.contains("bodyB64") && !args["bodyB64"].get_ref<const std::string&>().empty()) {
    Base64Decoded decoded = decode_base64_strict(args["bodyB64"].get_ref<const std::string&>());
    if (!decoded.ok()) return failed(decoded.error);
    if (decoded.bytes.size() > kMaxBodyBytes) {
      return failed("outbound HTTP body exceeds maximum allowed size (" + std::to_string(decoded.bytes.size()) +
                    " bytes > " + std::to_string(kMaxBodyBytes) + " bytes)");
    }
    body = std::move(decoded.bytes);
  }

  const std::chrono::milliseconds timeout(peer_timeout_ms(args));
  const std::string where = platform::ipv4_text(peer.address) + ":" + std::to_string(peer.port);

  platform::SocketResult connected = platform::connect_tcp(peer.address, peer.port, timeout);
  if (!connected.fd.valid()) return failed("cannot connect to " + where + ": " + os_error_text(connected.error));
  const int fd = connected.fd.get();
  platform::set_receive_timeout(fd, timeout);
  platform::set_send_timeout(fd, timeout);

  std::string head = method + " " + peer.target + " HTTP/1.1\r\n";
  head += "Host: " + peer.host_header + "\r\n";
  head += "Connection: close\r\n";
  if (!body.empty() && !caller_content_type) head += "Content-Type: application/octet-stream\r\n";
  if (!body.empty()) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  else if (method == "POST" || method == "PUT" || method == "PATCH") head += "Content-Length: 0\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  head += "\r\n";
  if (int e = platform::send_all(fd, bytes_of(head)); e != 0) {
    return failed("failed to write HTTP request headers to " + where + ": " + os_error_text(e));
  }
  if (!body.empty()) {
    if (int e = platform::send_all(fd, body); e != 0) {
      return failed("failed to write HTTP request body to " + where + ": " + os_error_text(e));
    }
  }

  HttpStreamReader reader(fd, timeout);
  reader.set_deadline(std::chrono::steady_clock::now() + timeout);
  std::uint16_t status = 0;
  HeaderList response_headers;
  for (;;) {
    std::string response_head;
    if (auto failure = reader.read_head(response_head)) {
      return failed("failed to read HTTP response headers from " + where + ": " + std::string(outcome_name(*failure)));
    }
    if (!is_valid_utf8(response_head)) return failed("peer returned non-UTF8 HTTP response headers");
    std::vector<std::string_view> lines = split_head_lines(response_head);
    const StatusLine status_line = parse_status_line(lines.front());
    if (!status_line.error.empty()) return failed(status_line.error);
    lines.erase(lines.begin());
    response_headers.clear();
    if (!parse_header_lines(lines, response_headers)) return failed("peer returned malformed HTTP response headers");
    status = status_line.code;
    // Interim answers are skipped; 101 ends the wait like a final status.
    if (status >= 200 || status == 101) break;
  }

  std::vector<std::uint8_t> response_body;
  if (method != "HEAD" && status != 204 && status != 304) {
    const FramingDecision framing = decide_framing(response_headers, kMaxBodyBytes);
    if (framing.failure) {
      if (*framing.failure == ReadOutcome::PayloadTooLarge) {
        return failed("peer HTTP response exceeds maximum allowed size (" + std::to_string(kMaxBodyBytes) + " bytes)");
      }
      return failed("invalid framing headers in peer HTTP response");
    }
    switch (framing.framing.kind) {
      case BodyFraming::Length:
        if (auto failure = reader.read_exact(framing.framing.length, response_body)) {
          return failed("failed to read HTTP response body (" + std::to_string(framing.framing.length) +
                        " bytes): " + std::string(outcome_name(*failure)));
        }
        break;
      case BodyFraming::Chunked:
        if (auto failure = reader.read_chunked(kMaxBodyBytes, response_body)) {
          return failed("failed to read chunked HTTP response body: " + std::string(outcome_name(*failure)));
        }
        break;
      case BodyFraming::None:
        if (auto failure = reader.read_to_end(kMaxBodyBytes, response_body)) {
          return failed("failed to read EOF-terminated HTTP response body: " + std::string(outcome_name(*failure)));
        }
        break;
    }
  }

  ordered_json answer;
  answer["status"] = status;
  answer["ok"] = status >= 200 && status <= 299;
  ordered_json header_pairs = ordered_json::array();
  for (const auto& [name, value] : response_headers) header_pairs.push_back({name, value});
  answer["headers"] = std::move(header_pairs);
  answer["bodyB64"] = encode_base64(response_body);
  return CommandOutcome::value(answer);
}

}  // namespace zeltor
