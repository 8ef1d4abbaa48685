#include "local_sync_server/relay_state.h"

#include <optional>

#include "platform/tcp_sockets.h"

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

nlohmann::ordered_json relayed_request_json(RelayedRequest&& request) {
  std::string body = std::move(request.body_b64);
  request.body_b64.clear();
  nlohmann::ordered_json out = relayed_request_json(request);
  out["bodyB64"] = std::move(body);
  return out;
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

bool BodyBudget::charge(std::uint64_t bytes) {
  const std::uint64_t budget = state_.limits.request_budget_bytes;
  std::uint64_t held = state_.buffered_request_bytes.load();
  do {
    if (bytes > budget || held > budget - bytes) return false;
  } while (!state_.buffered_request_bytes.compare_exchange_weak(held, held + bytes));
  held_ += bytes;
  return true;
}

void BodyBudget::release() {
  state_.buffered_request_bytes.fetch_sub(held_);
  held_ = 0;
}

bool evict_slowest_connection(RelayState& state) {
  std::lock_guard lock(state.slots_lock);
  ConnectionSlot* victim = nullptr;
  auto rank = [](const ConnectionSlot& slot) { return slot.phase.load() == ConnectionSlot::Phase::Reading ? 0 : 1; };
  for (const auto& slot : state.slots) {
    if (slot->evicted.load() || slot->phase.load() == ConnectionSlot::Phase::Waiting) continue;
    if (!victim || rank(*slot) < rank(*victim) ||
        (rank(*slot) == rank(*victim) && slot->last_progress.load() < victim->last_progress.load())) {
      victim = slot.get();
    }
  }
  if (!victim) return false;
  victim->evicted.store(true);
  // Wakes the connection's blocked receive; its thread then ends without an answer.
  platform::shutdown_both(victim->fd);
  return true;
}

bool relay_has_waiters(RelayState& state) {
  PoisonGuard relay(state.relay_lock);
  return !relay.poisoned() && !state.waiters.empty();
}

void clear_relay(RelayState& state) {
  std::map<std::uint64_t, AnswerSender> dropped;
  PoisonGuard relay(state.relay_lock);
  if (relay.poisoned()) return;
  dropped = clear_under_lock(state);
}

}  // namespace zeltor
