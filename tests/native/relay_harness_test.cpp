// The relay commands as the front-end calls them: through the command harness, one JSON call per
// line, with a phone on the loopback network.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "files_and_dpapi/strict_base64.h"
#include "relay_test_support.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;
using zeltor::testing::body_of;
using zeltor::testing::exchange;
using zeltor::testing::status_of;

// The harness executable on two pipes; closing its input ends it.
class Harness {
 public:
  // Both pipes are close-on-exec, while the copies dup2 makes on 0 and 1 are not. The child thus
  // keeps just those two. If it also held the write end of its own input, closing in_ would never
  // give it an end of input and the destructor would hang.
  explicit Harness(const std::string& data_dir) {
    int to_child[2];
    int from_child[2];
    EXPECT_EQ(::pipe2(to_child, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(from_child, O_CLOEXEC), 0);
    pid_ = ::fork();
    // The child replaces itself with the harness. If that fails it leaves through _exit, which
    // skips the exit handlers and buffered output it inherited from the test process.
    if (pid_ == 0) {
      ::dup2(to_child[0], 0);
      ::dup2(from_child[1], 1);
      ::setenv("ZELTOR_DATA_DIR", data_dir.c_str(), 1);
      ::execl(ZELTOR_IPC_HARNESS, ZELTOR_IPC_HARNESS, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    // The parent has closed the child's two ends by now, so if the child dies fgets sees an end of
    // file and call() returns null instead of waiting for ever.
    in_ = ::fdopen(to_child[1], "w");
    out_ = ::fdopen(from_child[0], "r");
  }
  ~Harness() {
    // Has to come before waitpid: the child runs until its input ends, so waiting first would
    // block.
    if (in_) std::fclose(in_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    if (out_) std::fclose(out_);
  }

  // One call, one answer line.
  json call(const std::string& cmd, const json& args) {
    // Calls go in lockstep, one line out and one line back, and the answer's id is not compared.
    // Two threads must therefore not call the same Harness at once.
    const json line = {{"id", ++next_id_}, {"cmd", cmd}, {"args", args}};
    std::fputs((line.dump() + "\n").c_str(), in_);
    // Without the flush the line could stay in the stdio buffer while both processes wait for each
    // other.
    std::fflush(in_);
    std::string answer;
    char buffer[65536];
    // fgets returns at most 65535 characters at a time, and a polled 64 MiB body makes a line of
    // some 89 million, so pieces are joined until the newline.
    while (std::fgets(buffer, sizeof buffer, out_)) {
      answer += buffer;
      if (answer.ends_with('\n')) break;
    }
    return answer.empty() ? json() : json::parse(answer);
  }
  pid_t pid() const { return pid_; }
  // For calls that are expected to succeed: a refusal is recorded as a failure with the whole
  // answer, and a missing value becomes null.
  json value(const std::string& cmd, const json& args = json::object()) {
    const json answer = call(cmd, args);
    EXPECT_EQ(answer.value("ok", false), true) << cmd << ": " << answer.dump();
    return answer.value("value", json());
  }

 private:
  pid_t pid_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  int next_id_ = 0;
};

std::string b64(std::string_view text) {
  return zeltor::encode_base64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The process's peak resident memory in MiB (VmHWM).
long peak_mib(pid_t pid) {
  // The kernel keeps the high-water mark, so one reading after a load covers the spikes during it.
  // The process must still be running; -1 means that the figure could not be read.
  std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!status) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib < 0 ? -1 : kib / 1024;
}

TEST(RelayThroughHarness, a_phone_request_is_polled_answered_and_delivered) {
  zeltor::testing::TempFolder data;
  // Declared after the folder, so it is destroyed first: the child has exited by the time its data
  // folder is removed.
  Harness harness((data.path() / "d").string());
  const json started = harness.value("sync_server_start", {{"bindLoopbackOnly", true}});
  ASSERT_EQ(started["running"], true);
  EXPECT_EQ(started["bindHost"], "127.0.0.1");
  const std::uint16_t port = started["port"].get<std::uint16_t>();
  // Starting a running server answers its present state, with the same port, and a null
  // preferredPort counts as not given.
  EXPECT_EQ(harness.value("sync_server_start", {{"bindLoopbackOnly", true}, {"preferredPort", nullptr}}), started);
  EXPECT_EQ(harness.value("sync_server_status"), started);

  // On its own thread, because the exchange does not return until the request is answered, and
  // that answer is given further down by this thread.
  auto phone = std::async(std::launch::async, [port] {
    return exchange(port,
                    "POST /v1/sync-exchange?session=1 HTTP/1.1\r\nContent-Type: application/octet-stream\r\n"
                    "X-Zltr-Session: s1\r\nContent-Length: 6\r\n\r\nsealed");
  });
  json polled = json::array();
  // An empty poll is not an error, as the phone's request may not have arrived yet; up to ten
  // polls are made.
  for (int i = 0; i < 10 && polled.empty(); ++i) polled = harness.value("sync_server_poll_requests", {{"waitMs", 800}});
  // Fatal, as the first element is used below.
  ASSERT_EQ(polled.size(), 1u);
  const json& request = polled[0];
  EXPECT_EQ(request["method"], "POST");
  // The query string sent by the phone is not part of the path.
  EXPECT_EQ(request["path"], "/v1/sync-exchange");
  EXPECT_EQ(request["bodyB64"], b64("sealed"));
  EXPECT_EQ(request["remoteIp"], "127.0.0.1");
  EXPECT_EQ(request["headers"], json::parse(R"([["content-type","application/octet-stream"],["x-zltr-session","s1"],
                                               ["content-length","6"]])"));
  EXPECT_EQ(harness.value("sync_server_respond",
                          {{"requestId", request["requestId"]}, {"status", 200}, {"bodyB64", b64("answer")}}),
            true);
  // Waits for the phone to have its answer. The second respond with the same id then gives false:
  // a request can be answered once.
  const std::string answer = phone.get();
  EXPECT_EQ(status_of(answer), 200);
  EXPECT_EQ(body_of(answer), "answer");
  EXPECT_EQ(
      harness.value("sync_server_respond", {{"requestId", request["requestId"]}, {"status", 200}, {"bodyB64", ""}}),
      false);

  // The outbound client reaches the relay's own ping.
  const json pinged =
      harness.value("sync_http_request", {{"url", "http://127.0.0.1:" + std::to_string(port) + "/v1/ping"},
                                          {"method", "GET"},
                                          {"headers", json::array()},
                                          {"timeoutMs", 2000}});
  EXPECT_EQ(pinged["status"], 200);
  EXPECT_EQ(pinged["bodyB64"], b64(R"({"ok":true,"service":"zltr1"})"));

  EXPECT_TRUE(harness.value("net_local_ipv4_addresses").is_array());
  EXPECT_EQ(harness.value("sync_server_stop"), json());
  EXPECT_EQ(harness.value("sync_server_status"), json::parse(R"({"running":false,"port":0,"bindHost":""})"));
  // Polling a stopped server gives an empty list and no error.
  EXPECT_EQ(harness.value("sync_server_poll_requests"), json::array());
}

// 64 strangers each POST 64 MiB bodies, again and again for a bounded spell, while the page
// answers through the harness as the service does (refusing them) and a phone sends a real
// exchange. The harness must stay within a bounded memory and the phone must be answered.
TEST(RelayThroughHarness, a_flood_of_64_mib_posts_leaves_memory_bounded_and_the_phone_answered) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  zeltor::testing::TempFolder data;
  Harness harness((data.path() / "d").string());
  const std::uint16_t port =
      harness.value("sync_server_start", {{"bindLoopbackOnly", true}})["port"].get<std::uint16_t>();
  // Taken for the printed summary; no check depends on it.
  const long baseline = peak_mib(harness.pid());

  std::atomic<bool> stop{false};
  std::atomic<int> large_polled{0};
  std::atomic<int> most_large_in_one_poll{0};
  // While this thread runs it is the sole caller of the harness, which the lockstep in call()
  // requires. The main thread reads just the process id until the join.
  std::thread page([&] {
    while (!stop.load()) {
      const json polled = harness.value("sync_server_poll_requests", {{"waitMs", 800}});
      int large = 0;
      for (const json& request : polled) {
        const bool real = request["bodyB64"] == b64("real");
        // Measured on the base64 text: a full 64 MiB body is far above the 1 MiB mark and the
        // phone's "real" far below it.
        if (request["bodyB64"].get_ref<const std::string&>().size() > 1048576) ++large;
        harness.call(
            "sync_server_respond",
            {{"requestId", request["requestId"]}, {"status", real ? 200 : 401}, {"bodyB64", real ? b64("ok") : ""}});
      }
      large_polled.fetch_add(large);
      // Loading and storing in two steps loses nothing here, because no other thread writes this
      // counter.
      most_large_in_one_poll.store(std::max(most_large_in_one_poll.load(), large));
    }
  });

  const auto flood_end = Clock::now() + 10s;
  const std::string head = "POST /v1/sync-exchange HTTP/1.1\r\nContent-Length: 67108864\r\n\r\n";
  const std::string mib(1048576, 'f');
  std::atomic<int> refused{0};
  std::vector<std::thread> flooders;
  for (int f = 0; f < 64; ++f) {
    flooders.emplace_back([&] {
      while (!stop.load() && Clock::now() < flood_end) {
        zeltor::testing::LoopbackClient client(port);
        bool sent = client.connected() && client.send(head);
        // The head declares 67108864 bytes, which is exactly 64 pieces of 1 MiB. A failed send
        // ends the loop early, as happens when the server hangs up on the upload.
        for (int i = 0; sent && i < 64 && !stop.load(); ++i) sent = client.send(mib);
        // The answer is read even after a failed send, since a refusal may arrive before the body
        // is complete.
        if (status_of(client.read_all()) == 503) refused.fetch_add(1);
        std::this_thread::sleep_for(20ms);
      }
    });
  }
  // Lets the flood build up first, so the phone has to compete with it.
  std::this_thread::sleep_for(2s);
  const auto sent_at = Clock::now();
  zeltor::testing::LoopbackClient phone(port);
  // Longer than the 20 s allowed below, so an answer that is merely late still arrives and fails
  // on its time.
  phone.set_receive_wait(25s);
  phone.send("POST /v1/sync-exchange HTTP/1.1\r\nContent-Length: 4\r\n\r\nreal");
  const std::string answer = phone.read_all();
  const auto answered_in = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent_at);
  // The flooders are joined while the page still runs, because they may be waiting for answers
  // that it gives. Only then is stop set, which ends the page after its current round.
  for (std::thread& t : flooders) t.join();
  stop.store(true);
  page.join();
  const long peak = peak_mib(harness.pid());
  std::printf(
      "flood: harness peak %ld MiB (%ld MiB before), phone answered in %lld ms, %d large bodies polled "
      "(at most %d per poll), %d refusals with 503\n",
      peak, baseline, static_cast<long long>(answered_in.count()), large_polled.load(), most_large_in_one_poll.load(),
      refused.load());
  EXPECT_EQ(status_of(answer), 200);
  EXPECT_EQ(body_of(answer), "ok");
  EXPECT_LT(answered_in, 20s);
  EXPECT_GT(peak, 0);
  // If the 64 senders' bodies were all held at once, they would take 64 * 64 = 4096 MiB, so
  // staying under 512 shows that the relay limits what it holds.
  EXPECT_LT(peak, 512);
  // At most one large body may come back in a poll, which also bounds the length of a single
  // answer line.
  EXPECT_LE(most_large_in_one_poll.load(), 1);
}

// Two layers answer here. The argument check names the key and covers type and range, so a status
// of 65536 stops there; 99 and 600 fit the range and get the message about HTTP status codes
// instead.
TEST(RelayThroughHarness, mistyped_arguments_are_refused_before_the_body_runs) {
  zeltor::testing::TempFolder data;
  Harness harness((data.path() / "d").string());
  struct Case {
    const char* cmd;
    json args;
    const char* error;
  } cases[] = {
      {"sync_server_start",
       {{"preferredPort", 70000}},
       "invalid args `preferredPort` for command `sync_server_start`: expected an integer from 0 to 65535, found number"},
      {"sync_server_start",
       {{"bindLoopbackOnly", "yes"}},
       "invalid args `bindLoopbackOnly` for command `sync_server_start`: expected a boolean, found string"},
      {"sync_server_poll_requests",
       {{"waitMs", -1}},
       "invalid args `waitMs` for command `sync_server_poll_requests`: expected a non-negative integer, found number"},
      {"sync_server_respond",
       {{"status", 200}, {"bodyB64", ""}},
       "invalid args `requestId` for command `sync_server_respond`: missing required key"},
      {"sync_server_respond", {{"requestId", 1}, {"status", 99}, {"bodyB64", ""}}, "invalid HTTP status code: 99"},
      {"sync_server_respond",
       {{"requestId", -1}, {"status", 200}, {"bodyB64", ""}},
       "invalid args `requestId` for command `sync_server_respond`: expected a non-negative integer, found number"},
      {"sync_server_respond",
       {{"requestId", 1}, {"status", 65536}, {"bodyB64", ""}},
       "invalid args `status` for command `sync_server_respond`: expected an integer from 0 to 65535, found number"},
      {"sync_server_respond", {{"requestId", 1}, {"status", 600}, {"bodyB64", ""}}, "invalid HTTP status code: 600"},
      {"sync_http_request",
       {{"url", "http://8.8.8.8/"}, {"method", "GET"}, {"headers", json::array()}},
       "NFR-031: outbound HTTP to non-private IPv4 address 8.8.8.8 is forbidden"},
  };
  for (const Case& c : cases) {
    // Uses call() and not value(), which would record the expected refusal as a failure.
    const json answer = harness.call(c.cmd, c.args);
    EXPECT_EQ(answer["ok"], false) << c.cmd;
    EXPECT_EQ(answer["error"], c.error) << c.cmd;
  }
  // Neither of the refused start calls may have left a server running.
  EXPECT_EQ(harness.value("sync_server_status")["running"], false);
}

}  // namespace
