#include "platform/processes.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace zeltor::platform {

ProcessId current_process_id() { return ::getpid(); }

bool process_alive(ProcessId pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

void name_current_thread(const std::string& name) { pthread_setname_np(pthread_self(), name.substr(0, 15).c_str()); }

}  // namespace zeltor::platform
