// The relay commands and the request queue: starts and restarts, polls and their waits, answers,
// the answer time-out, the idle stop and the lock rules, in process over real loopback sockets.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "local_sync_server/relay_commands.h"
#include "relay_test_support.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using zeltor::testing::exchange;
using zeltor::testing::LoopbackClient;
using zeltor::testing::outcome_json;
using zeltor::testing::status_of;
using zeltor::testing::TestRelay;
using Clock = std::chrono::steady_clock;

// The declared length matches the three body bytes, so the request is complete as sent and can be
// queued without further input.
constexpr std::string_view kPost = "POST /v1/sync-exchange HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc";

// Declares exactly the length it sends, so tests can do arithmetic on the sizes: post_of(600) adds
// 600 to the relay's buffered byte count.
std::string post_of(std::size_t body_bytes) {
  return "POST /v1/sync-exchange HTTP/1.1\r\nContent-Length: " + std::to_string(body_bytes) + "\r\n\r\n" +
         std::string(body_bytes, 'b');
}

// A phone request left waiting for its answer; the answer is read on demand.
struct WaitingPost {
  // Sends without reading, which leaves the test thread free to play the page's part and answer
  // the request through the relay commands.
  explicit WaitingPost(std::uint16_t port, std::string_view request = kPost) : client(port) { client.send(request); }
  // Reads the reply only now, so call it once an answer, a stop or a time-out is due; before that
  // there is nothing to read.
  int status() { return status_of(client.read_all()); }
  LoopbackClient client;
};

// Polls until one request is queued (bounded).
json take_one(TestRelay& relay) {
  // Twenty polls of up to 500 ms give about 10 seconds. A poll takes what is queued but only the
  // first entry is returned, so use this where a single request is expected. On failure the result
  // is null JSON, on which id_of throws and ends the test.
  for (int i = 0; i < 20; ++i) {
    json taken = relay.poll(500);
    if (!taken.empty()) return taken[0];
  }
  ADD_FAILURE() << "no request arrived";
  return json();
}

std::uint64_t id_of(const json& request) { return request["requestId"].get<std::uint64_t>(); }

