#include "local_sync_server/relay_commands.h"

#include <optional>
#include <string_view>
#include <vector>

#include "files_and_dpapi/strict_base64.h"
#include "local_sync_server/local_ipv4_probe.h"
#include "local_sync_server/peer_http_client.h"
#include "local_sync_server/relay_server.h"

namespace zeltor {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::string_view kServerLockPoisoned = "sync server state mutex poisoned";
constexpr std::string_view kRelayLockPoisoned = "sync relay queue mutex poisoned";
constexpr std::string_view kRelayCondvarPoisoned = "sync relay condvar poisoned";
constexpr auto kLongestPoll = 2000ms;
constexpr auto kDefaultPoll = 250ms;

CommandOutcome status_value(const RelayServerHandle* handle) {
  ordered_json status;
  status["running"] = handle != nullptr;
  status["port"] = handle ? handle->port : 0;
  status["bindHost"] = handle ? handle->bind_host : "";
  return CommandOutcome::value(status);
}

CommandOutcome failed(std::string_view text) { return CommandOutcome::error(std::string(text)); }

// The frame of the relay's commands: the registered relay state, or the refusal.
template <class Work>
CommandOutcome with_relay(CommandEnv& env, std::string_view command, Work&& work) {
  if (env.relay == nullptr) return CommandOutcome::error(state_not_managed_text(command));
  return std::forward<Work>(work)(*env.relay);
}

bool status_in_range(const json& status) {
  return status.is_number_unsigned() ? status.get<std::uint64_t>() >= 100 && status.get<std::uint64_t>() <= 599
                                     : status.get<std::int64_t>() >= 100 && status.get<std::int64_t>() <= 599;
}

// Stops a listener taken out of the slot and waits for its accept thread, with no lock held:
// the accept thread takes the server-state lock at its idle stop.
void join_stopped(std::unique_ptr<RelayServerHandle> handle) {
  if (handle && handle->accept_thread.joinable()) handle->accept_thread.join();
}

}  // namespace

CommandOutcome start_relay(const std::shared_ptr<RelayState>& state_ptr, const json& args) {
  RelayState& state = *state_ptr;
  std::lock_guard one_at_a_time(state.lifecycle);
  const std::optional<bool> loopback =
      args.contains("bindLoopbackOnly") ? std::optional(args["bindLoopbackOnly"].get<bool>()) : std::nullopt;
  // Absent and 0 both leave the port to the system and never force a restart.
  const std::uint16_t preferred = args.contains("preferredPort") ? args["preferredPort"].get<std::uint16_t>() : 0;

  std::unique_ptr<RelayServerHandle> old;
  {
    PoisonGuard server(state.server_lock);
    if (server.poisoned()) return failed(kServerLockPoisoned);
    if (state.server) {
      const RelayServerHandle& running = *state.server;
      const bool restart = running.stop_flag->load() || (loopback && *loopback != running.loopback_only) ||
                           (preferred != 0 && preferred != running.port);
      if (!restart) return status_value(&running);
      old = std::move(state.server);
      signal_stop(*old);
    }
  }
  join_stopped(std::move(old));
  clear_relay(state);

  const bool bind_loopback_only = loopback.value_or(false);
  OpenedListener opened = open_listener(bind_loopback_only, preferred);
  if (!opened.ok()) return CommandOutcome::error(opened.error);
  const std::uint64_t generation = state.generation_counter.fetch_add(1);
  {
    std::map<std::uint64_t, AnswerSender> dropped;
    PoisonGuard relay(state.relay_lock);
    if (relay.poisoned()) return failed(kRelayLockPoisoned);
    state.serving_generation = generation;
    state.pending.clear();
    dropped.swap(state.waiters);
  }
  StartedServer started =
      start_accept_thread(state_ptr, std::move(opened.listener), opened.port, bind_loopback_only, generation);
  if (!started.handle) return CommandOutcome::error(started.error);
  {
    PoisonGuard server(state.server_lock);
    if (!server.poisoned()) {
      state.server = std::move(started.handle);
      return status_value(state.server.get());
    }
  }
  signal_stop(*started.handle);
  join_stopped(std::move(started.handle));
  return failed(kServerLockPoisoned);
}

