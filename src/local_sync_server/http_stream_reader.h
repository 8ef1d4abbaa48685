#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "local_sync_server/http_message.h"

namespace zeltor {

// Reads HTTP framing from a blocking socket through one buffer, against a deadline. Each receive
// asks for at most 8,192 bytes and waits no longer than the receive time-out or the time left.
class HttpStreamReader {
 public:
  using Clock = std::chrono::steady_clock;

  HttpStreamReader(int fd, std::chrono::milliseconds receive_timeout);

  void set_deadline(Clock::time_point deadline) { deadline_ = deadline; }
  // Stamped with the steady clock's count at every receive that brings bytes.
  void set_progress(std::atomic<Clock::rep>* progress) { progress_ = progress; }
  // Asked before each chunk of a chunked body is read; false ends the read as OverBudget.
  void set_charge(std::function<bool(std::uint64_t)> charge) { charge_ = std::move(charge); }

  // Everything before the first CRLF CRLF, which must end within the first 8,192 bytes.
  std::optional<ReadOutcome> read_head(std::string& head);
  // Exactly `length` bytes, appended.
  std::optional<ReadOutcome> read_exact(std::uint64_t length, std::vector<std::uint8_t>& body);
  // Chunked data up to `cap` bytes in all, appended; trailers are read and discarded.
  std::optional<ReadOutcome> read_chunked(std::uint64_t cap, std::vector<std::uint8_t>& body);
  // Until the peer closes; more than `cap` bytes is PayloadTooLarge.
  std::optional<ReadOutcome> read_to_end(std::uint64_t cap, std::vector<std::uint8_t>& body);

 private:
  // One receive into the buffer; sets `ended` at the end of the stream.
  std::optional<ReadOutcome> fill(bool& ended);
  // A line ending in CRLF with at most `max_bytes` before it; the line excludes the CRLF.
  std::optional<ReadOutcome> read_line(std::size_t max_bytes, std::string& line);
  std::size_t buffered() const { return buffer_.size() - start_; }
  void consume(std::size_t n);

  int fd_;
  std::chrono::milliseconds receive_timeout_;
  Clock::time_point deadline_;
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;
  std::atomic<Clock::rep>* progress_ = nullptr;
  std::function<bool(std::uint64_t)> charge_;
};

}  // namespace zeltor