long long elapsed_ms(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Reads of the queue's state under its lock.
std::size_t pending_count(zeltor::RelayState& state) {
  zeltor::PoisonGuard relay(state.relay_lock);
  return state.pending.size();
}
// Counts requests still owed an answer. A request taken by a poll leaves the pending list but
// stays counted here until it is answered, times out or is dropped by a stop.
std::size_t waiter_count(zeltor::RelayState& state) {
  zeltor::PoisonGuard relay(state.relay_lock);
  return state.waiters.size();
}
// Zero stands for "nothing is serving"; while the relay runs, the value equals the generation of
// its listener.
std::uint64_t serving_generation(zeltor::RelayState& state) {
  zeltor::PoisonGuard relay(state.relay_lock);
  return state.serving_generation;
}

// Leaves the lock poisoned by letting an exception unwind through the guard. The body runs first,
// with the lock still held, so a caller can act on waiting threads at a moment when they cannot
// yet get the lock back. Nothing here undoes the poisoning, so the state is good only for checking
// the error paths afterwards.
template <class Body>
void poison(zeltor::PoisonMutex& lock, Body&& body) {
  try {
    zeltor::PoisonGuard guard(lock);
    body();
    throw std::runtime_error("fault while holding the lock");
  } catch (const std::runtime_error&) {
  }
}

TEST(RelayStart, a_start_with_the_same_settings_keeps_the_listener_and_the_queue) {
  TestRelay relay;
  const json first = relay.status();
  WaitingPost post(relay.port());
  // Waits up to 500 ms for the request to be queued before the repeated starts; without this it
  // could arrive after them and prove nothing about the queue surviving.
  for (int i = 0; i < 100 && pending_count(relay.state()) == 0; ++i) std::this_thread::sleep_for(5ms);
  const json again = outcome_json(zeltor::start_relay(relay.shared(), {{"bindLoopbackOnly", true}}));
  EXPECT_EQ(again, first);
  // Absent settings match whatever is running, so an empty argument object must not cause a
  // restart either.
  const json absent = outcome_json(zeltor::start_relay(relay.shared(), json::object()));
  EXPECT_EQ(absent["port"], first["port"]);
  EXPECT_EQ(absent["bindHost"], "127.0.0.1");
  // Port 0 asks for no particular port and therefore agrees with the one in use.
  const json port_zero = outcome_json(zeltor::start_relay(relay.shared(), {{"preferredPort", 0}}));
  EXPECT_EQ(port_zero["port"], first["port"]);
  // The request queued before the three starts is still there and its connection still gets the
  // answer.
  const json request = take_one(relay);
  relay.respond(id_of(request), 200, "b2s=");
  EXPECT_EQ(post.status(), 200);
}

TEST(RelayStart, a_start_with_other_settings_restarts_and_drops_the_waiting_requests) {
  TestRelay relay(zeltor::testing::quick_limits(), {{"bindLoopbackOnly", false}});
  const std::uint16_t old_port = relay.port();
  EXPECT_EQ(relay.status(),
            json::parse(R"({"running":true,"port":)" + std::to_string(old_port) + R"(,"bindHost":"0.0.0.0"})"));
  WaitingPost post(old_port);
  // Taken before the restart, so the page already holds an id that the restart has to make void.
  const json request = take_one(relay);
  const json restarted = outcome_json(zeltor::start_relay(relay.shared(), {{"bindLoopbackOnly", true}}));
  EXPECT_EQ(restarted["running"], true);
  EXPECT_EQ(restarted["bindHost"], "127.0.0.1");
  EXPECT_NE(restarted["port"], old_port);
  // The helper still holds the old port; later connections need the one the restart reported.
  relay.set_port(restarted["port"].get<std::uint16_t>());
  EXPECT_EQ(post.status(), 503);
  // The restart dropped the waiter, so a late answer finds no one and reports false, not an error.
  EXPECT_EQ(relay.respond(id_of(request), 200), false);
  EXPECT_EQ(status_of(exchange(relay.port(), "GET /v1/ping HTTP/1.1\r\n\r\n")), 200);
}

TEST(RelayStart, a_preferred_port_other_than_the_running_one_restarts_on_it) {
  TestRelay relay;
  // A port that was free a moment ago.
  TestRelay scout;
  // The scout serves only to obtain a usable port number; it is stopped so that the relay under
  // test can bind that port.
  const std::uint16_t wanted = scout.port();
  zeltor::stop_relay(scout.state());
  const json moved = outcome_json(zeltor::start_relay(relay.shared(), {{"preferredPort", wanted}}));
  EXPECT_EQ(moved["port"], wanted);
  // Repeating the preferred port that is now running counts as the same settings and keeps it.
  const json same = outcome_json(zeltor::start_relay(relay.shared(), {{"preferredPort", wanted}}));
  EXPECT_EQ(same["port"], wanted);
}

TEST(RelayStart, a_port_in_use_is_refused_with_the_bind_message_and_the_relay_stays_cleared) {
  TestRelay holder;
  // A state that has never been started, so the checks below show that a failed start leaves
  // nothing behind in it.
  auto state = std::make_shared<zeltor::RelayState>(zeltor::testing::quick_limits());
  const zeltor::CommandOutcome refused =
      zeltor::start_relay(state, {{"bindLoopbackOnly", true}, {"preferredPort", holder.port()}});
  EXPECT_FALSE(refused.ok);
  // Only the beginning is compared, since the system's error text may carry more after these
  // words.
  EXPECT_TRUE(refused.payload.starts_with(
      "cannot bind local sync listener on 127.0.0.1:" + std::to_string(holder.port()) + ": Address already in use"))
      << refused.payload;
  EXPECT_EQ(outcome_json(zeltor::relay_status(*state)), json::parse(R"({"running":false,"port":0,"bindHost":""})"));
  // A failed bind must not leave a generation marked as serving, or the queue would claim to be
  // open with no listener behind it.
  EXPECT_EQ(serving_generation(*state), 0u);
}

TEST(RelayStop, stop_answers_a_waiting_connection_503_and_its_id_is_no_longer_answerable) {
  TestRelay relay;
  WaitingPost post(relay.port());
  const json request = take_one(relay);
  EXPECT_EQ(zeltor::stop_relay(relay.state()).payload, "null");
  EXPECT_EQ(post.status(), 503);
  // The stop removed the waiter along with the connection, so the id taken earlier no longer
  // matches anything.
  EXPECT_EQ(relay.respond(id_of(request), 200), false);
  EXPECT_EQ(relay.status(), json::parse(R"({"running":false,"port":0,"bindHost":""})"));
  EXPECT_EQ(exchange(relay.port(), "GET /v1/ping HTTP/1.1\r\n\r\n"), "(not connected)");
  // Stopping a stopped relay is fine.
  EXPECT_EQ(zeltor::stop_relay(relay.state()).payload, "null");
}

TEST(RelayPoll, poll_waits_are_bounded_by_the_argument_the_cap_and_the_default) {
  TestRelay relay;
  auto since = Clock::now();
  EXPECT_EQ(relay.poll(0), json::array());
  EXPECT_LT(elapsed_ms(since), 100);

  since = Clock::now();
  // An empty result may come only after the full wait: returning earlier would make the page poll
  // in a tight loop.
  EXPECT_EQ(relay.poll(120), json::array());
  EXPECT_GE(elapsed_ms(since), 120);

  since = Clock::now();
  // With no waitMs the default applies; the bounds accept a wait from 250 ms up to 1500 ms.
  EXPECT_EQ(outcome_json(zeltor::poll_relay_requests(relay.state(), json::object())), json::array());
  EXPECT_GE(elapsed_ms(since), 250);
  EXPECT_LT(elapsed_ms(since), 1500);

  since = Clock::now();
  // Asks for 5000 ms but has to be back before 3500 ms, which shows the cap cutting the wait
  // short, and not before 2000 ms.
  EXPECT_EQ(relay.poll(5000), json::array());
  EXPECT_GE(elapsed_ms(since), 2000);
  EXPECT_LT(elapsed_ms(since), 3500);

  zeltor::stop_relay(relay.state());
  since = Clock::now();
  // A stopped relay can receive nothing, so the poll returns at once instead of using its 2000 ms.
  EXPECT_EQ(relay.poll(2000), json::array());
  EXPECT_LT(elapsed_ms(since), 100);
}

TEST(RelayPoll, a_waiting_poll_returns_as_soon_as_a_request_arrives_and_takes_everything_queued) {
  TestRelay relay;
  auto polled = std::async(std::launch::async, [&] { return relay.poll(2000); });
  // Gives the other thread time to enter its wait, so that the request arrives during the poll and
  // not before it.
  std::this_thread::sleep_for(50ms);
  const auto since = Clock::now();
  WaitingPost first(relay.port());
  const json taken = polled.get();
  // About 1950 ms of the poll's wait were left when the request was sent; returning under 1500 ms
  // means the arrival woke it.
  EXPECT_LT(elapsed_ms(since), 1500);
  ASSERT_EQ(taken.size(), 1u);

  WaitingPost second(relay.port());
  WaitingPost third(relay.port());
  // A poll with no wait takes only what is already there, so both requests must be queued first.
  for (int i = 0; i < 200 && pending_count(relay.state()) < 2; ++i) std::this_thread::sleep_for(5ms);
  const json both = relay.poll(0);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_LT(id_of(both[0]), id_of(both[1]));
  EXPECT_EQ(relay.poll(0), json::array());
  // Taken requests still wait for their answers.
  EXPECT_EQ(relay.respond(id_of(both[1]), 202), true);
  // Answers are given in reverse order to show that they are matched by id and not by position in
  // the queue.
  EXPECT_EQ(relay.respond(id_of(both[0]), 201), true);
  EXPECT_EQ(relay.respond(id_of(taken[0]), 200), true);
  EXPECT_EQ(first.status(), 200);
  // The two connections are handled independently and may be queued in either order, so which one
  // gets 201 is open; only the sum, 403, is fixed.
  EXPECT_EQ(second.status() + third.status(), 201 + 202);
}

TEST(RelayPoll, one_poll_carries_at_most_one_large_body_and_the_rest_wait_for_the_next) {
  zeltor::RelayLimits limits = zeltor::testing::quick_limits();
  limits.poll_answer_bytes = 100;  // Base64 bytes: two 30-byte bodies fit, a 150-byte one only alone
  TestRelay relay(limits);
  std::vector<std::unique_ptr<WaitingPost>> posts;
  // In Base64 these bodies take 40, 40, 200 and 40 bytes. The first two make 80, within 100;
  // adding 200 would exceed it, so the poll ends there. The 200 goes out alone although it is over
  // the limit, since it could otherwise never be delivered, and the last 40 needs a third poll: 2,
  // 1, 1.
  for (std::size_t bytes : {30, 30, 150, 30}) {
    // Each request is seen in the queue before the next is sent, because the expected grouping
    // depends on the order of arrival.
    posts.push_back(std::make_unique<WaitingPost>(relay.port(), post_of(bytes)));
    const std::size_t queued = posts.size();
    for (int i = 0; i < 200 && pending_count(relay.state()) < queued; ++i) std::this_thread::sleep_for(5ms);
  }
  std::vector<std::size_t> per_poll;
  std::vector<std::uint64_t> ids;
  for (json taken = relay.poll(0); !taken.empty(); taken = relay.poll(0)) {
    per_poll.push_back(taken.size());
    for (const json& request : taken) ids.push_back(id_of(request));
  }
  EXPECT_EQ(per_poll, (std::vector<std::size_t>{2, 1, 1}));
  ASSERT_EQ(ids.size(), 4u);
  // Sorted ids across the polls show that the small last request did not overtake the large one
  // that was held back.
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  for (std::uint64_t id : ids) EXPECT_EQ(relay.respond(id, 200), true);
  for (auto& post : posts) EXPECT_EQ(post->status(), 200);
}

TEST(RelayBudget, bodies_past_the_shared_budget_get_503_until_the_held_ones_are_answered) {
  zeltor::RelayLimits limits = zeltor::testing::quick_limits();
  limits.request_budget_bytes = 1000;
  TestRelay relay(limits);
  WaitingPost held(relay.port(), post_of(600));
  const json request = take_one(relay);
  // Taking a request does not release its bytes: they count until the request is finished with.
  EXPECT_EQ(relay.state().buffered_request_bytes.load(), 600u);
  // Declared lengths are refused before their bodies are read; chunked ones as the chunks come.
  const std::string chunked =
      "POST /v1/sync-exchange HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
      "100\r\n" +
      std::string(256, 'c') + "\r\n100\r\n" + std::string(256, 'c') + "\r\n0\r\n\r\n";
  // 600 held plus 600 declared is 1200, over the budget of 1000.
  EXPECT_EQ(status_of(exchange(relay.port(), post_of(600))), 503);
  // The chunk size 100 is hexadecimal, 256 bytes. The first chunk brings the total to 856 and
  // fits; the second would make 1112 and is refused.
  EXPECT_EQ(status_of(exchange(relay.port(), chunked)), 503);
  // Neither refused request may reach the page.
  EXPECT_EQ(relay.poll(0), json::array());
  // What still fits beside it is relayed.
  WaitingPost small(relay.port(), post_of(300));
  // 600 plus 300 is 900, so a request that fits is still served while the large one is held.
  EXPECT_EQ(relay.respond(id_of(take_one(relay)), 200), true);
  EXPECT_EQ(small.status(), 200);
  // Once answered, its bytes count no more.
  EXPECT_EQ(relay.respond(id_of(request), 200), true);
  EXPECT_EQ(held.status(), 200);
  // The client can see its answer before the relay has given the bytes back, so the count is
  // watched for up to a second instead of being read once.
  for (int i = 0; i < 200 && relay.state().buffered_request_bytes.load() > 0; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(relay.state().buffered_request_bytes.load(), 0u);
  // The same chunked request now passes with its 512 bytes, so the earlier 503 came from the
  // budget and not from its form.
  WaitingPost again(relay.port(), chunked);
  EXPECT_EQ(relay.respond(id_of(take_one(relay)), 200), true);
  EXPECT_EQ(again.status(), 200);
}

TEST(RelayRespond, respond_refuses_bad_statuses_bad_base64_and_oversized_bodies) {
  TestRelay relay;
  // Pairs the arguments with the exact error text. No request with id 1 is waiting, so an error
  // here, where an unknown id would give false, shows that the arguments are checked before the id
  // is looked up. 99 and 600 lie just outside the accepted range.
  struct Case {
    json args;
    std::string error;
  } cases[] = {
      {{{"requestId", 1}, {"status", 99}, {"bodyB64", ""}}, "invalid HTTP status code: 99"},
      {{{"requestId", 1}, {"status", 600}, {"bodyB64", ""}}, "invalid HTTP status code: 600"},
      {{{"requestId", 1}, {"status", -5}, {"bodyB64", ""}}, "invalid HTTP status code: -5"},
      {{{"requestId", 1}, {"status", 200}, {"bodyB64", "a$=="}}, "invalid base64 character"},
      {{{"requestId", 1}, {"status", 200}, {"bodyB64", "abc"}}, "invalid base64: length must be a multiple of 4"},
  };
  for (const Case& c : cases) {
    const zeltor::CommandOutcome outcome = zeltor::respond_to_relayed(relay.state(), c.args);
    EXPECT_FALSE(outcome.ok) << c.args.dump();
    EXPECT_EQ(outcome.payload, c.error);
  }
  // 67,108,865 bytes is one over the cap.
  std::string too_large((67108865 + 2) / 3 * 4, 'A');
  // The length works out as 22,369,622 groups of four characters, which decode to 67,108,866
  // bytes; one padding character takes off one byte and leaves exactly 67,108,865.
  too_large.back() = '=';
  const zeltor::CommandOutcome outcome =
      zeltor::respond_to_relayed(relay.state(), {{"requestId", 1}, {"status", 200}, {"bodyB64", too_large}});
  EXPECT_EQ(outcome.payload, "response body exceeds maximum allowed size (67108865 bytes > 67108864 bytes)");
  // Unknown ids, negative ones included, are answered false.
  EXPECT_EQ(relay.respond(123456, 200), false);
  // A negative id can belong to no request and is treated like any unknown one, not as a bad
  // argument.
  EXPECT_EQ(
      outcome_json(zeltor::respond_to_relayed(relay.state(), {{"requestId", -1}, {"status", 200}, {"bodyB64", ""}})),
      false);
}

TEST(RelayBytes, the_bytes_forms_carry_request_and_answer_bodies_as_they_are) {
  TestRelay relay;
  // The length is passed explicitly because the body starts with a zero byte, at which a plain C
  // string would end.
  const std::string first_body("\x00\n\xff{\"a\":1}\r\n", 10);
  const std::string second_body = std::string(3000, '\x7f') + "\n\n";
  auto post = [](const std::string& body) {
    return "POST /v1/sync-exchange HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  // The second is sent once the first is queued: the poll's order is the order of arrival.
  WaitingPost first(relay.port(), post(first_body));
  // Allows up to two seconds for the first request to be queued.
  for (int i = 0; i < 100 && pending_count(relay.state()) < 1; ++i) std::this_thread::sleep_for(20ms);
  WaitingPost second(relay.port(), post(second_body));
  for (int i = 0; i < 100 && pending_count(relay.state()) < 2; ++i) std::this_thread::sleep_for(20ms);
  ASSERT_EQ(pending_count(relay.state()), 2u);

  const zeltor::CommandOutcome polled = zeltor::poll_relay_requests_bytes(relay.state(), {{"waitMs", 0}});
  ASSERT_TRUE(polled.ok) << polled.payload;
  EXPECT_TRUE(polled.bytes);
  // The first newline separates the JSON line from the bodies. The search must go from the front,
  // because the bodies contain newlines of their own.
  const std::size_t line_end = polled.payload.find('\n');
  ASSERT_NE(line_end, std::string::npos);
  const json heads = json::parse(polled.payload.substr(0, line_end));
  ASSERT_EQ(heads.size(), 2u);
  // The bodies follow in the order of the heads with nothing between them, so bodyBytes is the
  // only way for a reader to tell where one ends and the next begins.
  EXPECT_EQ(polled.payload.substr(line_end + 1), first_body + second_body);
  for (const auto& [head, body] : {std::pair{heads[0], first_body}, std::pair{heads[1], second_body}}) {
    EXPECT_EQ(head["bodyBytes"], body.size());
    EXPECT_FALSE(head.contains("bodyB64"));
    EXPECT_EQ(head["method"], "POST");
    EXPECT_EQ(head["path"], "/v1/sync-exchange");
    EXPECT_TRUE(head.contains("headers") && head.contains("remoteIp"));
  }

  // Holds a zero byte and a final newline, either of which would be lost if the answer were
  // handled as text.
  const std::string answer("\x01\x00\xfe\n", 4);
  const json respond_args = {{"requestId", id_of(heads[0])}, {"status", 200}};
  EXPECT_EQ(outcome_json(zeltor::respond_to_relayed_bytes(relay.state(), respond_args, answer)), true);
  const std::string reply = first.client.read_all();
  EXPECT_EQ(status_of(reply), 200);
  EXPECT_TRUE(reply.ends_with("\r\n\r\n" + answer)) << reply;
  // The JSON form's checks hold for the bytes form too.
  const zeltor::CommandOutcome bad_status =
      zeltor::respond_to_relayed_bytes(relay.state(), {{"requestId", id_of(heads[1])}, {"status", 600}}, "");
  // The two refused answers must leave the request waiting, since the same id is answered with 204
  // further down.
  EXPECT_EQ(bad_status.payload, "invalid HTTP status code: 600");
  const zeltor::CommandOutcome too_large = zeltor::respond_to_relayed_bytes(
      relay.state(), {{"requestId", id_of(heads[1])}, {"status", 200}}, std::string(67108865, 'x'));
  EXPECT_EQ(too_large.payload, "response body exceeds maximum allowed size (67108865 bytes > 67108864 bytes)");
  EXPECT_EQ(outcome_json(
                zeltor::respond_to_relayed_bytes(relay.state(), {{"requestId", id_of(heads[1])}, {"status", 204}}, "")),
            true);
  EXPECT_EQ(second.status(), 204);
  // An empty queue answers the empty list and no bodies.
  EXPECT_EQ(zeltor::poll_relay_requests_bytes(relay.state(), {{"waitMs", 0}}).payload, "[]\n");
}

TEST(RelayRespond, an_answer_that_does_not_come_in_time_becomes_504_and_a_late_answer_is_false) {
  zeltor::RelayLimits limits = zeltor::testing::quick_limits();
  // Short enough that the test can sit through the whole time-out instead of answering.
  limits.answer_wait = 200ms;
  TestRelay relay(limits);
  WaitingPost post(relay.port());
  const json request = take_one(relay);
  EXPECT_EQ(post.status(), 504);
  // The time-out removes the waiter, so the page learns from false that its answer reached no one.
  EXPECT_EQ(relay.respond(id_of(request), 200), false);
  EXPECT_EQ(waiter_count(relay.state()), 0u);
  // An untaken request that times out leaves the queue too.
  WaitingPost untaken(relay.port());
  EXPECT_EQ(untaken.status(), 504);
  // If the queue entry outlived its connection, the page would be handed a request that can no
  // longer be answered.
  EXPECT_EQ(relay.poll(0), json::array());
}

// Ids must not start over after a restart: an answer meant for a request of the old listener could
// otherwise land on a new one with the same number.
TEST(RelayRequestIds, ids_keep_increasing_across_restarts_and_a_refused_request_uses_one) {
  TestRelay relay;
  WaitingPost first(relay.port());
  const std::uint64_t first_id = id_of(take_one(relay));
  relay.respond(first_id, 200);
  EXPECT_EQ(first.status(), 200);
  // Closing ends the relay's drain after the answer.
  ::shutdown(first.client.fd(), SHUT_RDWR);

  // A connection accepted by the old listener finishes its request after the stop: 503.
  for (int i = 0; i < 400 && relay.state().live_connections.load() > 0; ++i) std::this_thread::sleep_for(5ms);
  // With no older connection left, the count of 1 and the first slot looked at below can belong
  // only to the late client.
  ASSERT_EQ(relay.state().live_connections.load(), 0);
  LoopbackClient late(relay.port());
  // The blank line that ends the headers is held back, so the relay is still in the middle of
  // reading this request when the stop comes.
  late.send("POST /v1/sync-exchange HTTP/1.1\r\n");
  for (int i = 0; i < 200 && relay.state().live_connections.load() == 0; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(relay.state().live_connections.load(), 1);
  // Only a thread past admission goes on to take an id.
  const auto admitted = [&relay] {
    // The slots are shared with the relay's own threads, so they are looked at only under their
    // lock.
    std::lock_guard lock(relay.state().slots_lock);
    return !relay.state().slots.empty() && relay.state().slots.front()->admitted.load();
  };
  // Stopping before admission could turn the connection away without using an id, and the count of
  // two below would no longer hold.
  for (int i = 0; i < 400 && !admitted(); ++i) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(admitted());
  zeltor::stop_relay(relay.state());
  // Completes the request after the stop; it takes its id and is then refused, as no generation is
  // serving.
  late.send("\r\n");
  EXPECT_EQ(status_of(late.read_all()), 503);

  const json restarted = outcome_json(zeltor::start_relay(relay.shared(), {{"bindLoopbackOnly", true}}));
  relay.set_port(restarted["port"].get<std::uint16_t>());
  WaitingPost after(relay.port());
  const std::uint64_t after_id = id_of(take_one(relay));
  // If the first id was 1, the refused late request used 2 and this one gets 3.
  EXPECT_EQ(after_id, first_id + 2);
  relay.respond(after_id, 200);
  EXPECT_EQ(after.status(), 200);
}

TEST(RelayIdleStop, an_idle_relay_stops_itself_wakes_its_poll_and_a_later_start_opens_anew) {
  zeltor::RelayLimits limits = zeltor::testing::quick_limits();
  limits.idle_limit = 300ms;
  TestRelay relay(limits);
  const auto since = Clock::now();
  EXPECT_EQ(relay.poll(2000), json::array());
  // The poll asked for 2000 ms; coming back before 1500 ms shows that the idle stop at 300 ms woke
  // it.
  EXPECT_LT(elapsed_ms(since), 1500);
  EXPECT_EQ(relay.status(), json::parse(R"({"running":false,"port":0,"bindHost":""})"));
  EXPECT_EQ(serving_generation(relay.state()), 0u);
  EXPECT_EQ(exchange(relay.port(), "GET /v1/ping HTTP/1.1\r\n\r\n"), "(not connected)");
  const auto later_poll = Clock::now();
  // The relay is already stopped here, so this poll must not wait at all.
  EXPECT_EQ(relay.poll(2000), json::array());
  EXPECT_LT(elapsed_ms(later_poll), 100);

  const json again = outcome_json(zeltor::start_relay(relay.shared(), {{"bindLoopbackOnly", true}}));
  EXPECT_EQ(again["running"], true);
  relay.set_port(again["port"].get<std::uint16_t>());
  EXPECT_EQ(status_of(exchange(relay.port(), "GET /v1/ping HTTP/1.1\r\n\r\n")), 200);
}

TEST(RelayIdleStop, only_answers_the_page_gives_as_success_keep_the_relay_running) {
  zeltor::RelayLimits limits = zeltor::testing::quick_limits();
  // Eight rounds with a 100 ms pause each last at least 800 ms, twice this limit, so the relay
  // would stop midway if successes did not renew it.
  limits.idle_limit = 400ms;
  TestRelay relay(limits);
  // Exchanges answered 200 every 100 ms for 800 ms keep it running.
  for (int i = 0; i < 8; ++i) {
    WaitingPost post(relay.port());
    EXPECT_EQ(relay.respond(id_of(take_one(relay)), 200), true);
    EXPECT_EQ(post.status(), 200);
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(relay.status()["running"], true);
  // Anyone's pings, broken requests and requests the page refuses are not traffic.
  const auto since = Clock::now();
  // The 3000 ms bound ends the loop even if this traffic wrongly kept the relay alive; the checks
  // after it then fail instead of the test hanging.
  while (relay.status()["running"] == true && elapsed_ms(since) < 3000) {
    exchange(relay.port(), "GET /v1/ping HTTP/1.1\r\n\r\n");
    exchange(relay.port(), "BROKEN\r\n\r\n");
    WaitingPost stranger(relay.port());
    const json taken = relay.poll(500);
    // The relay may stop partway through a round, in which case the poll comes back empty and
    // there is nothing to refuse.
    if (!taken.empty()) relay.respond(id_of(taken[0]), 401);
    stranger.status();
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(relay.status()["running"], false);
  EXPECT_LT(elapsed_ms(since), 1500);
}

TEST(RelayIdleStop, a_request_waiting_at_the_idle_limit_is_still_answered_and_a_success_renews) {
  zeltor::RelayLimits limits = zeltor::testing::quick_limits();
  limits.idle_limit = 300ms;
  limits.answer_wait = 2000ms;
  TestRelay relay(limits);
  // Uses up 200 of the 300 ms before the request arrives, so the limit passes while the request is
  // waiting.
  std::this_thread::sleep_for(200ms);
  WaitingPost phone(relay.port());
  const json request = take_one(relay);
  // The page answers after the limit has passed: the relay waited for it.
  std::this_thread::sleep_for(400ms);
  // At least 600 ms have gone by since the start, twice the limit; only the waiting request can be
  // holding the stop back.
  EXPECT_EQ(relay.status()["running"], true);
  EXPECT_EQ(relay.respond(id_of(request), 200), true);
  EXPECT_EQ(phone.status(), 200);
  std::this_thread::sleep_for(150ms);
  // The original limit ran out long ago, so still running 150 ms after the success means the idle
  // time was counted anew from it.
  EXPECT_EQ(relay.status()["running"], true);
  // A waiting request the page never answers holds the stop back only for its answer wait.
  WaitingPost unanswered(relay.port());
  // Taken but left unanswered on purpose; the id is not needed.
  take_one(relay);
  EXPECT_EQ(unanswered.status(), 504);
  // The 2000 ms answer wait has already outlasted the renewed 300 ms limit, so the stop is due as
  // soon as the request is gone; this pause lets it happen.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(relay.status()["running"], false);
}

TEST(RelayLocks, a_poisoned_relay_queue_lock_is_reported_by_every_user) {
  TestRelay relay;
  poison(relay.state().relay_lock, [] {});
  EXPECT_EQ(zeltor::poll_relay_requests(relay.state(), {{"waitMs", 0}}).payload, "sync relay queue mutex poisoned");
  EXPECT_EQ(zeltor::respond_to_relayed(relay.state(), {{"requestId", 1}, {"status", 200}, {"bodyB64", ""}}).payload,
            "sync relay queue mutex poisoned");
  EXPECT_EQ(status_of(exchange(relay.port(), std::string(kPost))), 500);
  // The start stops the old listener, then fails at the queue and closes the new one.
  const zeltor::CommandOutcome start = zeltor::start_relay(relay.shared(), {{"bindLoopbackOnly", false}});
  EXPECT_EQ(start.payload, "sync relay queue mutex poisoned");
  // The status can still be read because it depends on the server lock, which was not poisoned.
  EXPECT_EQ(relay.status()["running"], false);
}

TEST(RelayLocks, a_poll_whose_lock_is_poisoned_during_its_wait_reports_the_condvar) {
  TestRelay relay;
  std::thread faulting([&] {
    // The poll must already be waiting when the lock is poisoned; one that began afterwards would
    // report the queue mutex instead.
    std::this_thread::sleep_for(100ms);
    // Notifying inside the body wakes the poll while the lock is held, so it gets the lock back
    // only after the exception has poisoned it, which is the case with the condvar message.
    poison(relay.state().relay_lock, [&] { relay.state().relay_changed.notify_all(); });
  });
  EXPECT_EQ(zeltor::poll_relay_requests(relay.state(), {{"waitMs", 2000}}).payload, "sync relay condvar poisoned");
  faulting.join();
}

TEST(RelayLocks, a_poisoned_server_state_lock_is_reported_by_start_stop_and_status) {
  auto state = std::make_shared<zeltor::RelayState>(zeltor::testing::quick_limits());
  // The relay was never started, so the three errors come from the lock itself and not from
  // anything a listener did.
  poison(state->server_lock, [] {});
  EXPECT_EQ(zeltor::start_relay(state, json::object()).payload, "sync server state mutex poisoned");
  EXPECT_EQ(zeltor::stop_relay(*state).payload, "sync server state mutex poisoned");
  EXPECT_EQ(zeltor::relay_status(*state).payload, "sync server state mutex poisoned");
}

TEST(RelayLocks, starts_and_stops_in_parallel_leave_slot_listener_and_generation_in_agreement) {
  TestRelay relay;
  std::vector<std::thread> callers;
  for (int i = 0; i < 12; ++i) {
    callers.emplace_back([&relay, i] {
      for (int k = 0; k < 5; ++k) {
        // Of the 60 calls, 20 are stops and 40 are starts, mixed differently in each thread so
        // that they overlap in many orders.
        if ((i + k) % 3 == 0) zeltor::stop_relay(relay.state());
        else zeltor::start_relay(relay.shared(), {{"bindLoopbackOnly", true}, {"preferredPort", 0}});
      }
    });
  }
  for (std::thread& t : callers) t.join();
  // The last call to finish may have been a stop, so one more start gives a running relay to
  // inspect either way.
  const json status = outcome_json(zeltor::start_relay(relay.shared(), {{"bindLoopbackOnly", true}}));
  relay.set_port(status["port"].get<std::uint16_t>());
  std::uint64_t listener_generation = 0;
  {
    // The block releases the server lock before serving_generation takes the queue lock, so the
    // test never holds both at once.
    zeltor::PoisonGuard server(relay.state().server_lock);
    ASSERT_TRUE(relay.state().server);
    listener_generation = relay.state().server->generation;
  }
  // A mismatch would leave a listener accepting connections for a generation that the queue does
  // not serve; the exchange after this checks the same from the client's side.
  EXPECT_EQ(serving_generation(relay.state()), listener_generation);
  WaitingPost post(relay.port());
  relay.respond(id_of(take_one(relay)), 200);
  EXPECT_EQ(post.status(), 200);
}

TEST(RelayLocks, idle_stops_racing_with_commands_never_deadlock) {
  zeltor::RelayLimits limits = zeltor::testing::quick_limits();
  // The pauses below run from 0 to 29 ms, so in some rounds the next command comes before the idle
  // stop, in others after it or close to the same moment.
  limits.idle_limit = 15ms;
  auto state = std::make_shared<zeltor::RelayState>(limits);
  auto work = std::async(std::launch::async, [&] {
    for (int i = 0; i < 40; ++i) {
      zeltor::start_relay(state, {{"bindLoopbackOnly", true}});
      std::this_thread::sleep_for(std::chrono::milliseconds(i % 30));
      zeltor::relay_status(*state);
      if (i % 2 == 0) zeltor::stop_relay(*state);
    }
    zeltor::stop_relay(*state);
  });
  // The pauses add up to only 480 ms, so work not finished in 20 seconds is taken as stuck.
  ASSERT_EQ(work.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(outcome_json(zeltor::relay_status(*state))["running"], false);
}

}  // namespace
