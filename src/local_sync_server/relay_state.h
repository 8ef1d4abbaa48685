#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include <nlohmann/json.hpp>

#include "local_sync_server/answer_channel.h"
#include "local_sync_server/http_message.h"
#include "platform/poison_lock.h"

namespace zeltor {

// The relay's size caps and time-outs. The app uses the defaults; tests shorten the waits.
struct RelayLimits {
  std::uint64_t max_body_bytes = 67108864;
  // Request body bytes held by all connections together, from the first body byte until the
  // answer: one largest body and 16 MiB beside it, so strangers cannot make the host buffer more.
  std::uint64_t request_budget_bytes = 83886080;
  // A poll answer takes further requests only while their Base64 bodies stay within this.
  std::uint64_t poll_answer_bytes = 1048576;
  std::chrono::milliseconds read_timeout{15000};
  std::chrono::milliseconds write_timeout{30000};
  std::chrono::milliseconds answer_wait{20000};
  std::chrono::milliseconds idle_limit{600000};
};

inline constexpr int kMaxLiveConnections = 64;
// Closed connections whose threads have not ended yet may briefly push the count past the limit.
inline constexpr int kMaxConnectionThreads = 2 * kMaxLiveConnections;
inline constexpr std::size_t kMaxWaiters = 256;

// One phone request handed to the front-end.
struct RelayedRequest {
  std::uint64_t request_id = 0;
  std::string method;
  std::string path;
  HeaderList headers;
  std::string body_b64;
  std::string remote_ip;
};
nlohmann::ordered_json relayed_request_json(const RelayedRequest& request);
// The same, taking the request's Base64 body instead of copying it.
nlohmann::ordered_json relayed_request_json(RelayedRequest&& request);

struct AcceptWake {
  std::mutex mutex;
  std::condition_variable changed;
  bool set = false;
};

struct ActivityStamp {
  std::mutex mutex;
  std::chrono::steady_clock::time_point at;

  void touch() {
    std::lock_guard lock(mutex);
    at = std::chrono::steady_clock::now();
  }
  std::chrono::steady_clock::time_point read() {
    std::lock_guard lock(mutex);
    return at;
  }
};

// The record of one running listener.
struct RelayServerHandle {
  std::string bind_host;
  std::uint16_t port = 0;
  bool loopback_only = false;
  std::uint64_t generation = 0;
  std::shared_ptr<std::atomic<bool>> stop_flag;
  std::shared_ptr<AcceptWake> accept_wake;
  std::shared_ptr<ActivityStamp> activity;
  std::thread accept_thread;

  RelayServerHandle() = default;
  RelayServerHandle(RelayServerHandle&&) = default;
  // A handle dropped without a join (idle stop, status) leaves its thread to end by itself.
  ~RelayServerHandle() {
    if (accept_thread.joinable()) accept_thread.detach();
  }
};

// One live connection as the accept thread sees it when every slot is taken. A connection that is
// still reading its request (or draining after its answer) may be closed to make room: a phone
// sends its request at once, so the one that has gone longest without a byte is the slowest
// stranger. The fd stays open while the slot is listed.
struct ConnectionSlot {
  enum class Phase { Reading, Waiting, Draining };
  int fd = -1;
  std::atomic<Phase> phase{Phase::Reading};
  std::atomic<std::chrono::steady_clock::rep> last_progress{0};
  std::atomic<bool> evicted{false};
  // Past the admission and stop checks: from here on the request is read and takes an id.
  std::atomic<bool> admitted{false};
};

// The relay's state, handed to its commands beside the store's. Threads of the relay hold it
// shared, so it outlives them.
struct RelayState : std::enable_shared_from_this<RelayState> {
  explicit RelayState(RelayLimits relay_limits = {}) : limits(relay_limits) {}

  const RelayLimits limits;

  // Starts and stops run one at a time; taken before any other lock.
  std::mutex lifecycle;

  PoisonMutex server_lock;
  std::unique_ptr<RelayServerHandle> server;  // guarded by server_lock

  PoisonMutex relay_lock;
  std::condition_variable relay_changed;          // used with relay_lock
  std::deque<RelayedRequest> pending;             // guarded by relay_lock
  std::map<std::uint64_t, AnswerSender> waiters;  // guarded by relay_lock
  std::uint64_t serving_generation = 0;           // guarded by relay_lock; 0: not serving

  std::atomic<std::uint64_t> generation_counter{1};
  std::atomic<std::uint64_t> next_request_id{1};
  std::atomic<int> live_connections{0};

  // Request body bytes held by connections, against limits.request_budget_bytes.
  std::atomic<std::uint64_t> buffered_request_bytes{0};

  // Every live connection thread's slot; never held with another lock.
  std::mutex slots_lock;
  std::list<std::shared_ptr<ConnectionSlot>> slots;  // guarded by slots_lock
};

// Request body bytes charged to the relay's budget, given back when the value goes or on release.
class BodyBudget {
 public:
  explicit BodyBudget(RelayState& state) : state_(state) {}
  ~BodyBudget() { release(); }
  BodyBudget(const BodyBudget&) = delete;
  BodyBudget& operator=(const BodyBudget&) = delete;

  // False, charging nothing, when the bytes would take the relay past its budget.
  bool charge(std::uint64_t bytes);
  void release();

 private:
  RelayState& state_;
  std::uint64_t held_ = 0;
};

// Closes the listed connection that has waited longest for its next byte, preferring one still
// reading its request; false when none may be closed.
bool evict_slowest_connection(RelayState& state);

// True while a relayed request of the serving generation waits for its answer.
bool relay_has_waiters(RelayState& state);

// What a relayed request's connection writes: the front-end's answer, or a status of its own.
using HandOffResult = std::variant<RelayReply, std::uint16_t>;
HandOffResult hand_off(RelayState& state, RelayedRequest request, std::uint64_t generation,
                       const std::atomic<bool>& stop_flag);

// Run by an accept thread whose listener has been idle for the idle limit.
void idle_stop(RelayState& state, std::uint64_t generation, std::atomic<bool>& stop_flag);

void clear_relay(RelayState& state);

}  // namespace zeltor
