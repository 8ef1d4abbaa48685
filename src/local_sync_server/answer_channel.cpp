#include "local_sync_server/answer_channel.h"

namespace zeltor {

bool AnswerChannel::send(RelayReply reply) {
  std::lock_guard lock(mutex_);
  if (state_ != State::Waiting) return false;
  reply_ = std::move(reply);
  state_ = State::Answered;
  changed_.notify_all();
  return true;
}

void AnswerChannel::close() {
  std::lock_guard lock(mutex_);
  if (state_ != State::Waiting) return;
  state_ = State::Closed;
  changed_.notify_all();
}

AnswerChannel::Received AnswerChannel::receive_for(std::chrono::milliseconds wait, RelayReply& reply) {
  std::unique_lock lock(mutex_);
  const bool settled = changed_.wait_for(lock, wait, [&] { return state_ != State::Waiting; });
  if (!settled) {
    state_ = State::Abandoned;
    return Received::TimedOut;
  }
  if (state_ == State::Answered) {
    reply = std::move(reply_);
    return Received::Answer;
  }
  return Received::Closed;
}

}  // namespace zeltor
