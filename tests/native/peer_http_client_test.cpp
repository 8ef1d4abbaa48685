// The outbound peer client: the URL rule, the method and header rules, and the exchange against
// a scripted peer on 127.0.0.1.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "files_and_dpapi/strict_base64.h"
#include "local_sync_server/peer_http_client.h"
#include "platform/unique_fd.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using zeltor::UniqueFd;

// A peer that takes one connection, records the request it receives (head and a body of the
// declared length) and answers with the scripted bytes, then closes.
class ScriptedPeer {
 public:
  // Binding and listening finish before the constructor returns, so a client may connect at once,
  // even if the serving thread has not reached accept yet. The port is left at zero for the bind,
  // which makes the kernel pick a free one.
  explicit ScriptedPeer(std::string answer, std::chrono::milliseconds hold = 0ms) {
    listener_ = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(listener_.get(), 4);
    socklen_t len = sizeof sa;
    ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&sa), &len);
    // Read back after the bind, since the kernel chose the number; url() and the expected messages
    // are built from it.
    port_ = ntohs(sa.sin_port);
    // Started last, because the task uses listener_ through this. For the same reason the object
    // must stay where it is while the task runs. The answer is moved into the closure and needs no
    // outside owner.
    served_ = std::async(std::launch::async, [this, answer = std::move(answer), hold] { return serve(answer, hold); });
  }
  ~ScriptedPeer() {
    // Unblocks an accept that never came.
    ::shutdown(listener_.get(), SHUT_RDWR);
    // The task has to end before listener_ is destroyed. After request() has taken the result the
    // future is no longer valid, and there is nothing left to wait for.
    if (served_.valid()) served_.wait();
  }

  std::uint16_t port() const { return port_; }
  std::string url(std::string_view path = "/v1/ping") const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  // The raw request as the peer saw it.
  std::string request() { return served_.get(); }

 private:
  // Runs on the async thread: accept one connection, read until the declared length is in, pause
  // for hold, send the answer and return what was read. The connection closes on return, which is
  // what ends an answer framed by close.
  std::string serve(const std::string& answer, std::chrono::milliseconds hold) {
    UniqueFd conn(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    // Reached when the destructor shuts the listener down before a client came; the recorded
    // request is then empty.
    if (!conn.valid()) return "";
    // A client that sends less than it declared, or nothing, ends the read loop after two seconds
    // without data instead of blocking the test.
    timeval tv{2, 0};
    ::setsockopt(conn.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string seen;
    char buffer[65536];
    // npos means the head is not complete yet, so the total size is unknown and reading goes on.
    std::size_t want = std::string::npos;
    while (want == std::string::npos || seen.size() < want) {
      const ssize_t n = ::recv(conn.get(), buffer, sizeof buffer, 0);
      if (n <= 0) break;
      seen.append(buffer, static_cast<std::size_t>(n));
      const std::size_t end = seen.find("\r\n\r\n");
      if (end != std::string::npos && want == std::string::npos) {
        const std::size_t at = seen.find("Content-Length: ");
        // 16 is the length of "Content-Length: ". The search is case-sensitive and matches the
        // spelling the client itself writes. A match behind the head's end belongs to the body and
        // counts as no length.
        const std::size_t length = at != std::string::npos && at < end ? std::stoul(seen.substr(at + 16)) : 0;
        // Head, blank line and body together: with the terminator found at offset 100 and a length
        // of 6, reading stops once 110 bytes are in.
        want = end + 4 + length;
      }
    }
    // The pause comes after the request was read, so a client with a shorter time-out has sent its
    // request and is waiting for the answer when it gives up.
    std::this_thread::sleep_for(hold);
    std::string_view rest = answer;
    while (!rest.empty()) {
      // A client may hang up in the middle of a large answer, as it can when the size cap is hit.
      // MSG_NOSIGNAL turns that into an error return; without it SIGPIPE would end the whole test
      // process.
      const ssize_t n = ::send(conn.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return seen;
  }

  UniqueFd listener_;
  std::uint16_t port_ = 0;
  std::future<std::string> served_;
};

std::string b64(std::string_view text) {
  return zeltor::encode_base64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string unb64(const json& text) {
  const zeltor::Base64Decoded d = zeltor::decode_base64_strict(text.get<std::string>());
  return std::string(d.bytes.begin(), d.bytes.end());
}

// Fills in the fields a row leaves out, so each table entry names just what it tests. The
// arguments come by value, so the row itself is unchanged and can still be dumped in a failure
// message.
zeltor::CommandOutcome call(json args) {
  if (!args.contains("headers")) args["headers"] = json::array();
  if (!args.contains("method")) args["method"] = "GET";
  return zeltor::peer_http_request(args);
}

// On a failed outcome the payload is an error message and not JSON, so it is reported and null is
// returned instead of being parsed.
json value_of(const zeltor::CommandOutcome& outcome) {
  EXPECT_TRUE(outcome.ok) << outcome.payload;
  return outcome.ok ? json::parse(outcome.payload) : json();
}

// Caller headers as the command receives them: an array of [name, value] arrays.
json pairs(std::initializer_list<std::pair<std::string, std::string>> list) {
  json out = json::array();
  // json::array is spelled out because a bare brace list may be read as an object: nlohmann turns
  // a list of two-element pairs that start with strings into one.
  for (const auto& [name, value] : list) out.push_back(json::array({name, value}));
  return out;
}

// The blank line is part of the head, hence the 4. If the terminator is missing, npos + 4 wraps to
// 3 and at most three characters come back, which cannot equal an expected head.
std::string head_of(const std::string& request) { return request.substr(0, request.find("\r\n\r\n") + 4); }

// The scheme is matched in any case, outer spaces are trimmed, an empty path becomes "/", and port
// 80 is left out of the host line even when the URL states it. The fragment starts at the first
// '#', so "/x#y?z" gives the target "/x" and the '?' behind it does not start a query.
TEST(PeerUrlRule, allowed_urls_give_their_target_and_host_line) {
  struct Case {
    const char* url;
    const char* target;
    const char* host;
    std::uint16_t port;
  } cases[] = {
      {"HTTP://192.168.1.5:8080/v1/ping?x#frag", "/v1/ping?x", "192.168.1.5:8080", 8080},
      {"http://10.0.0.2?q", "/?q", "10.0.0.2", 80},
      {"  http://10.0.0.2  ", "/", "10.0.0.2", 80},
      {"http://10.0.0.2:80/a", "/a", "10.0.0.2", 80},
      {"http://127.0.0.1:9/x#y?z", "/x", "127.0.0.1:9", 9},
      {"http://169.254.3.4/", "/", "169.254.3.4", 80},
      {"http://172.31.255.254#only-fragment", "/", "172.31.255.254", 80},
  };
  for (const Case& c : cases) {
    const zeltor::PeerUrlResult parsed = zeltor::parse_peer_url(c.url);
    // Fatal, because the fields checked next mean nothing for a refused URL.
    ASSERT_TRUE(parsed.ok()) << c.url << ": " << parsed.error;
    EXPECT_EQ(parsed.url.target, c.target) << c.url;
    EXPECT_EQ(parsed.url.host_header, c.host) << c.url;
    EXPECT_EQ(parsed.url.port, c.port) << c.url;
  }
}

TEST(PeerUrlRule, refused_urls_get_their_messages) {
  // Starts with the closing quote, since each row puts the opening quote and the host in front of
  // it.
  const std::string host_rule = "' must be a literal private IPv4 or 127.0.0.1 address (DNS hostnames are forbidden)";
  struct Case {
    std::string url;
    std::string error;
  } cases[] = {
      {"   ", "URL must not be empty"},
      {"http://10.0.0.2/a\tb", "URL must not contain whitespace or control characters"},
      {"http://10.0.0.2/a b", "URL must not contain whitespace or control characters"},
      {"http://10.0.0.2/\x7F", "URL must not contain whitespace or control characters"},
      {"https://10.0.0.2/", "NFR-031: only http:// private IPv4 or 127.0.0.1 URLs are permitted"},
      {"http:/", "NFR-031: only http:// private IPv4 or 127.0.0.1 URLs are permitted"},
      {"http:///v1", "URL is missing host authority"},
      {"http://user@10.0.0.2/", "NFR-031: URL userinfo credentials are not permitted"},
      {"http://[::1]:80/", "NFR-031: IPv6 hosts are not permitted; use private IPv4 or 127.0.0.1"},
      {"http://10.0.0.2]/", "NFR-031: IPv6 hosts are not permitted; use private IPv4 or 127.0.0.1"},
      {"http://10.0.0.2:/", "invalid port in URL authority: 10.0.0.2:"},
      {"http://10.0.0.2:80:81/", "invalid port in URL authority: 10.0.0.2:80:81"},
      {"http://10.0.0.2:8a/", "invalid port in URL authority: 10.0.0.2:8a"},
      {"http://10.0.0.2:70000/", "port out of range in URL authority: 10.0.0.2:70000"},
      {"http://10.0.0.2:0/", "port 0 is not valid for outbound HTTP requests"},
      {"http://localhost/", "NFR-031: host 'localhost" + host_rule},
      {"http://phone.office.lan:8080/", "NFR-031: host 'phone.office.lan" + host_rule},
      {"http://10.0.0.02/", "NFR-031: host '10.0.0.02" + host_rule},
      {"http://10.0.0/", "NFR-031: host '10.0.0" + host_rule},
      {"http://10.0.0.256/", "NFR-031: host '10.0.0.256" + host_rule},
      {"http://8.8.8.8/", "NFR-031: outbound HTTP to non-private IPv4 address 8.8.8.8 is forbidden"},
      {"http://127.0.0.2/", "NFR-031: outbound HTTP to non-private IPv4 address 127.0.0.2 is forbidden"},
      {"http://172.32.0.1/", "NFR-031: outbound HTTP to non-private IPv4 address 172.32.0.1 is forbidden"},
      {"http://0.0.0.0/", "NFR-031: outbound HTTP to non-private IPv4 address 0.0.0.0 is forbidden"},
      {"http://224.0.0.251/", "NFR-031: outbound HTTP to non-private IPv4 address 224.0.0.251 is forbidden"},
      {"http://255.255.255.255/", "NFR-031: outbound HTTP to non-private IPv4 address 255.255.255.255 is forbidden"},
  };
  for (const Case& c : cases) {
    // The same text is expected twice, from the parser and then from the whole command, so the
    // command must pass the parser's message on unchanged.
    EXPECT_EQ(zeltor::parse_peer_url(c.url).error, c.error) << c.url;
    // The command refuses before connecting.
    const zeltor::CommandOutcome outcome = call({{"url", c.url}});
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.payload, c.error);
  }
}

// The messages show what is reported: a bad name is echoed with its outer spaces, while a bad
// value is reported under the trimmed name. Line breaks, a NUL and other control characters in a
// value are refused rather than stripped, so a value cannot add a header line.
TEST(PeerRequestRules, method_header_and_body_refusals_come_before_any_connection) {
  json too_many = json::array();
  // 65 entries, one more than the limit. Each is valid and has its own name, so the count is the
  // one thing to object to.
  for (int i = 0; i < 65; ++i) too_many.push_back(json::array({"x-h" + std::to_string(i), "v"}));
  struct Case {
    json args;
    std::string error;
  } cases[] = {
      {{{"method", "  "}}, "invalid HTTP method token"},
      {{{"method", "GE T"}}, "invalid HTTP method token"},
      {{{"method", "G(T"}}, "invalid HTTP method token"},
      {{{"headers", too_many}}, "too many request headers (max 64)"},
      {{{"headers", pairs({{" X Bad ", "v"}})}}, "invalid HTTP header name:  X Bad "},
      {{{"headers", pairs({{"", "v"}})}}, "invalid HTTP header name: "},
      {{{"headers", pairs({{" X-Ok ", "a\r\nInjected: 1"}})}}, "invalid HTTP header value for 'X-Ok'"},
      {{{"headers", pairs({{"X-Ok", std::string("a\0b", 3)}})}}, "invalid HTTP header value for 'X-Ok'"},
      {{{"headers", pairs({{"X-Ok", "a\x01"}})}}, "invalid HTTP header value for 'X-Ok'"},
      {{{"bodyB64", "@@@@"}}, "invalid base64 character"},
  };
  // Nothing listens on this port: a refusal that came after connecting would say so.
  for (Case& c : cases) {
    c.args["url"] = "http://127.0.0.1:9/";
    const zeltor::CommandOutcome outcome = call(c.args);
    EXPECT_FALSE(outcome.ok) << c.args.dump();
    EXPECT_EQ(outcome.payload, c.error) << c.args.dump();
  }
  // Base64 for one byte more than 64 MiB: 67108865 bytes need (67108865 + 2) / 3 = 22369622 groups
  // of four, which is 89478488 characters.
  std::string over_cap((67108865 + 2) / 3 * 4, 'A');
  // 67108865 leaves a remainder of 2 when divided by 3, so the last group carries one padding
  // sign. The 'A' in front of it stands for zero bits, which leaves the unused bits zero as a
  // strict decoder may demand.
  over_cap.back() = '=';
  EXPECT_EQ(call({{"url", "http://127.0.0.1:9/"}, {"method", "POST"}, {"bodyB64", over_cap}}).payload,
            "outbound HTTP body exceeds maximum allowed size (67108865 bytes > 67108864 bytes)");
}

// Host, Content-Length, Connection and Transfer-Encoding from the caller are dropped, so the
// client alone decides framing and target. Kept headers are trimmed, lower-cased and written after
// the client's lines. A caller's content type replaces the default one, and a POST or PATCH
// without a body still declares a length of 0, while a GET declares none.
TEST(PeerRequestRules, the_head_carries_the_clients_own_lines_and_the_kept_caller_headers) {
  struct Case {
    json args;
    std::string expected_head;
  } cases[] = {
      {{{"method", " get "}}, "GET /v1/ping HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\n\r\n"},
      {{{"method", "POST"}},
       "POST /v1/ping HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"},
      {{{"method", "patch"}, {"bodyB64", ""}},
       "PATCH /v1/ping HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"},
      {{{"method", "PUT"}, {"bodyB64", b64("sealed")}},
       "PUT /v1/ping HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\n"
       "Content-Type: application/octet-stream\r\nContent-Length: 6\r\n\r\n"},
      {{{"method", "POST"},
        {"bodyB64", b64("sealed")},
        {"headers", pairs({{"Host", "evil"},
                           {"Content-Length", "99"},
                           {"Connection", "keep-alive"},
                           {"Transfer-Encoding", "chunked"},
                           {" Content-Type ", " application/json "},
                           {"X-Zltr-Seq", "\t4 "},
                           {"X-Name", "caf\xC3\xA9"}})}},
       "POST /v1/ping HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\nContent-Length: 6\r\n"
       "content-type: application/json\r\nx-zltr-seq: 4\r\nx-name: caf\xC3\xA9\r\n\r\n"},
  };
  for (Case& c : cases) {
    // One peer per row, since each serves a single connection. A 204 needs no body, so the
    // exchange ends with the head.
    ScriptedPeer peer("HTTP/1.1 204 No Content\r\n\r\n");
    c.args["url"] = peer.url();
    const json answer = value_of(call(c.args));
    EXPECT_EQ(answer["status"], 204);
    std::string expected = c.expected_head;
    // The port is known only once the peer exists, so the rows hold a placeholder; 6 is the length
    // of "{port}".
    expected.replace(expected.find("{port}"), 6, std::to_string(peer.port()));
    // Kept in a variable because request() takes the future's result and can be called just once
    // per peer. It also waits until the peer has finished.
    const std::string request = peer.request();
    EXPECT_EQ(head_of(request), expected) << c.args.dump();
    if (c.args.contains("bodyB64") && !c.args["bodyB64"].get<std::string>().empty()) {
      EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), "sealed");
    }
  }
}

// The rows cover each way a body can end: a declared length, chunks, or the close. In the chunked
// row the extension and the trailer are skipped and 3 + 2 bytes give "abcde". Statuses 100 and 102
// are passed over while 101 counts as the final answer, and the lengths declared for HEAD and 204
// must not make the client wait for bytes.
TEST(PeerResponses, framing_of_the_final_answer) {
  struct Case {
    const char* name;
    std::string method;
    std::string answer;
    int status;
    std::string body;
  } cases[] = {
      {"length", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello"},
      {"chunked", "GET",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n2\r\nde\r\n0\r\nT: 1\r\n\r\n", 200,
       "abcde"},
      {"until close", "GET", "HTTP/1.0 200 OK\r\n\r\nall of it", 200, "all of it"},
      {"interim skipped", "POST",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: y\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
       201, "ok"},
      {"101 is final", "GET", "HTTP/1.1 101 Switching Protocols\r\nContent-Length: 3\r\n\r\nabc", 101, "abc"},
      {"head has no body", "HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n", 200, ""},
      {"204 has no body", "GET", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", 204, ""},
      {"no reason", "GET", "HTTP/1.1 404\r\nContent-Length: 0\r\n\r\n", 404, ""},
      {"not ok", "GET", "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 1\r\n\r\nx", 503, "x"},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer(c.answer);
    const json answer = value_of(call({{"url", peer.url()}, {"method", c.method}}));
    EXPECT_EQ(answer["status"], c.status) << c.name;
    // Two different flags: value_of has already checked that the exchange itself worked, while
    // this one tells whether the status is from 200 to 299. A 503 is therefore a successful
    // outcome with ok set to false.
    EXPECT_EQ(answer["ok"], c.status >= 200 && c.status <= 299) << c.name;
    EXPECT_EQ(unb64(answer["bodyB64"]), c.body) << c.name;
  }
}

// The payload is compared as text because parsing it into json would sort the keys and hide their
// order. The expected text also shows repeated headers kept apart in their order, names
// lower-cased, values trimmed and the interim answer's header gone.
TEST(PeerResponses, the_answer_keeps_its_key_order_and_the_final_headers) {
  ScriptedPeer peer(
      "HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\nHTTP/1.1 200 OK\r\nX-Zltr-Seq:  9 \r\nX-Zltr-Seq: 10\r\n"
      "Content-Length: 0\r\n\r\n");
  const zeltor::CommandOutcome outcome = call({{"url", peer.url()}});
  EXPECT_EQ(
      outcome.payload,
      R"({"status":200,"ok":true,"headers":[["x-zltr-seq","9"],["x-zltr-seq","10"],["content-length","0"]],"bodyB64":""})");
}

// A close before the first byte is told apart from a close inside the head. The Content-Length of
// 67108865 comes without a body, so that refusal must rest on the declared number alone. The last
// chunk size is hexadecimal: 4000001 is 67108865, one byte over the cap, and it is refused before
// any chunk data arrives.
TEST(PeerResponses, broken_answers_get_their_messages) {
  const std::string cap = "67108864";
  struct Case {
    std::string answer;
    std::string error;  // "{where}" stands for 127.0.0.1:port
  } cases[] = {
      {"", "failed to read HTTP response headers from {where}: EmptyEof"},
      {"HTTP/1.1 200 OK\r\n", "failed to read HTTP response headers from {where}: BadRequest"},
      {"HTTP/1.1 200 OK\r\nX: " + std::string(9000, 'a') + "\r\n\r\n",
       "failed to read HTTP response headers from {where}: BadRequest"},
      {"HTTP/1.1 200 OK\r\nX: \xFF\r\n\r\n", "peer returned non-UTF8 HTTP response headers"},
      {"\r\nX: y\r\n\r\n", "peer returned empty HTTP status line"},
      {"HTTP/2 200 OK\r\n\r\n", "malformed HTTP response status line: HTTP/2 200 OK"},
      {"HTTP/1.1 2000 OK\r\n\r\n", "malformed HTTP response status line: HTTP/1.1 2000 OK"},
      {"HTTP/1.1 2x0 OK\r\n\r\n", "invalid HTTP status code in status line: HTTP/1.1 2x0 OK"},
      {"HTTP/1.1 600 Odd\r\n\r\n", "out-of-range HTTP status code: 600"},
      {"HTTP/1.1 200 OK\r\nBad Name: x\r\n\r\n", "peer returned malformed HTTP response headers"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\n",
       "peer HTTP response exceeds maximum allowed size (" + cap + " bytes)"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
       "invalid framing headers in peer HTTP response"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", "invalid framing headers in peer HTTP response"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort",
       "failed to read HTTP response body (10 bytes): BadRequest"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabc",
       "failed to read chunked HTTP response body: BadRequest"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4000001\r\n",
       "failed to read chunked HTTP response body: PayloadTooLarge"},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer(c.answer);
    const zeltor::CommandOutcome outcome = call({{"url", peer.url()}});
    std::string expected = c.error;
    // Rows without the placeholder are compared as they stand; 7 is the length of "{where}".
    if (auto at = expected.find("{where}"); at != std::string::npos) {
      expected.replace(at, 7, "127.0.0.1:" + std::to_string(peer.port()));
    }
    EXPECT_FALSE(outcome.ok) << c.answer.substr(0, 40);
    // The label is cut to 40 characters, which keeps the 9000-byte header row from flooding the
    // log.
    EXPECT_EQ(outcome.payload, expected) << c.answer.substr(0, 40);
  }
}

// Without a declared length the client can notice the excess only while reading, so both sides of
// the limit are tried: exactly 67108864 bytes pass and one more fails.
TEST(PeerResponses, a_body_read_until_close_is_capped_at_64_mib) {
  std::string answer = "HTTP/1.1 200 OK\r\n\r\n";
  const std::size_t head = answer.size();
  answer.resize(head + 67108864, 'z');
  {
    // The inner scope ends this peer, along with its 64 MiB copy of the answer, before the second
    // one is made.
    ScriptedPeer peer(answer);
    const json at_cap = value_of(call({{"url", peer.url()}}));
    // 67108864 is 3 * 22369621 + 1. The odd byte takes a whole padded group, hence the added 4,
    // for 89478488 characters.
    EXPECT_EQ(at_cap["bodyB64"].get<std::string>().size(), 67108864u / 3 * 4 + 4);
  }
  answer.push_back('z');
  ScriptedPeer peer(answer);
  EXPECT_EQ(call({{"url", peer.url()}}).payload, "failed to read EOF-terminated HTTP response body: PayloadTooLarge");
}

TEST(PeerExchange, a_refused_connection_names_the_address) {
  std::uint16_t port;
  {
    // Opened just to learn a port the kernel had free. When the scope ends the listener is gone,
    // so a connection to that port is refused.
    ScriptedPeer closed("");
    port = closed.port();
  }
  const zeltor::CommandOutcome outcome = call({{"url", "http://127.0.0.1:" + std::to_string(port) + "/"}});
  EXPECT_EQ(outcome.payload,
            "cannot connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused (os error 111)");
}

// Zero is raised to 50 like any other small value and does not mean "no limit". The largest
// unsigned 64-bit number must come out as 120000, which a conversion to a signed type before the
// clamp would break.
TEST(PeerExchange, the_time_out_defaults_to_15_s_and_is_clamped_to_50_ms_through_120_s) {
  const std::pair<json, std::uint64_t> cases[] = {
      {json::object(), 15000},
      {{{"timeoutMs", 0}}, 50},
      {{{"timeoutMs", 10}}, 50},
      {{{"timeoutMs", 50}}, 50},
      {{{"timeoutMs", 120000}}, 120000},
      {{{"timeoutMs", 500000}}, 120000},
      {{{"timeoutMs", 18446744073709551615ull}}, 120000},
  };
  for (const auto& [args, expected] : cases) EXPECT_EQ(zeltor::peer_timeout_ms(args), expected) << args.dump();
}

TEST(PeerExchange, one_time_out_bounds_the_answer_and_small_values_are_raised_to_50_ms) {
  // Reads the request at once and then stays silent for 600 ms, far longer than the client's
  // time-out.
  ScriptedPeer silent("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 600ms);
  // A steady clock, so that a change of the system time cannot distort the measured span.
  const auto since = std::chrono::steady_clock::now();
  const zeltor::CommandOutcome outcome = call({{"url", silent.url()}, {"timeoutMs", 10}});
  const auto took = std::chrono::steady_clock::now() - since;
  EXPECT_EQ(outcome.payload, "failed to read HTTP response headers from 127.0.0.1:" + std::to_string(silent.port()) +
                                 ": IoTimeoutOrReset");
  // The two bounds prove different things: at least 50 ms shows that the requested 10 was raised,
  // and less than 500 ms shows that the client gave up by itself before the peer's answer at 600
  // ms.
  EXPECT_GE(took, 50ms);
  EXPECT_LT(took, 500ms);

  // An answer that comes within the time-out is read.
  ScriptedPeer waits("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 300ms);
  // The counterpart: 300 ms of silence fits into 1000 ms, so a slow answer is no error by itself.
  EXPECT_EQ(value_of(call({{"url", waits.url()}, {"timeoutMs", 1000}}))["status"], 200);
}

}  // namespace
