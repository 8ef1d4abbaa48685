#include "platform/random_source.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>

namespace zeltor {

std::string fill_random(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      char code[32];
      std::snprintf(code, sizeof code, "NTSTATUS 0x%08x", static_cast<unsigned>(errno));
      return code;
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace zeltor
