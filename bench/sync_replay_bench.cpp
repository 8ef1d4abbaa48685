// The floor of bench/sync_bench.sh: replays a recording of the commands an import sent through the
// command harness on the command bodies in-process, on the same SQLCipher build. The statements
// before the "start" mark (opening, migrating, pairing) run untimed; those between "start" and
// "end" are timed. Prints one JSON line: {"ms": ..., "calls": ...}.
//   zeltor-sync-replay-bench <empty folder> <recording.jsonl>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "store/store_commands.h"
#include "store/store_state.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

zeltor::CommandOutcome dispatch(const std::string& command, json& args, zeltor::CommandEnv& env) {
  if (command == "db_open") return zeltor::db_open(args, env);
  if (command == "db_exec") return zeltor::db_exec(args, env);
  if (command == "db_run") return zeltor::db_run(args, env);
  if (command == "db_all") return zeltor::db_all(args, env);
  if (command == "db_first") return zeltor::db_first(args, env);
  if (command == "db_begin") return zeltor::db_begin(args, env);
  if (command == "db_commit") return zeltor::db_commit(args, env);
  if (command == "db_rollback") return zeltor::db_rollback(args, env);
  return {false, "not a store command: " + command};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <empty folder> <recording.jsonl>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  zeltor::StoreState state(folder + "/data");
  zeltor::CommandEnv env{&state};
  std::ifstream recording(argv[2]);
  std::string line;
  bool timing = false;
  long calls = 0;
  double ms = 0;
  while (std::getline(recording, line)) {
    json entry = json::parse(line);
    if (entry.contains("mark")) {
      if (entry["mark"] == "start") {
        timing = true;
        ms = 0;
        calls = 0;
      } else {
        timing = false;
      }
      continue;
    }
    // The arguments as the dispatcher would hand them over: parsed, and the parse is timed too.
    const std::string argsText = entry["args"].dump();
    const auto begin = Clock::now();
    json args = json::parse(argsText);
    const std::string command = entry["cmd"];
    const zeltor::CommandOutcome outcome = dispatch(command, args, env);
    const auto end = Clock::now();
    // A command the page expected to fail (a savepoint rolled back, say) may fail here too.
    (void)outcome;
    if (timing) {
      ms += std::chrono::duration<double, std::milli>(end - begin).count();
      calls += 1;
    }
  }
  std::printf("{\"ms\":%.3f,\"calls\":%ld}\n", ms, calls);
  return 0;
}
