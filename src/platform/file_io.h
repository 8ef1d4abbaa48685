#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zeltor {

// Reads from the descriptor until end of file or until max_bytes are in `out`, whichever comes
// first; size_hint (the size the file reported) only sizes the first allocation.
// Returns 0 or the errno of the failed read.
int read_to_end(int fd, std::size_t size_hint, std::size_t max_bytes, std::vector<std::uint8_t>& out);
int read_to_end(int fd, std::size_t size_hint, std::size_t max_bytes, std::string& out);

}  // namespace zeltor
