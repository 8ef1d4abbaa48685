#include "local_sync_server/http_stream_reader.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/tcp_sockets.h"

namespace zeltor {
namespace {

constexpr std::size_t kReceiveBytes = 8192;
constexpr std::size_t kStartBuffer = 4096;

std::size_t find_bytes(const std::uint8_t* data, std::size_t size, std::string_view needle) {
  const auto* begin = reinterpret_cast<const char*>(data);
  const std::string_view hay(begin, size);
  return hay.find(needle);
}

bool parse_hex_u64(std::string_view text, std::uint64_t& value, bool& overflow) {
  if (text.empty()) return false;
  value = 0;
  overflow = false;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    if (value > (UINT64_MAX >> 4)) overflow = true;
    value = (value << 4) | digit;
  }
  return true;
}

}  // namespace

HttpStreamReader::HttpStreamReader(int fd, std::chrono::milliseconds receive_timeout)
    : fd_(fd), receive_timeout_(receive_timeout), deadline_(Clock::now() + receive_timeout) {
  buffer_.reserve(kStartBuffer);
}

void HttpStreamReader::consume(std::size_t n) {
  start_ += n;
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
}

std::optional<ReadOutcome> HttpStreamReader::fill(bool& ended) {
  ended = false;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
  if (left.count() <= 0) return ReadOutcome::IoTimeoutOrReset;
  platform::set_receive_timeout(fd_, std::max(std::chrono::milliseconds(1), std::min(receive_timeout_, left)));
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  const std::size_t old_size = buffer_.size();
  buffer_.resize(old_size + kReceiveBytes);
  int error = 0;
  const long n = platform::receive_some(fd_, std::span(buffer_.data() + old_size, kReceiveBytes), error);
  buffer_.resize(old_size + static_cast<std::size_t>(n > 0 ? n : 0));
  if (n > 0 && progress_) progress_->store(Clock::now().time_since_epoch().count());
  if (n < 0) {
    // A socket shut down for reading counts as the end of the stream.
    if (error == ESHUTDOWN) {
      ended = true;
      return std::nullopt;
    }
    return ReadOutcome::IoTimeoutOrReset;
  }
  if (n == 0) ended = true;
  return std::nullopt;
}

std::optional<ReadOutcome> HttpStreamReader::read_head(std::string& head) {
  bool received_any = buffered() > 0;
  for (;;) {
    const std::size_t window = std::min(buffered(), kMaxHeadBytes);
    const std::size_t at = find_bytes(buffer_.data() + start_, window, "\r\n\r\n");
    if (at != std::string_view::npos) {
      head.assign(reinterpret_cast<const char*>(buffer_.data() + start_), at);
      consume(at + 4);
      return std::nullopt;
    }
    if (buffered() >= kMaxHeadBytes) return ReadOutcome::BadRequest;
    bool ended = false;
    if (auto failure = fill(ended)) return failure;
    if (ended) return received_any || buffered() > 0 ? ReadOutcome::BadRequest : ReadOutcome::EmptyEof;
    received_any = true;
  }
}

std::optional<ReadOutcome> HttpStreamReader::read_exact(std::uint64_t length, std::vector<std::uint8_t>& body) {
  while (length > 0) {
    if (buffered() == 0) {
      bool ended = false;
      if (auto failure = fill(ended)) return failure;
      if (ended) return ReadOutcome::BadRequest;
      continue;
    }
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffered()));
    body.insert(body.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_),
                buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + take));
    consume(take);
    length -= take;
  }
  return std::nullopt;
}

std::optional<ReadOutcome> HttpStreamReader::read_line(std::size_t max_bytes, std::string& line) {
  for (;;) {
    const std::size_t window = std::min(buffered(), max_bytes + 2);
    const std::size_t at = find_bytes(buffer_.data() + start_, window, "\r\n");
    if (at != std::string_view::npos) {
      line.assign(reinterpret_cast<const char*>(buffer_.data() + start_), at);
      consume(at + 2);
      return std::nullopt;
    }
    if (buffered() >= max_bytes + 2) return ReadOutcome::BadRequest;
    bool ended = false;
    if (auto failure = fill(ended)) return failure;
    if (ended) return ReadOutcome::BadRequest;
  }
}

std::optional<ReadOutcome> HttpStreamReader::read_chunked(std::uint64_t cap, std::vector<std::uint8_t>& body) {
  std::uint64_t total = 0;
  std::string line;
  for (;;) {
    if (auto failure = read_line(kMaxChunkSizeLine, line)) return failure;
    std::string_view size_text(line);
    size_text = trim_blanks(size_text.substr(0, size_text.find(';')));
    std::uint64_t size = 0;
    bool overflow = false;
    if (!parse_hex_u64(size_text, size, overflow)) return ReadOutcome::BadRequest;
    if (overflow) return ReadOutcome::PayloadTooLarge;
    if (size == 0) break;
    if (size > cap - total) return ReadOutcome::PayloadTooLarge;
    if (charge_ && !charge_(size)) return ReadOutcome::OverBudget;
    total += size;
    if (auto failure = read_exact(size, body)) return failure;
    std::vector<std::uint8_t> end;
    if (auto failure = read_exact(2, end)) return failure;
    if (end[0] != '\r' || end[1] != '\n') return ReadOutcome::BadRequest;
  }
  for (std::size_t trailers = 0;;) {
    if (auto failure = read_line(kMaxTrailerLine, line)) return failure;
    if (line.empty()) return std::nullopt;
    if (++trailers > kMaxTrailerLines) return ReadOutcome::BadRequest;
  }
}

std::optional<ReadOutcome> HttpStreamReader::read_to_end(std::uint64_t cap, std::vector<std::uint8_t>& body) {
  for (;;) {
    if (buffered() > 0) {
      if (buffered() > cap - body.size()) return ReadOutcome::PayloadTooLarge;
      body.insert(body.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_), buffer_.end());
      consume(buffered());
    }
    bool ended = false;
    if (auto failure = fill(ended)) return failure;
    if (ended && buffered() == 0) return std::nullopt;
  }
}

}  // namespace zeltor
