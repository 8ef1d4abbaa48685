#pragma once

#include <string>
#include <string_view>

#include <sqlite3.h>

#include "store/statements.h"

namespace zeltor {

// A few recently used statements of the store connection, keyed by their SQL text, so a repeated
// statement is not prepared again. Only statements that the guard saw as plain reads and writes
// are kept; anything that may change the schema (a batch, DDL, a pragma, a rollback) empties the
// cache. The connection's closer finalizes the cached statements before it closes.
class StatementLease {
 public:
  StatementLease() = default;
  StatementLease(sqlite3* db, std::string sql, sqlite3_stmt* statement, bool cached, bool cacheable);
  StatementLease(StatementLease&& other) noexcept;
  StatementLease& operator=(StatementLease&&) = delete;
  ~StatementLease();

  sqlite3_stmt* get() const { return statement_; }
  bool from_cache() const { return cached_; }
  // Finalizes the statement instead of returning it to the cache (after a failure).
  void discard();

 private:
  sqlite3* db_ = nullptr;
  std::string sql_;
  sqlite3_stmt* statement_ = nullptr;
  bool cached_ = false;
  bool cacheable_ = false;
};

struct LeaseOutcome {
  StatementLease lease;
  std::string error;
  bool ok() const { return error.empty(); }
};

// The statement for `sql`, from the cache or prepared as exactly one statement (prepare_single).
LeaseOutcome lease_statement(sqlite3* db, std::string_view sql);

// Finalizes every cached statement of the connection.
void clear_statement_cache(sqlite3* db);

}  // namespace zeltor
