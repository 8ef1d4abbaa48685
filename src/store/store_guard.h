#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include <sqlite3.h>

namespace zeltor {

// What the store connection's authorizer saw while the last statement was being prepared.
struct StoreGuard {
  std::string refusal;  // why the statement was refused; empty when it was not
  bool plain_access =
      true;  // only reads, writes, function calls, begins and commits: nothing that may change the schema
  std::chrono::steady_clock::time_point deadline{};  // a statement still running then is stopped
  bool timed_out = false;
  std::chrono::steady_clock::time_point busy_since{};  // when the current wait for another writer began
};

// How long a statement waits for another process that holds the database's write lock. Writers
// of one folder take turns: this outlasts transactions held for seconds, back to back.
inline constexpr std::chrono::seconds kBusyWaitLimit{30};

// How long one statement may run. A full search rebuild at 20,000 papers runs no statement
// longer than a fraction of a second; the limit leaves room for slower machines and migrations
// while a runaway query frees the store within seconds.
inline constexpr std::chrono::seconds kStatementLimit{20};
inline constexpr std::string_view kStatementTooLong = "statement stopped: it ran longer than the store's limit of 20 s";

// Resets the guard for the next statement and starts its time limit.
void begin_guarded_statement(sqlite3* db);

// Page SQL may not key, rekey, attach, detach or export the register: the store's own opening
// and conversion do all of that before the guard is installed.
void install_store_guard(sqlite3* db);

// The connection's guard, or nullptr when it has none (the conversion's own connections).
StoreGuard* store_guard(sqlite3* db);

}  // namespace zeltor
