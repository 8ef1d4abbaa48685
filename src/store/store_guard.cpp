#include "store/store_guard.h"

#include <string_view>
#include <thread>

namespace zeltor {
namespace {

constexpr const char* kGuardName = "zeltor.store_guard";
constexpr std::string_view kRefusedTail =
    " is refused: the register's key, attachments and exports are not open to page SQL";

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `name` starts with `prefix`, ignoring ASCII letter case, the way the engine matches names.
bool starts_with_name(const char* name, std::string_view prefix) {
  if (name == nullptr) return false;
  for (const char c : prefix) {
    if (*name == '\0' || ascii_lower(*name) != ascii_lower(c)) return false;
    ++name;
  }
  return true;
}

bool same_name(const char* a, const char* b) {
  const std::string_view whole(b);
  return starts_with_name(a, whole) && a[whole.size()] == '\0';
}

// Pragmas that key or change the cipher. A few cipher pragmas only report, and stay open while
// they are read without a value.
bool keying_pragma(const char* name, const char* value) {
  for (const char* keying : {"key", "rekey", "hexkey", "hexrekey", "textkey", "textrekey", "rekey_cipher",
                             "rekey_kdf_iter", "kdf_iter", "fast_kdf_iter"}) {
    if (same_name(name, keying)) return true;
  }
  if (same_name(name, "page_size")) return value != nullptr;  // sets the cipher's page size too
  if (!starts_with_name(name, "cipher")) return false;
  if (value != nullptr) return true;
  for (const char* report : {"cipher_version", "cipher_provider", "cipher_provider_version", "cipher_fips_status"}) {
    if (same_name(name, report)) return false;
  }
  return true;
}

int authorize(void* data, int action, const char* arg1, const char* arg2, const char*, const char*) {
  auto* guard = static_cast<StoreGuard*>(data);
  std::string what;
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    case SQLITE_TRANSACTION:  // BEGIN and COMMIT keep the schema; ROLLBACK may undo a change of it
    case SQLITE_SAVEPOINT:    // likewise SAVEPOINT and RELEASE against ROLLBACK TO
      if (!same_name(arg1, "BEGIN") && !same_name(arg1, "COMMIT") && !same_name(arg1, "RELEASE")) {
        guard->plain_access = false;
      }
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      if (same_name(arg2, "sqlcipher_export")) what = "sqlcipher_export";
      break;
    case SQLITE_PRAGMA:
      guard->plain_access = false;
      if (keying_pragma(arg1, arg2)) what = std::string("PRAGMA ") + arg1;
      break;
    case SQLITE_ATTACH: what = "ATTACH"; break;
    case SQLITE_DETACH: what = "DETACH"; break;
    default: guard->plain_access = false; return SQLITE_OK;
  }
  if (what.empty()) return SQLITE_OK;
  if (guard->refusal.empty()) guard->refusal = what.append(kRefusedTail);
  return SQLITE_DENY;
}

// Called every few thousand engine steps: stops a statement past its deadline.
int check_deadline(void* data) {
  auto* guard = static_cast<StoreGuard*>(data);
  if (std::chrono::steady_clock::now() < guard->deadline) return 0;
  guard->timed_out = true;
  return 1;
}

constexpr int kStepsPerCheck = 4000;
constexpr std::chrono::milliseconds kBusyPoll{2};

// Waits in short steps, so the lock is caught soon after the other writer lets go. Time spent
// waiting does not count against the statement's own time limit.
int wait_for_other_writer(void* data, int attempt) {
  auto* guard = static_cast<StoreGuard*>(data);
  const auto now = std::chrono::steady_clock::now();
  if (attempt == 0) guard->busy_since = now;
  if (now - guard->busy_since >= kBusyWaitLimit) return 0;
  std::this_thread::sleep_for(kBusyPoll);
  guard->deadline += std::chrono::steady_clock::now() - now;
  return 1;
}

}  // namespace

void install_store_guard(sqlite3* db) {
  auto* guard = new StoreGuard;
  sqlite3_set_clientdata(db, kGuardName, guard, [](void* p) { delete static_cast<StoreGuard*>(p); });
  sqlite3_set_authorizer(db, authorize, guard);
  sqlite3_progress_handler(db, kStepsPerCheck, check_deadline, guard);
  sqlite3_busy_handler(db, wait_for_other_writer, guard);
}

void begin_guarded_statement(sqlite3* db) {
  StoreGuard* guard = store_guard(db);
  if (guard == nullptr) return;
  *guard = StoreGuard{};
  guard->deadline = std::chrono::steady_clock::now() + kStatementLimit;
}

StoreGuard* store_guard(sqlite3* db) { return static_cast<StoreGuard*>(sqlite3_get_clientdata(db, kGuardName)); }

}  // namespace zeltor
