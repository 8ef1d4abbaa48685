#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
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

// The relay's size cap and time-outs. The app uses the defaults; tests shorten the waits.
struct RelayLimits {
  std::uint64_t max_body_bytes = 67108864;
  std::chrono::milliseconds read_timeout{15000};
  std::chrono::milliseconds write_timeout{30000};
  std::chrono::milliseconds answer_wait{20000};
  std::chrono::milliseconds idle_limit{600000};
};

inline constexpr int kMaxLiveConnections = 64;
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

// The relay's process-wide state. Threads of the relay hold it shared, so it outlives them.
struct RelayState : std::enable_shared_from_this<RelayState> {
  explicit RelayState(RelayLimits relay_limits = {}) : limits(relay_limits) {}

  const RelayLimits limits;

  // Starts and stops run one at a time; taken before any other lock.
  std::mutex lifecycle;

  PoisonMutex server_lock;
  std::unique_ptr<RelayServerHandle> server;  // guarded by server_lock

  PoisonMutex relay_lock;
  std::condition_variable relay_changed;       // used with relay_lock
  std::deque<RelayedRequest> pending;          // guarded by relay_lock
  std::map<std::uint64_t, AnswerSender> waiters;  // guarded by relay_lock
  std::uint64_t serving_generation = 0;        // guarded by relay_lock; 0: not serving

  std::atomic<std::uint64_t> generation_counter{1};
  std::atomic<std::uint64_t> next_request_id{1};
  std::atomic<int> live_connections{0};
};

// The one RelayState of the process, made on first use.
std::shared_ptr<RelayState> process_relay_state();

// What a relayed request's connection writes: the front-end's answer, or a status of its own.
using HandOffResult = std::variant<RelayReply, std::uint16_t>;
HandOffResult hand_off(RelayState& state, RelayedRequest request, std::uint64_t generation,
                       const std::atomic<bool>& stop_flag);

// Run by an accept thread whose listener has been idle for the idle limit.
void idle_stop(RelayState& state, std::uint64_t generation, std::atomic<bool>& stop_flag);

void clear_relay(RelayState& state);

}  // namespace zeltor
