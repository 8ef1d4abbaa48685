#pragma once

#include <memory>
#include <string>

#include <sqlite3.h>

namespace zeltor {

// Finalizes the statements the connection keeps for reuse, then closes it.
void close_connection(sqlite3* db);

struct ConnectionCloser {
  void operator()(sqlite3* db) const { close_connection(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The engine's text for the connection's most recent failure ("file is not a database").
inline std::string engine_message(sqlite3* db) {
  const char* text = sqlite3_errmsg(db);
  return text == nullptr ? std::string("unknown database error") : std::string(text);
}

}  // namespace zeltor
