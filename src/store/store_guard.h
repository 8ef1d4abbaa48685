#pragma once

#include <string>

#include <sqlite3.h>

namespace zeltor {

// What the store connection's authorizer saw while the last statement was being prepared.
struct StoreGuard {
  std::string refusal;       // why the statement was refused; empty when it was not
  bool plain_access = true;  // only reads, writes and function calls: no schema, pragma or transaction work
};

// Page SQL may not key, rekey, attach, detach or export the register: the store's own opening
// and conversion do all of that before the guard is installed.
void install_store_guard(sqlite3* db);

// The connection's guard, or nullptr when it has none (the conversion's own connections).
StoreGuard* store_guard(sqlite3* db);

}  // namespace zeltor
