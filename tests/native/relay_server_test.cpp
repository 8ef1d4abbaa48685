// The relay's listener as a phone meets it: real sockets on 127.0.0.1, the request limits, the
// native routes, peer admission and the connection limit.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "files_and_dpapi/strict_base64.h"
#include "local_sync_server/http_response_writer.h"
#include "local_sync_server/ipv4_rules.h"
#include "local_sync_server/relay_state.h"
#include "relay_test_support.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using zeltor::testing::body_of;
using zeltor::testing::exchange;
using zeltor::testing::header_block;
using zeltor::testing::LoopbackClient;
using zeltor::testing::status_of;
using zeltor::testing::TestRelay;

constexpr std::string_view kCors =
    "Access-Control-Allow-Origin: *\r\n"
    "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
    "Access-Control-Allow-Headers: content-type, x-zltr-session, x-zltr-seq\r\n";

std::string ping_with(std::string_view extra_headers) {
  return "GET /v1/ping HTTP/1.1\r\n" + std::string(extra_headers) + "\r\n";
}

// Answers the next relayed request with the given status and body; the request it saw is returned.
std::future<json> answer_next(TestRelay& relay, int status, std::string body = "") {
  return std::async(std::launch::async, [&relay, status, body] {
    for (int i = 0; i < 20; ++i) {
      json taken = relay.poll(500);
      if (!taken.empty()) {
        relay.respond(
            taken[0]["requestId"].get<std::uint64_t>(), status,
            zeltor::encode_base64(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size())));
        return taken[0];
      }
    }
    return json();
  });
}

std::string decoded_body(const json& request) {
  const zeltor::Base64Decoded bytes = zeltor::decode_base64_strict(request["bodyB64"].get<std::string>());
  return std::string(bytes.bytes.begin(), bytes.bytes.end());
}

TEST(RelayNativeRoutes, ping_is_answered_with_the_exact_json_cors_lines_and_close) {
  TestRelay relay;
  const std::string expected = "HTTP/1.1 200 OK\r\n" + std::string(kCors) +
                               "Content-Type: application/json; charset=utf-8\r\n"
                               "Content-Length: 29\r\n"
                               "Connection: close\r\n\r\n"
                               R"({"ok":true,"service":"zltr1"})";
  EXPECT_EQ(exchange(relay.port(), "GET /v1/ping HTTP/1.1\r\n\r\n"), expected);
  // Methods are case-insensitive; the answer is HTTP/1.1 whatever the request's version.
  EXPECT_EQ(exchange(relay.port(), "get /v1/ping HTTP/1.0\r\n\r\n"), expected);
}

