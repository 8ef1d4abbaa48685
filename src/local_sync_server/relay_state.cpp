#include "local_sync_server/relay_state.h"

#include <optional>

namespace zeltor {
namespace {

// Empties the queue and the waiters under the relay lock; the senders are handed back so that
// they are dropped (closing their channels) after the lock is released.
std::map<std::uint64_t, AnswerSender> clear_under_lock(RelayState& state) {
  state.serving_generation = 0;
  state.pending.clear();
  std::map<std::uint64_t, AnswerSender> dropped;
  dropped.swap(state.waiters);
  state.relay_changed.notify_all();
  return dropped;
}

}  // namespace

nlohmann::ordered_json relayed_request_json(const RelayedRequest& request) {
  nlohmann::ordered_json headers = nlohmann::ordered_json::array();
  for (const auto& [name, value] : request.headers) headers.push_back({name, value});
  nlohmann::ordered_json out;
  out["requestId"] = request.request_id;
  out["method"] = request.method;
  out["path"] = request.path;
  out["headers"] = std::move(headers);
  out["bodyB64"] = request.body_b64;
  out["remoteIp"] = request.remote_ip;
  return out;
}

std::shared_ptr<RelayState> process_relay_state() {
  static const std::shared_ptr<RelayState> state = std::make_shared<RelayState>();
  return state;
}

HandOffResult hand_off(RelayState& state, RelayedRequest request, std::uint64_t generation,
                       const std::atomic<bool>& stop_flag) {
  auto channel = std::make_shared<AnswerChannel>();
  const std::uint64_t id = request.request_id;
  {
    PoisonGuard relay(state.relay_lock);
    if (relay.poisoned()) return std::uint16_t{500};
    if (generation != state.serving_generation || stop_flag.load() || state.waiters.size() >= kMaxWaiters) {
      return std::uint16_t{503};
    }
    state.pending.push_back(std::move(request));
    state.waiters.emplace(id, AnswerSender(channel));
    state.relay_changed.notify_all();
  }
  RelayReply reply;
  switch (channel->receive_for(state.limits.answer_wait, reply)) {
    case AnswerChannel::Received::Answer: return reply;
    case AnswerChannel::Received::Closed: return std::uint16_t{503};
    case AnswerChannel::Received::TimedOut: break;
  }
  std::optional<AnswerSender> stale;
  {
    PoisonGuard relay(state.relay_lock);
    if (!relay.poisoned()) {
      if (auto it = state.waiters.find(id); it != state.waiters.end()) {
        stale.emplace(std::move(it->second));
        state.waiters.erase(it);
      }
      std::erase_if(state.pending, [id](const RelayedRequest& queued) { return queued.request_id == id; });
    }
  }
  return std::uint16_t{504};
}

void idle_stop(RelayState& state, std::uint64_t generation, std::atomic<bool>& stop_flag) {
  stop_flag.store(true);
  std::unique_ptr<RelayServerHandle> own;
  {
    PoisonGuard server(state.server_lock);
    if (!server.poisoned() && state.server && state.server->generation == generation) own = std::move(state.server);
  }
  // Dropping the handle detaches this very thread; it goes on to close its listener.
  own.reset();
  std::map<std::uint64_t, AnswerSender> dropped;
  {
    PoisonGuard relay(state.relay_lock);
    if (!relay.poisoned() && state.serving_generation == generation) dropped = clear_under_lock(state);
  }
}

void clear_relay(RelayState& state) {
  std::map<std::uint64_t, AnswerSender> dropped;
  PoisonGuard relay(state.relay_lock);
  if (relay.poisoned()) return;
  dropped = clear_under_lock(state);
}

}  // namespace zeltor