CommandOutcome stop_relay(RelayState& state) {
  std::lock_guard one_at_a_time(state.lifecycle);
  std::unique_ptr<RelayServerHandle> old;
  {
    PoisonGuard server(state.server_lock);
    if (server.poisoned()) return failed(kServerLockPoisoned);
    old = std::move(state.server);
    if (old) signal_stop(*old);
  }
  clear_relay(state);
  join_stopped(std::move(old));
  return CommandOutcome::null_value();
}

CommandOutcome relay_status(RelayState& state) {
  std::unique_ptr<RelayServerHandle> stopped;
  PoisonGuard server(state.server_lock);
  if (server.poisoned()) return failed(kServerLockPoisoned);
  if (state.server && state.server->stop_flag->load()) stopped = std::move(state.server);
  return status_value(state.server.get());
}

namespace {

// Waits as the poll's arguments say, then takes the requests one answer carries; the empty text,
// or the failure.
std::string take_relayed(RelayState& state, const json& args, std::vector<RelayedRequest>& taken) {
  PoisonGuard relay(state.relay_lock);
  if (relay.poisoned()) return std::string(kRelayLockPoisoned);
  const bool has_wait = args.contains("waitMs");
  const std::uint64_t wait_ms = has_wait ? args["waitMs"].get<std::uint64_t>() : 0;
  if (state.pending.empty() && (!has_wait || wait_ms != 0) && state.serving_generation != 0) {
    const auto longest = static_cast<std::uint64_t>(kLongestPoll.count());
    const auto wait = has_wait ? std::chrono::milliseconds(std::min(wait_ms, longest)) : kDefaultPoll;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (state.pending.empty() && state.serving_generation != 0) {
      const std::cv_status woke = state.relay_changed.wait_until(relay.hold(), deadline);
      if (relay.poisoned()) return std::string(kRelayCondvarPoisoned);
      if (woke == std::cv_status::timeout) break;
    }
  }
  // Oldest first, further requests only while their bodies stay within the answer's budget, so
  // one poll never carries more than one large body; the rest wait for the next poll. Bodies are
  // moved, not copied: the queue's copy is the one the page gets.
  std::uint64_t body_bytes = 0;
  while (!state.pending.empty()) {
    RelayedRequest& request = state.pending.front();
    body_bytes += request.body_b64.size();
    if (!taken.empty() && body_bytes > state.limits.poll_answer_bytes) break;
    taken.push_back(std::move(request));
    state.pending.pop_front();
  }
  return {};
}

CommandOutcome respond_with_body(RelayState& state, const json& args, std::vector<std::uint8_t> body);

}  // namespace

CommandOutcome poll_relay_requests(RelayState& state, const json& args) {
  std::vector<RelayedRequest> requests;
  if (std::string failure = take_relayed(state, args, requests); !failure.empty()) return failed(failure);
  ordered_json taken = ordered_json::array();
  for (RelayedRequest& request : requests) taken.push_back(relayed_request_json(std::move(request)));
  return CommandOutcome::value(taken);
}

CommandOutcome poll_relay_requests_bytes(RelayState& state, const json& args) {
  std::vector<RelayedRequest> requests;
  if (std::string failure = take_relayed(state, args, requests); !failure.empty()) return failed(failure);
  // One line of JSON, the requests as the JSON form gives them with each body's length in place
  // of its Base64, then the bodies one after another.
  ordered_json heads = ordered_json::array();
  std::vector<Base64Decoded> bodies;
  for (RelayedRequest& request : requests) {
    bodies.push_back(decode_base64_strict(request.body_b64));
    if (!bodies.back().ok()) return CommandOutcome::error("relayed request body: " + bodies.back().error);
    std::string().swap(request.body_b64);
    ordered_json head = relayed_request_json(std::move(request));
    head.erase("bodyB64");
    head["bodyBytes"] = bodies.back().bytes.size();
    heads.push_back(std::move(head));
  }
  std::string answer = heads.dump(-1, ' ', false, json::error_handler_t::replace);
  answer.push_back('\n');
  for (const Base64Decoded& body : bodies) answer.append(body.bytes.begin(), body.bytes.end());
  return CommandOutcome{true, std::move(answer), true};
}

