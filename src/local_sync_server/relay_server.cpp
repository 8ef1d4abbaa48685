#include "local_sync_server/relay_server.h"

#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "files_and_dpapi/strict_base64.h"
#include "local_sync_server/http_response_writer.h"
#include "local_sync_server/http_stream_reader.h"
#include "local_sync_server/ipv4_rules.h"
#include "platform/os_error.h"
#include "platform/processes.h"
#include "platform/tcp_sockets.h"

namespace zeltor {
namespace {

using namespace std::chrono_literals;

constexpr int kListenBacklog = 128;
constexpr auto kAcceptTick = 20ms;
constexpr auto kBusySendTimeout = 2000ms;
constexpr std::size_t kMaxTargetBytes = 2048;
constexpr int kBodyDeadlineFactor = 4;

constexpr std::string_view kPingBody = R"({"ok":true,"service":"zltr1"})";
constexpr std::string_view kJsonType = "application/json; charset=utf-8";
constexpr std::string_view kOctetType = "application/octet-stream";

void answer(int fd, std::uint16_t status, bool drain) { write_response(fd, status, std::nullopt, {}, drain); }

// Gives the live-connection count back when the connection thread ends.
struct LiveConnection {
  std::atomic<int>& count;
  ~LiveConnection() { count.fetch_sub(1); }
};

struct ParsedRequest {
  std::string method;
  std::string target;
  HeaderList headers;
};

bool parse_request_line(std::string_view line, ParsedRequest& out) {
  const std::size_t first = line.find(' ');
  if (first == std::string_view::npos) return false;
  const std::size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) return false;
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, second - first - 1);
  const std::string_view version = line.substr(second + 1);
  if (!is_token(method)) return false;
  std::string upper(method);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
  if (target.empty() || target.size() > kMaxTargetBytes) return false;
  for (char c : target) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x21 || b == 0x7F) return false;
  }
  if (target.front() != '/' && !(target == "*" && upper == "OPTIONS")) return false;
  out.method = std::move(upper);
  out.target = std::string(target);
  return true;
}

bool wants_continue(const HeaderList& headers) {
  for (const auto& [name, value] : headers) {
    if (name == "expect" && ascii_lower(value) == "100-continue") return true;
  }
  return false;
}

bool is_relay_path(std::string_view path) { return path == "/v1" || path.starts_with("/v1/"); }

// Keeps a connection's slot in the relay's list; taken off when the value goes.
class SlotListing {
 public:
  SlotListing(RelayState& state, std::shared_ptr<ConnectionSlot> slot) : state_(&state) {
    std::lock_guard lock(state.slots_lock);
    at_ = state.slots.insert(state.slots.end(), std::move(slot));
  }
  SlotListing(SlotListing&& other) noexcept : state_(std::exchange(other.state_, nullptr)), at_(other.at_) {}
  SlotListing& operator=(SlotListing&&) = delete;
  ~SlotListing() {
    if (!state_) return;
    std::lock_guard lock(state_->slots_lock);
    state_->slots.erase(at_);
  }

 private:
  RelayState* state_;
  std::list<std::shared_ptr<ConnectionSlot>>::iterator at_;
};

struct Connection {
  std::shared_ptr<RelayState> state;
  UniqueFd socket;
  std::shared_ptr<ConnectionSlot> slot;
  std::optional<std::uint32_t> peer_ipv4;
  std::shared_ptr<std::atomic<bool>> stop_flag;
  std::shared_ptr<ActivityStamp> activity;
  std::uint64_t generation = 0;
  bool loopback_only = false;
  // Declared last so that it goes first: the slot leaves the list before the socket closes.
  SlotListing listing;
};

// A relayed answer is drained before the socket closes: the phone may have sent more than its
// request, and closing over unread bytes would reset the connection and cut the answer short.
void relay_request(Connection& c, const ParsedRequest& request, std::string path, std::vector<std::uint8_t> body,
                   std::uint32_t peer_address, BodyBudget& budget) {
  RelayedRequest relayed;
  relayed.request_id = c.state->next_request_id.fetch_add(1);
  relayed.method = request.method;
  relayed.path = std::move(path);
  relayed.headers = request.headers;
  relayed.body_b64 = encode_base64(body);
  relayed.remote_ip = platform::ipv4_text(peer_address);
  body.clear();
  body.shrink_to_fit();
  HandOffResult result = hand_off(*c.state, std::move(relayed), c.generation, *c.stop_flag);
  // The page has taken the request (or never will): its bytes no longer count against the budget.
  budget.release();
  if (auto* reply = std::get_if<RelayReply>(&result)) {
    const std::optional<std::string_view> type = reply->body.empty() ? std::nullopt : std::optional(kOctetType);
    write_response(c.socket.get(), reply->status, type, reply->body, false);
  } else {
    answer(c.socket.get(), std::get<std::uint16_t>(result), false);
  }
  c.slot->last_progress.store(std::chrono::steady_clock::now().time_since_epoch().count());
  c.slot->phase.store(ConnectionSlot::Phase::Draining);
  drain_input(c.socket.get(), kAnswerDrain);
}

