#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace zeltor::platform {

// Runs `work` on a new thread with a stack of `stack_bytes` (reserved, committed as touched) and
// waits for it. Returns the empty text, or the operating system's error text when the thread
// cannot be made.
std::string run_on_stack_thread(std::size_t stack_bytes, std::function<void()> work);

}  // namespace zeltor::platform
