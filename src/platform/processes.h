#pragma once

#include <string>

namespace zeltor::platform {

// Processes and threads as the host sees them.

using ProcessId = int;

ProcessId current_process_id();

// True while a process of that id exists, whether or not it is ours to signal.
bool process_alive(ProcessId pid);

// Names the calling thread for debuggers and process lists; Linux keeps at most 15 bytes of it.
void name_current_thread(const std::string& name);

}  // namespace zeltor::platform