CommandOutcome respond_to_relayed(RelayState& state, const json& args) {
  if (!status_in_range(args["status"]))
    return CommandOutcome::error("invalid HTTP status code: " + args["status"].dump());
  Base64Decoded body = decode_base64_strict(args["bodyB64"].get_ref<const std::string&>());
  if (!body.ok()) return CommandOutcome::error(body.error);
  return respond_with_body(state, args, std::move(body.bytes));
}

CommandOutcome respond_to_relayed_bytes(RelayState& state, const json& args, const std::string& body) {
  return respond_with_body(state, args, std::vector<std::uint8_t>(body.begin(), body.end()));
}

namespace {

CommandOutcome respond_with_body(RelayState& state, const json& args, std::vector<std::uint8_t> body) {
  const json& status_arg = args["status"];
  if (!status_in_range(status_arg)) return CommandOutcome::error("invalid HTTP status code: " + status_arg.dump());
  if (body.size() > state.limits.max_body_bytes) {
    return CommandOutcome::error("response body exceeds maximum allowed size (" + std::to_string(body.size()) +
                                 " bytes > " + std::to_string(state.limits.max_body_bytes) + " bytes)");
  }
  // A negative id can name no request.
  const json& id_arg = args["requestId"];
  if (!id_arg.is_number_unsigned() && id_arg.get<std::int64_t>() < 0) return CommandOutcome::value(json(false));
  const std::uint64_t id = id_arg.get<std::uint64_t>();

  std::optional<AnswerSender> waiter;
  {
    PoisonGuard relay(state.relay_lock);
    if (relay.poisoned()) return failed(kRelayLockPoisoned);
    std::erase_if(state.pending, [id](const RelayedRequest& queued) { return queued.request_id == id; });
    if (auto it = state.waiters.find(id); it != state.waiters.end()) {
      waiter.emplace(std::move(it->second));
      state.waiters.erase(it);
    }
  }
  if (!waiter) return CommandOutcome::value(json(false));
  const auto status = static_cast<std::uint16_t>(status_arg.get<std::int64_t>());
  if (!waiter->send(RelayReply{status, std::move(body)})) {
    return CommandOutcome::value(json(false));
  }
  // Only an answer the page gives as a success shows a request that passed its checks; strangers'
  // refused requests must not keep the relay running.
  if (status >= 200 && status <= 299) {
    PoisonGuard server(state.server_lock);
    if (!server.poisoned() && state.server) state.server->activity->touch();
  }
  return CommandOutcome::value(json(true));
}

}  // namespace

CommandOutcome sync_server_start(json& args, CommandEnv& env) {
  return with_relay(env, "sync_server_start",
                    [&](RelayState& state) { return start_relay(state.shared_from_this(), args); });
}
CommandOutcome sync_server_stop(json&, CommandEnv& env) { return with_relay(env, "sync_server_stop", stop_relay); }
CommandOutcome sync_server_status(json&, CommandEnv& env) {
  return with_relay(env, "sync_server_status", relay_status);
}
CommandOutcome sync_server_poll_requests(json& args, CommandEnv& env) {
  return with_relay(env, "sync_server_poll_requests",
                    [&](RelayState& state) { return poll_relay_requests(state, args); });
}
CommandOutcome sync_server_respond(json& args, CommandEnv& env) {
  return with_relay(env, "sync_server_respond", [&](RelayState& state) { return respond_to_relayed(state, args); });
}
CommandOutcome sync_server_poll_requests_bytes(json& args, std::string&, CommandEnv& env) {
  return with_relay(env, "sync_server_poll_requests",
                    [&](RelayState& state) { return poll_relay_requests_bytes(state, args); });
}
CommandOutcome sync_server_respond_bytes(json& args, std::string& bytes, CommandEnv& env) {
  return with_relay(env, "sync_server_respond",
                    [&](RelayState& state) { return respond_to_relayed_bytes(state, args, bytes); });
}
CommandOutcome sync_http_request(json& args, CommandEnv&) { return peer_http_request(args); }
CommandOutcome net_local_ipv4_addresses(json&, CommandEnv&) {
  return CommandOutcome::value(json(local_ipv4_addresses()));
}

}  // namespace zeltor
