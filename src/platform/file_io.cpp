#include "platform/file_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zeltor {

namespace {

template <class Buffer>
int read_into(int fd, std::size_t size_hint, std::size_t max_bytes, Buffer& out) {
  out.clear();
  // One byte past the hint, so a file read whole needs no second allocation to see its end.
  std::size_t capacity = std::min(max_bytes, size_hint < max_bytes ? size_hint + 1 : max_bytes);
  out.resize(std::max<std::size_t>(capacity, std::min<std::size_t>(max_bytes, 4096)));
  std::size_t done = 0;
  while (done < max_bytes) {
    if (done == out.size()) out.resize(std::min(max_bytes, out.size() * 2));
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      out.clear();
      return e;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return 0;
}

}  // namespace

int read_to_end(int fd, std::size_t size_hint, std::size_t max_bytes, std::vector<std::uint8_t>& out) {
  return read_into(fd, size_hint, max_bytes, out);
}

int read_to_end(int fd, std::size_t size_hint, std::size_t max_bytes, std::string& out) {
  return read_into(fd, size_hint, max_bytes, out);
}

}  // namespace zeltor