void serve_connection(Connection& c) {
  const int fd = c.socket.get();
  const RelayLimits& limits = c.state->limits;
  platform::set_blocking(fd, true);
  platform::set_receive_timeout(fd, limits.read_timeout);
  platform::set_send_timeout(fd, limits.write_timeout);

  const std::optional<std::uint32_t> peer_address = c.peer_ipv4;
  if (!peer_address || !admit_relay_peer(*peer_address, c.loopback_only)) return answer(fd, 403, true);
  if (c.stop_flag->load()) return answer(fd, 503, false);
  c.slot->admitted.store(true);

  HttpStreamReader reader(fd, limits.read_timeout);
  reader.set_deadline(std::chrono::steady_clock::now() + limits.read_timeout);
  reader.set_progress(&c.slot->last_progress);
  std::string head;
  if (auto failure = reader.read_head(head)) {
    if (c.slot->evicted.load()) return;
    if (*failure == ReadOutcome::BadRequest || *failure == ReadOutcome::PayloadTooLarge) answer(fd, 400, true);
    return;
  }
  if (!is_valid_utf8(head)) return answer(fd, 400, true);
  std::vector<std::string_view> lines = split_head_lines(head);
  ParsedRequest request;
  if (!parse_request_line(lines.front(), request)) return answer(fd, 400, true);
  lines.erase(lines.begin());
  if (!parse_header_lines(lines, request.headers)) return answer(fd, 400, true);
  const FramingDecision framing = decide_framing(request.headers, limits.max_body_bytes);
  if (framing.failure) return answer(fd, *framing.failure == ReadOutcome::PayloadTooLarge ? 413 : 400, true);
  // Body bytes are charged before they are read; past the relay's budget the request gets 503.
  BodyBudget budget(*c.state);
  if (framing.framing.kind == BodyFraming::Length && !budget.charge(framing.framing.length)) {
    return answer(fd, 503, true);
  }
  if (framing.framing.kind == BodyFraming::Chunked) {
    reader.set_charge([&budget](std::uint64_t bytes) { return budget.charge(bytes); });
  }
  if (wants_continue(request.headers)) {
    constexpr std::string_view interim = "HTTP/1.1 100 Continue\r\n\r\n";
    platform::send_all(fd, std::span(reinterpret_cast<const std::uint8_t*>(interim.data()), interim.size()));
  }
  reader.set_deadline(std::chrono::steady_clock::now() + kBodyDeadlineFactor * limits.read_timeout);
  std::vector<std::uint8_t> body;
  std::optional<ReadOutcome> body_failure;
  if (framing.framing.kind == BodyFraming::Length) {
    body.reserve(static_cast<std::size_t>(framing.framing.length));
    body_failure = reader.read_exact(framing.framing.length, body);
  }
  if (framing.framing.kind == BodyFraming::Chunked) body_failure = reader.read_chunked(limits.max_body_bytes, body);
  if (body_failure) {
    if (c.slot->evicted.load()) return;
    if (*body_failure == ReadOutcome::BadRequest) answer(fd, 400, true);
    if (*body_failure == ReadOutcome::PayloadTooLarge) answer(fd, 413, true);
    if (*body_failure == ReadOutcome::OverBudget) answer(fd, 503, true);
    return;
  }
  // A whole request is no longer closed to make room. Its arrival does not renew the idle timer:
  // only the page's 2xx answers do, so strangers cannot keep the relay running.
  c.slot->phase.store(ConnectionSlot::Phase::Waiting);

  const std::string_view target(request.target);
  std::string path(target.substr(0, target.find('?')));
  if (request.method == "GET" && path == "/v1/ping") {
    write_response(fd, 200, kJsonType,
                   std::span(reinterpret_cast<const std::uint8_t*>(kPingBody.data()), kPingBody.size()), false);
  } else if (request.method == "OPTIONS") {
    answer(fd, 204, false);
  } else if (request.method == "POST" && is_relay_path(path)) {
    relay_request(c, request, std::move(path), std::move(body), *peer_address, budget);
  } else {
    answer(fd, request.method != "POST" && is_relay_path(path) ? 405 : 404, false);
  }
}

struct AcceptLoop {
  std::shared_ptr<RelayState> state;
  UniqueFd listener;
  std::shared_ptr<std::atomic<bool>> stop_flag;
  std::shared_ptr<AcceptWake> wake;
  std::shared_ptr<ActivityStamp> activity;
  std::uint64_t generation = 0;
  bool loopback_only = false;
};

