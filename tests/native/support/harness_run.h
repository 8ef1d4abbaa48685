#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zeltor::testing {

// One run of the command harness executable over a whole input, with what it cost.
struct HarnessRun {
  std::vector<nlohmann::json> answers;  // one per output line, in the order written
  int exit_status = -1;                 // -1 when it did not exit normally
  long peak_rss_kib = 0;                // the child's own peak resident memory
  double seconds = 0;                   // start to exit
};

// Runs ZELTOR_IPC_HARNESS with `input` on its standard input and ZELTOR_DATA_DIR set to
// `data_dir`; `work` is a folder for the input and output files.
inline HarnessRun run_harness(const std::string& input, const std::string& data_dir, const std::string& work) {
  const std::string in_path = work + "/harness_in.txt";
  const std::string out_path = work + "/harness_out.txt";
  std::ofstream(in_path, std::ios::binary) << input;
  HarnessRun run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen(in_path.c_str(), "rb", stdin);
    std::freopen(out_path.c_str(), "wb", stdout);
    ::setenv("ZELTOR_DATA_DIR", data_dir.c_str(), 1);
    ::execl(ZELTOR_IPC_HARNESS, ZELTOR_IPC_HARNESS, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peak_rss_kib = usage.ru_maxrss;
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream out(out_path, std::ios::binary);
  std::string line;
  while (std::getline(out, line)) run.answers.push_back(nlohmann::json::parse(line, nullptr, false));
  return run;
}

}  // namespace zeltor::testing
