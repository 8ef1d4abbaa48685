// The floor of a search: the exact statements a search sent through the command layer, replayed
// in-process on the same SQLCipher build against the same store, keyed with its own sealed key
// (the page may not export the register). Each statement is prepared, bound, stepped to its end
// and finalized, as a command body does.
//
//   zeltor-search-bench <data folder> <searches.json> <repetitions>
//
// searches.json: [{"class": "...", "statements": [{"sql": "...", "params": [...]}, ...]}, ...]; a
// statement with "batch": true runs as a batch of statements; a search with "rollback": true (an
// action that writes) runs under a savepoint that is rolled back, so every pass starts alike, after
// its untimed "setup" statements (what an earlier action left, such as the trash an undo takes back).
// Prints one JSON object: class -> list of milliseconds, one per search and repetition.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files_and_dpapi/key_sealer.h"

namespace {

struct Database {
  sqlite3* db = nullptr;
  ~Database() { sqlite3_close_v2(db); }
};

void check(sqlite3* db, int rc, const std::string& what) {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
    throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
  }
}

void bind(sqlite3* db, sqlite3_stmt* stmt, const nlohmann::json& params) {
  int index = 1;
  for (const auto& value : params) {
    int rc = SQLITE_OK;
    if (value.is_null()) {
      rc = sqlite3_bind_null(stmt, index);
    } else if (value.is_boolean()) {
      rc = sqlite3_bind_int(stmt, index, value.get<bool>() ? 1 : 0);
    } else if (value.is_number_integer()) {
      rc = sqlite3_bind_int64(stmt, index, value.get<sqlite3_int64>());
    } else if (value.is_number()) {
      rc = sqlite3_bind_double(stmt, index, value.get<double>());
    } else if (value.is_string()) {
      const auto& text = value.get_ref<const std::string&>();
      rc = sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    } else {
      throw std::runtime_error("unsupported parameter " + value.dump());
    }
    check(db, rc, "bind");
    ++index;
  }
}

// Reads every column of every row, as the command layer does when it builds its answer.
void run(sqlite3* db, const std::string& sql, const nlohmann::json& params) {
  sqlite3_stmt* stmt = nullptr;
  check(db, sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr), "prepare " + sql);
  bind(db, stmt, params);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
      if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) sqlite3_column_text(stmt, c);
    }
  }
  const int finished = rc;
  sqlite3_finalize(stmt);
  check(db, finished, "step " + sql);
}

void replay_statements(sqlite3* db, const nlohmann::json& statements) {
  for (const auto& statement : statements) {
    if (statement.value("batch", false)) {
      const std::string sql = statement["sql"];
      check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), "batch " + sql);
    } else {
      run(db, statement["sql"], statement.value("params", nlohmann::json::array()));
    }
  }
}

// Answers the milliseconds of the search's own statements.
double replay(sqlite3* db, const nlohmann::json& search) {
  const bool undo = search.value("rollback", false);
  if (undo) check(db, sqlite3_exec(db, "SAVEPOINT floor_action", nullptr, nullptr, nullptr), "savepoint");
  if (search.contains("setup")) replay_statements(db, search["setup"]);
  const auto start = std::chrono::steady_clock::now();
  replay_statements(db, search["statements"]);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  if (undo) {
    check(db, sqlite3_exec(db, "ROLLBACK TO floor_action; RELEASE floor_action", nullptr, nullptr, nullptr),
          "rollback");
  }
  return took.count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: zeltor-search-bench <data folder> <searches.json> <repetitions>\n";
    return 2;
  }
  try {
    const std::filesystem::path folder = argv[1];
    const zeltor::OpenKeyHexResult sealed = zeltor::open_key_hex(folder, zeltor::kDatabaseKeyName);
    if (!sealed.ok()) throw std::runtime_error("database key: " + sealed.error);
    Database store;
    check(store.db, sqlite3_open_v2((folder / "zeltor.db").c_str(), &store.db, SQLITE_OPEN_READWRITE, nullptr), "open");
    const std::string key = std::string("PRAGMA key = \"x'") + sealed.secret_hex + "'\"";
    check(store.db, sqlite3_exec(store.db, key.c_str(), nullptr, nullptr, nullptr), "key");
    check(store.db, sqlite3_exec(store.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr),
          "first read");

    std::ifstream in(argv[2]);
    const nlohmann::json searches = nlohmann::json::parse(in);
    const int repetitions = std::max(1, std::stoi(argv[3]));

    // One untimed pass warms the page cache, as a running app's would be.
    for (const auto& search : searches) replay(store.db, search);

    std::map<std::string, std::vector<double>> timings;
    for (int r = 0; r < repetitions; ++r) {
      for (const auto& search : searches) {
        timings[search["class"].get<std::string>()].push_back(replay(store.db, search));
      }
    }
    std::cout << nlohmann::json(timings).dump() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "zeltor-search-bench: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