void take_connection(AcceptLoop& loop, UniqueFd socket, std::optional<std::uint32_t> peer) {
  RelayState& state = *loop.state;
  // With every slot taken, the slowest connection still reading makes room for the new one, so
  // strangers trickling bytes cannot keep the phone out.
  const int live = state.live_connections.fetch_add(1);
  if (live >= kMaxLiveConnections && (live >= kMaxConnectionThreads || !evict_slowest_connection(state))) {
    state.live_connections.fetch_sub(1);
    platform::set_blocking(socket.get(), true);
    platform::set_send_timeout(socket.get(), kBusySendTimeout);
    answer(socket.get(), 503, false);
    return;
  }
  auto slot = std::make_shared<ConnectionSlot>();
  slot->fd = socket.get();
  slot->last_progress.store(std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    std::thread([c = Connection{loop.state, std::move(socket), slot, peer, loop.stop_flag, loop.activity,
                                loop.generation, loop.loopback_only, SlotListing(state, slot)}]() mutable {
      platform::name_current_thread("zltr-sync-conn");
      LiveConnection live{c.state->live_connections};
      try {
        serve_connection(c);
      } catch (...) {
        // A fault on one connection only ends that connection.
      }
    }).detach();
  } catch (const std::system_error&) {
    state.live_connections.fetch_sub(1);
  }
}

void run_accept_loop(AcceptLoop& loop) {
  const auto idle_limit = loop.state->limits.idle_limit;
  while (!loop.stop_flag->load()) {
    bool accepted = false;
    for (;;) {
      platform::AcceptedSocket socket = platform::accept_connection(loop.listener.get());
      if (!socket.fd.valid()) break;
      accepted = true;
      take_connection(loop, std::move(socket.fd), socket.peer_ipv4);
      if (loop.stop_flag->load()) break;
    }
    if (loop.stop_flag->load()) break;
    // A request that arrived before the limit keeps the relay for its answer wait: if the page
    // answers it with a 2xx status the timer is renewed, else the relay stops after the wait.
    const auto idle = std::chrono::steady_clock::now() - loop.activity->read();
    if (idle >= idle_limit &&
        (idle >= idle_limit + loop.state->limits.answer_wait || !relay_has_waiters(*loop.state))) {
      // Closed first, so that once the stop can be seen no connection is taken any more.
      loop.listener.reset();
      idle_stop(*loop.state, loop.generation, *loop.stop_flag);
      break;
    }
    if (!accepted) {
      std::unique_lock lock(loop.wake->mutex);
      if (!loop.wake->set) loop.wake->changed.wait_for(lock, kAcceptTick);
    }
  }
  loop.listener.reset();
}

}  // namespace

OpenedListener open_listener(bool bind_loopback_only, std::uint16_t port) {
  OpenedListener opened;
  const std::uint32_t address = bind_loopback_only ? kLoopbackIpv4 : 0;
  platform::SocketResult bound = platform::open_tcp_listener(address, port, kListenBacklog);
  if (!bound.fd.valid()) {
    opened.error = "cannot bind local sync listener on " + platform::ipv4_text(address) + ":" + std::to_string(port) +
                   ": " + os_error_text(bound.error);
    return opened;
  }
  opened.port = platform::bound_port(bound.fd.get());
  if (opened.port == 0) {
    opened.error = "cannot read bound local sync address: " + os_error_text(errno);
    return opened;
  }
  if (int e = platform::set_blocking(bound.fd.get(), false); e != 0) {
    opened.error = "cannot configure non-blocking sync listener: " + os_error_text(e);
    return opened;
  }
  opened.listener = std::move(bound.fd);
  return opened;
}

StartedServer start_accept_thread(const std::shared_ptr<RelayState>& state, UniqueFd listener, std::uint16_t port,
                                  bool bind_loopback_only, std::uint64_t generation) {
  StartedServer started;
  auto handle = std::make_unique<RelayServerHandle>();
  handle->bind_host = bind_loopback_only ? "127.0.0.1" : "0.0.0.0";
  handle->port = port;
  handle->loopback_only = bind_loopback_only;
  handle->generation = generation;
  handle->stop_flag = std::make_shared<std::atomic<bool>>(false);
  handle->accept_wake = std::make_shared<AcceptWake>();
  handle->activity = std::make_shared<ActivityStamp>();
  handle->activity->touch();
  try {
    handle->accept_thread =
        std::thread([loop = AcceptLoop{state, std::move(listener), handle->stop_flag, handle->accept_wake,
                                       handle->activity, generation, bind_loopback_only},
                     port]() mutable {
          platform::name_current_thread("zltr-sync-accept-" + std::to_string(port));
          try {
            run_accept_loop(loop);
          } catch (...) {
            // Whoever waits for this thread discards its failure.
          }
        });
  } catch (const std::system_error& failure) {
    started.error = "cannot spawn local sync accept thread: " + os_error_text(failure.code().value());
    return started;
  }
  started.handle = std::move(handle);
  return started;
}

void signal_stop(RelayServerHandle& handle) {
  handle.stop_flag->store(true);
  std::lock_guard lock(handle.accept_wake->mutex);
  handle.accept_wake->set = true;
  handle.accept_wake->changed.notify_all();
}

}  // namespace zeltor