TEST(RelayNativeRoutes, routes_by_method_and_path_with_the_query_cut) {
  TestRelay relay;
  struct Case {
    const char* request_line;
    int status;
  } cases[] = {
      {"GET /v1/ping?x=1 HTTP/1.1", 200},
      {"GET /V1/ping HTTP/1.1", 404},
      {"GET /v1 HTTP/1.1", 405},
      {"GET /v1/pair HTTP/1.1", 405},
      {"DELETE /v1/sync-exchange HTTP/1.1", 405},
      {"PUT /elsewhere HTTP/1.1", 404},
      {"GET / HTTP/1.1", 404},
      {"POST /v1x HTTP/1.1", 404},
      {"POST /elsewhere HTTP/1.1", 404},
      {"OPTIONS * HTTP/1.1", 204},
      {"OPTIONS /anything HTTP/1.1", 204},
      {"GET * HTTP/1.1", 400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(status_of(exchange(relay.port(), std::string(c.request_line) + "\r\n\r\n")), c.status) << c.request_line;
  }
}

TEST(RelayNativeRoutes, preflight_carries_the_cors_lines_a_zero_length_and_no_type) {
  TestRelay relay;
  const std::string answer = exchange(relay.port(),
                                      "OPTIONS /v1/sync-exchange HTTP/1.1\r\n"
                                      "Origin: http://phone\r\nAccess-Control-Request-Method: POST\r\n\r\n");
  EXPECT_EQ(answer,
            "HTTP/1.1 204 No Content\r\n" + std::string(kCors) + "Content-Length: 0\r\nConnection: close\r\n\r\n");
}

TEST(RelayNativeRoutes, expect_100_continue_gets_the_interim_line_before_the_answer) {
  TestRelay relay;
  const std::string answer = exchange(relay.port(), ping_with("Expect: 100-CONTINUE\r\n"));
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n")) << answer;
  // A broken framing gets no interim line.
  const std::string refused = exchange(relay.port(), ping_with("Expect: 100-continue\r\nContent-Length: x\r\n"));
  EXPECT_TRUE(refused.starts_with("HTTP/1.1 400 Bad Request")) << refused;
}

TEST(RelayRequestLimits, head_of_exactly_8192_bytes_is_accepted_and_one_more_is_400) {
  TestRelay relay;
  const std::string start = "GET /v1/ping HTTP/1.1\r\nX-Pad: ";
  const std::string end = "\r\n\r\n";
  const std::string exact = start + std::string(8192 - start.size() - end.size(), 'a') + end;
  ASSERT_EQ(exact.size(), 8192u);
  EXPECT_EQ(status_of(exchange(relay.port(), exact)), 200);
  const std::string over = start + std::string(8193 - start.size() - end.size(), 'a') + end;
  EXPECT_EQ(status_of(exchange(relay.port(), over)), 400);
}

TEST(RelayRequestLimits, request_line_rules) {
  TestRelay relay;
  const std::string target_2048 = "/v1/ping?" + std::string(2048 - 9, 'q');
  struct Case {
    std::string request_line;
    int status;
  } cases[] = {
      {"GET " + target_2048 + " HTTP/1.1", 200},
      {"GET " + target_2048 + "q HTTP/1.1", 400},
      {"GET /v1/ping\tx HTTP/1.1", 400},
      {"GET /v1/\x7Fping HTTP/1.1", 400},
      {"GET /v1/ping?\xC3\xA9 HTTP/1.1", 200},
      {"GET  /v1/ping HTTP/1.1", 400},
      {"GET /v1/ping HTTP/1.1 ", 400},
      {"GET /v1/ping", 400},
      {"GET /v1/ping HTTP/2.0", 400},
      {"GE(T /v1/ping HTTP/1.1", 400},
      {"GET v1/ping HTTP/1.1", 400},
      {"GET /v1/ping?\xFF HTTP/1.1", 400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(status_of(exchange(relay.port(), c.request_line + "\r\n\r\n")), c.status) << c.request_line.substr(0, 60);
  }
}

TEST(RelayRequestLimits, header_line_rules) {
  TestRelay relay;
  std::string sixty_four;
  for (int i = 0; i < 64; ++i) sixty_four += "X-H" + std::to_string(i) + ": v\r\n";
  struct Case {
    std::string headers;
    int status;
  } cases[] = {
      {sixty_four, 200},
      {sixty_four + "X-One-More: v\r\n", 400},
      {"X-A : b\r\n", 400},
      {"X-A: b\x01"
       "c\r\n",
       400},
      {"X-A: b\rc\r\n", 400},
      {"X-A: b\nc\r\n", 400},
      {": no name\r\n", 400},
      {"no colon\r\n", 400},
      {"X-A:\tb c\t\r\n", 200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(status_of(exchange(relay.port(), ping_with(c.headers))), c.status) << c.headers.substr(0, 40);
  }
}

TEST(RelayRequestLimits, content_length_and_transfer_encoding_rules) {
  TestRelay relay;
  struct Case {
    std::string headers_and_body;
    int status;
  } cases[] = {
      {"Content-Length: 5\r\nContent-Length: 5\r\n\r\nhello", 200},
      {"Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", 400},
      {"Content-Length: +5\r\n\r\nhello", 400},
      {"Content-Length: \r\n\r\n", 400},
      {"Content-Length: 67108865\r\n\r\n", 413},
      {"Content-Length: 999999999999999999999999999999999999999999\r\n\r\n", 413},
      {"Transfer-Encoding: gzip, chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 200},
      {"Transfer-Encoding: Chunked\r\n\r\n0\r\n\r\n", 200},
      {"Transfer-Encoding: gzip\r\n\r\n", 400},
      {"Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n", 400},
      {"Content-Length: 10\r\n\r\nshort", 400},
  };
  for (const Case& c : cases) {
    std::string request = "GET /v1/ping HTTP/1.1\r\n" + c.headers_and_body;
    LoopbackClient client(relay.port());
    client.send(request);
    if (c.status == 400 && c.headers_and_body.ends_with("short")) ::shutdown(client.fd(), SHUT_WR);
    EXPECT_EQ(status_of(client.read_all()), c.status) << c.headers_and_body.substr(0, 50);
  }
}

TEST(RelayRequestLimits, the_largest_content_length_is_accepted_before_any_body_is_read) {
  TestRelay relay;
  // The interim line only follows framing that was accepted.
  LoopbackClient accepted(relay.port());
  accepted.send("POST /v1/x HTTP/1.1\r\nContent-Length: 67108864\r\nExpect: 100-continue\r\n\r\n");
  EXPECT_EQ(accepted.read_until("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
  LoopbackClient refused(relay.port());
  refused.send("POST /v1/x HTTP/1.1\r\nContent-Length: 67108865\r\nExpect: 100-continue\r\n\r\n");
  EXPECT_EQ(status_of(refused.read_all()), 413);
}

TEST(RelayRequestLimits, chunk_framing_rules) {
  TestRelay relay;
  std::string sixty_four_trailers;
  for (int i = 0; i < 64; ++i) sixty_four_trailers += "T" + std::to_string(i) + ": v\r\n";
  struct Case {
    std::string chunks;
    int status;
  } cases[] = {
      {"0\r\n" + sixty_four_trailers + "\r\n", 200},
      {"0\r\n" + sixty_four_trailers + "T64: v\r\n\r\n", 400},
      {"5\r\nhelloXY0\r\n\r\n", 400},
      {"g\r\n", 400},
      {"\r\n", 400},
      {std::string(257, '0') + "\r\n", 400},
      {std::string(255, '0') + "1\r\nz\r\n0\r\n\r\n", 200},
      {"10000000000000000\r\n", 413},
      {"4000001\r\n", 413},
      {"0\r\n" + std::string(1025, 'T') + "\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    LoopbackClient client(relay.port());
    client.send("GET /v1/ping HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + c.chunks);
    EXPECT_EQ(status_of(client.read_all()), c.status) << c.chunks.substr(0, 40);
  }
}

TEST(RelayRelayedRequests, a_post_is_handed_over_with_path_headers_body_and_peer) {
  TestRelay relay;
  std::future<json> seen = answer_next(relay, 200, "sealed answer");
  const std::string answer = exchange(relay.port(),
                                      "POST /v1/pair?x HTTP/1.1\r\n"
                                      "Content-Type: text/plain\r\n"
                                      "X-Zltr-Seq:   7  \r\n"
                                      "X-Zltr-Seq: 8\r\n"
                                      "X-Name: caf\xC3\xA9\r\n"
                                      "Transfer-Encoding: chunked\r\n\r\n"
                                      "1a;name=x\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n");
  const json request = seen.get();
  EXPECT_EQ(request["method"], "POST");
  EXPECT_EQ(request["path"], "/v1/pair");
  EXPECT_EQ(request["headers"], json::parse(R"([["content-type","text/plain"],["x-zltr-seq","7"],["x-zltr-seq","8"],
                                               ["x-name","café"],["transfer-encoding","chunked"]])"));
  EXPECT_EQ(decoded_body(request), "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(request["remoteIp"], "127.0.0.1");
  EXPECT_EQ(answer, "HTTP/1.1 200 OK\r\n" + std::string(kCors) +
                        "Content-Type: application/octet-stream\r\nContent-Length: 13\r\nConnection: close\r\n\r\n"
                        "sealed answer");
}

TEST(RelayRelayedRequests, the_keys_of_a_relayed_request_come_in_their_fixed_order) {
  TestRelay relay;
  LoopbackClient client(relay.port());
  client.send("POST /v1 HTTP/1.1\r\n\r\n");
  zeltor::CommandOutcome taken;
  for (int i = 0; i < 20 && (!taken.ok || taken.payload == "[]"); ++i) {
    taken = zeltor::poll_relay_requests(relay.state(), {{"waitMs", 500}});
  }
  const json request = json::parse(taken.payload).at(0);
  EXPECT_EQ(taken.payload, R"([{"requestId":)" + request["requestId"].dump() +
                               R"(,"method":"POST","path":"/v1","headers":[],"bodyB64":"","remoteIp":"127.0.0.1"}])");
  relay.respond(request["requestId"].get<std::uint64_t>(), 204);
  EXPECT_EQ(status_of(client.read_all()), 204);
}

TEST(RelayRelayedRequests, answer_statuses_are_written_with_their_reasons_and_types) {
  TestRelay relay;
  struct Case {
    int status;
    std::string body;
    std::string expected_head;
  } cases[] = {
      {410, "gone",
       "HTTP/1.1 410 Response\r\n" + std::string(kCors) +
           "Content-Type: application/octet-stream\r\nContent-Length: 4\r\nConnection: close\r\n\r\n"},
      {204, "dropped",
       "HTTP/1.1 204 No Content\r\n" + std::string(kCors) + "Content-Length: 0\r\nConnection: close\r\n\r\n"},
      {409, "", "HTTP/1.1 409 Conflict\r\n" + std::string(kCors) + "Content-Length: 0\r\nConnection: close\r\n\r\n"},
  };
  for (const Case& c : cases) {
    std::future<json> seen = answer_next(relay, c.status, c.body);
    const std::string answer = exchange(relay.port(), "POST /v1/sync-exchange HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi");
    seen.get();
    EXPECT_EQ(header_block(answer), c.expected_head) << c.status;
    EXPECT_EQ(body_of(answer), c.status == 204 ? "" : c.body) << c.status;
  }
}

TEST(RelayResponseWriter, every_listed_status_has_its_reason_and_others_read_response) {
  const std::pair<int, const char*> reasons[] = {{200, "OK"},
                                                 {201, "Created"},
                                                 {202, "Accepted"},
                                                 {204, "No Content"},
                                                 {400, "Bad Request"},
                                                 {401, "Unauthorized"},
                                                 {403, "Forbidden"},
                                                 {404, "Not Found"},
                                                 {405, "Method Not Allowed"},
                                                 {408, "Request Timeout"},
                                                 {409, "Conflict"},
                                                 {413, "Payload Too Large"},
                                                 {429, "Too Many Requests"},
                                                 {500, "Internal Server Error"},
                                                 {502, "Bad Gateway"},
                                                 {503, "Service Unavailable"},
                                                 {504, "Gateway Timeout"},
                                                 {410, "Response"},
                                                 {100, "Response"},
                                                 {599, "Response"}};
  for (const auto& [status, reason] : reasons) {
    EXPECT_EQ(zeltor::reason_phrase(static_cast<std::uint16_t>(status)), reason) << status;
  }
  EXPECT_EQ(zeltor::response_head(304, "application/octet-stream", 9),
            "HTTP/1.1 304 Response\r\n" + std::string(kCors) + "Content-Length: 0\r\nConnection: close\r\n\r\n");
}

TEST(RelayPeerAdmission, private_and_link_local_peers_are_admitted_and_others_refused) {
  struct Case {
    const char* address;
    bool open;
    bool loopback_only;
  } cases[] = {
      {"127.0.0.1", true, true},         {"127.0.0.1", true, false},   {"127.0.0.2", false, false},
      {"127.0.0.2", false, true},        {"169.254.1.1", true, false}, {"10.1.2.3", true, false},
      {"172.31.0.1", true, false},       {"172.16.0.1", true, false},  {"172.32.0.1", false, false},
      {"172.15.255.255", false, false},  {"192.168.0.9", true, false}, {"192.168.0.9", false, true},
      {"192.169.0.1", false, false},     {"8.8.8.8", false, false},    {"0.0.0.0", false, false},
      {"255.255.255.255", false, false}, {"224.0.0.1", false, false},  {"239.255.255.250", false, false},
  };
  for (const Case& c : cases) {
    const auto address = zeltor::parse_dotted_ipv4(c.address);
    ASSERT_TRUE(address) << c.address;
    EXPECT_EQ(zeltor::admit_relay_peer(*address, c.loopback_only), c.open) << c.address << " " << c.loopback_only;
  }
}

TEST(RelayPeerAdmission, a_peer_from_127_0_0_2_gets_403_on_a_listener_bound_to_all_interfaces) {
  // Bound to every interface, but every byte of this test stays on the loopback network.
  TestRelay relay(zeltor::testing::quick_limits(), {{"bindLoopbackOnly", false}});
  EXPECT_EQ(relay.status()["bindHost"], "0.0.0.0");
  LoopbackClient other(relay.port(), 0x7F000002);
  ASSERT_TRUE(other.connected());
  other.send("GET /v1/ping HTTP/1.1\r\n\r\n");
  const std::string answer = other.read_all();
  EXPECT_EQ(answer,
            "HTTP/1.1 403 Forbidden\r\n" + std::string(kCors) + "Content-Length: 0\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(status_of(exchange(relay.port(), "GET /v1/ping HTTP/1.1\r\n\r\n")), 200);
}

TEST(RelayConnections, silent_or_half_sent_connections_are_closed_at_the_deadline_without_an_answer) {
  zeltor::RelayLimits limits = zeltor::testing::quick_limits();
  limits.read_timeout = 300ms;
  TestRelay relay(limits);
  LoopbackClient silent(relay.port());
  LoopbackClient half(relay.port());
  half.send("GET /v1/pi");
  bool silent_closed = false;
  bool half_closed = false;
  EXPECT_EQ(silent.read_all(&silent_closed), "");
  EXPECT_EQ(half.read_all(&half_closed), "");
  EXPECT_TRUE(silent_closed);
  EXPECT_TRUE(half_closed);
  // The end of the stream inside a head is a broken request, not silence.
  LoopbackClient ended(relay.port());
  ended.send("GET /v1/pi");
  ::shutdown(ended.fd(), SHUT_WR);
  EXPECT_EQ(status_of(ended.read_all()), 400);
}

void wait_for_live(TestRelay& relay, int count) {
  for (int i = 0; i < 400 && relay.state().live_connections.load() != count; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(relay.state().live_connections.load(), count);
}

TEST(RelayConnections, the_65th_connection_gets_503_while_64_requests_wait_for_answers) {
  TestRelay relay;
  std::vector<std::unique_ptr<LoopbackClient>> waiting;
  for (int i = 0; i < 64; ++i) {
    waiting.push_back(std::make_unique<LoopbackClient>(relay.port()));
    ASSERT_TRUE(waiting.back()->connected());
    waiting.back()->send("POST /v1/sync-exchange HTTP/1.1\r\nContent-Length: 1\r\n\r\nx");
  }
  wait_for_live(relay, 64);
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < 400 && ids.size() < 64; ++i) {
    for (const json& request : relay.poll(50)) ids.push_back(request["requestId"].get<std::uint64_t>());
  }
  ASSERT_EQ(ids.size(), 64u);
  EXPECT_EQ(status_of(exchange(relay.port(), "GET /v1/ping HTTP/1.1\r\n\r\n")), 503);
  for (std::uint64_t id : ids) relay.respond(id, 200);
  waiting.clear();
  wait_for_live(relay, 0);
  EXPECT_EQ(status_of(exchange(relay.port(), "GET /v1/ping HTTP/1.1\r\n\r\n")), 200);
}

TEST(RelayConnections, with_every_slot_taken_the_connection_longest_without_a_byte_makes_room) {
  TestRelay relay;
  LoopbackClient oldest(relay.port());
  oldest.send("GET /v1/pi");
  wait_for_live(relay, 1);
  std::this_thread::sleep_for(50ms);
  std::vector<std::unique_ptr<LoopbackClient>> slow;
  for (int i = 0; i < 63; ++i) {
    slow.push_back(std::make_unique<LoopbackClient>(relay.port()));
    slow.back()->send("GET /v1/pi");
  }
  wait_for_live(relay, 64);
  EXPECT_EQ(status_of(exchange(relay.port(), "GET /v1/ping HTTP/1.1\r\n\r\n")), 200);
  // The stalest is closed without an answer; the others are still being read.
  bool closed = false;
  EXPECT_EQ(oldest.read_all(&closed), "");
  EXPECT_TRUE(closed);
  slow.front()->send("ng HTTP/1.1\r\n\r\n");
  EXPECT_EQ(status_of(slow.front()->read_all()), 200);
}

// Holds every slot with clients that send one byte of a head each second and come back when
// closed, while a phone pings.
TEST(RelayConnections, under_64_trickling_clients_the_phone_s_pings_are_answered) {
  TestRelay relay(zeltor::RelayLimits{});  // the real read time-out: tricklers are not cut early
  std::atomic<bool> stop{false};
  std::atomic<int> reconnects{0};
  std::vector<std::thread> tricklers;
  const std::string head = "GET /v1/ping HTTP/1.1\r\nX-Slow: " + std::string(8000, 's');
  for (int t = 0; t < 64; ++t) {
    tricklers.emplace_back([&] {
      while (!stop.load()) {
        LoopbackClient client(relay.port());
        for (std::size_t at = 0; !stop.load() && at < head.size() && client.send(head.substr(at, 1)); ++at) {
          for (int i = 0; i < 20 && !stop.load(); ++i) std::this_thread::sleep_for(50ms);
          char c;
          if (::recv(client.fd(), &c, 1, MSG_DONTWAIT) == 0) break;
        }
        reconnects.fetch_add(1);
      }
    });
  }
  for (int i = 0; i < 400 && relay.state().live_connections.load() < 64; ++i) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(1500ms);
  const int before = reconnects.load();
  int answered = 0;
  const auto since = std::chrono::steady_clock::now();
  for (int i = 0; i < 40; ++i) {
    if (status_of(exchange(relay.port(), "GET /v1/ping HTTP/1.1\r\n\r\n")) == 200) ++answered;
    std::this_thread::sleep_for(100ms);
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
  stop.store(true);
  for (std::thread& t : tricklers) t.join();
  std::printf("trickle: %d of 40 pings answered 200 in %lld ms; %d trickler reconnects during the pings\n", answered,
              static_cast<long long>(took.count()), reconnects.load() - before);
  EXPECT_GE(answered, 36);
}

TEST(RelayRelayedRequests, a_relayed_answer_followed_by_unread_bytes_arrives_whole) {
  TestRelay relay;
  std::string answer_body(2 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < answer_body.size(); ++i) answer_body[i] = static_cast<char>('a' + i % 26);
  auto page = answer_next(relay, 200, answer_body);
  LoopbackClient phone(relay.port());
  phone.set_receive_wait(10s);
  // The request, then 300,000 bytes the relay never reads, sent beside the reading.
  std::thread sender([&phone] {
    phone.send("POST /v1/sync-exchange HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
    phone.send(std::string(300000, 'z'));
  });
  bool closed = false;
  const std::string answer = phone.read_all(&closed);
  sender.join();
  page.get();
  EXPECT_EQ(status_of(answer), 200);
  EXPECT_EQ(answer.size(), header_block(answer).size() + answer_body.size());
  EXPECT_TRUE(body_of(answer) == answer_body);
}

}  // namespace
