// The store workloads of bench/store_bench.sh run on the command bodies in-process: the floor the
// harness and the window bridge are compared with. One JSON line per workload on stdout.
//   zeltor-store-inprocess-bench <empty folder> [repetitions]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/store_commands.h"
#include "store/store_state.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 10000;

double median(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void must(const zeltor::CommandOutcome& outcome) {
  if (!outcome.ok) {
    std::fprintf(stderr, "%s\n", outcome.payload.c_str());
    std::exit(1);
  }
}

}  // namespace

constexpr int kFirstCalls = 2000;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <empty folder> [repetitions]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const int reps = argc > 2 ? std::atoi(argv[2]) : 3;
  ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  zeltor::StoreState state(folder + "/data");
  zeltor::CommandEnv env{&state};
  json none = json::object();
  must(zeltor::db_open(none, env));

  json setup = {{"sql",
                 "CREATE TABLE bench_insert(id INTEGER PRIMARY KEY, n INTEGER, t TEXT, r REAL);"
                 "CREATE TABLE bench_wide(c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17, "
                 "c18, c19, c20);"
                 "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 10000) "
                 "INSERT INTO bench_wide SELECT i, 'text ' || i, i * 0.25, i % 7, 'Surat kuasa nomor ' || i, i * 3, "
                 "'2026-12-21', i * 1.5, 'windows', NULL, i, 'abc', i / 3.0, 'folder-' || i, i % 2, 'x', i * 10, "
                 "'deskripsi panjang ' || i, i + 0.5, 'end' FROM s;"}};
  must(zeltor::db_exec(setup, env));

  std::vector<double> inserts, reads;
  for (int rep = 0; rep < reps; ++rep) {
    const auto start = Clock::now();
    must(zeltor::db_begin(none, env));
    for (int i = 0; i < kRows; ++i) {
      // Parsed from text each time, as every call through the dispatcher is.
      json args = json::parse(json({{"sql", "INSERT INTO bench_insert(n, t, r) VALUES (?, ?, ?)"},
                                    {"params", {i, "row " + std::to_string(i), i / 4.0}}})
                                  .dump());
      must(zeltor::db_run(args, env));
    }
    must(zeltor::db_commit(none, env));
    inserts.push_back(since(start));
  }
  std::size_t bytes = 0;
  for (int rep = 0; rep < reps; ++rep) {
    const auto start = Clock::now();
    json args = {{"sql", "SELECT * FROM bench_wide"}, {"params", json::array()}};
    const zeltor::CommandOutcome rows = zeltor::db_all(args, env);
    reads.push_back(since(start));
    must(rows);
    if (json::parse(rows.payload).size() != kRows) return 1;
    bytes = rows.payload.size();
  }
  std::vector<double> firsts;
  for (int rep = 0; rep < reps; ++rep) {
    const auto start = Clock::now();
    for (int i = 1; i <= kFirstCalls; ++i) {
      json args = json::parse(json({{"sql", "SELECT n, t FROM bench_insert WHERE id = ?"}, {"params", {i}}}).dump());
      const zeltor::CommandOutcome row = zeltor::db_first(args, env);
      must(row);
      if (row.payload == "null") return 1;
    }
    firsts.push_back(since(start));
  }
  std::printf("{\"case\":\"insert\",\"ms\":%.3f}\n", median(inserts));
  std::printf("{\"case\":\"first\",\"ms\":%.3f}\n", median(firsts));
  std::printf("{\"case\":\"all\",\"ms\":%.3f,\"bytes\":%zu}\n", median(reads), bytes);
  return 0;
}
