#include "platform/os_error.h"

#include <cstring>

namespace zeltor {

std::string os_error_text(int error_number) {
  char buffer[256];
  // GNU strerror_r returns the text, which may not live in the buffer.
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace zeltor
