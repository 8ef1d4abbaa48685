// zeltor-ipc: the app's dispatcher and command bodies without a window, for tests of the page's
// code. One call per line on standard input, one answer per line on standard output.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "host/command_dispatcher.h"
#include "host/ipc_harness.h"
#include "host/setup_hook.h"

int main() {
  // Calls are read as whole lines; a synced std::cin would read them a character at a time.
  std::ios::sync_with_stdio(false);
  zeltor::SetupResult setup = zeltor::run_setup_hook();
  if (!setup.store) {
    std::fprintf(stderr, "%s\n", setup.error.c_str());
    return 101;
  }
  zeltor::CommandDispatcher dispatcher(zeltor::CommandEnv{setup.store.get()});
  zeltor::serve_call_lines(
      std::cin,
      [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
      },
      dispatcher);
  zeltor::close_store(*setup.store);
  std::fflush(stdout);
  // Workers may be parked in a blocking body (a relay poll); leave without joining them.
  std::_Exit(0);
}
