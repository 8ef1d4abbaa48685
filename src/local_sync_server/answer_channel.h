#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zeltor {

// The front-end's answer to one relayed request.
struct RelayReply {
  std::uint16_t status = 0;
  std::vector<std::uint8_t> body;
};

// A one-shot channel from sync_server_respond to the connection thread waiting for its answer.
class AnswerChannel {
 public:
  enum class Received { Answer, Closed, TimedOut };

  // False when the receiver no longer waits (it timed out) or the channel was closed.
  bool send(RelayReply reply);
  // Closing an unanswered channel wakes the receiver with Closed.
  void close();
  // Waits for the answer; a receiver that times out stops listening for good.
  Received receive_for(std::chrono::milliseconds wait, RelayReply& reply);

 private:
  enum class State { Waiting, Answered, Closed, Abandoned };
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::Waiting;
  RelayReply reply_;
};

// The sending end kept in the relay's waiters; dropping it unanswered closes the channel.
class AnswerSender {
 public:
  explicit AnswerSender(std::shared_ptr<AnswerChannel> channel) : channel_(std::move(channel)) {}
  AnswerSender(AnswerSender&&) noexcept = default;
  AnswerSender& operator=(AnswerSender&& other) noexcept {
    if (this != &other) {
      release();
      channel_ = std::move(other.channel_);
    }
    return *this;
  }
  ~AnswerSender() { release(); }

  bool send(RelayReply reply) { return channel_ && channel_->send(std::move(reply)); }

 private:
  void release() {
    if (channel_) channel_->close();
    channel_.reset();
  }
  std::shared_ptr<AnswerChannel> channel_;
};

}  // namespace zeltor
