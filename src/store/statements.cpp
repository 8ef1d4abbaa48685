#include "store/statements.h"

#include <climits>

#include "store/store_guard.h"

namespace zeltor {
namespace {

constexpr std::string_view kSqlTooLong = "SQL text is too long";

struct PrepareStep {
  int rc = SQLITE_OK;
  Statement statement;
  std::size_t consumed = 0;  // bytes of the text the engine took
};

PrepareStep prepare_next(sqlite3* db, std::string_view text) {
  PrepareStep step;
  begin_guarded_statement(db);
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  step.rc = sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.size()), &raw, &tail);
  step.statement.reset(raw);
  step.consumed = tail == nullptr ? text.size() : static_cast<std::size_t>(tail - text.data());
  return step;
}

std::string_view skip_space(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n\f\v");
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

}  // namespace

std::string prepare_failure(sqlite3* db, std::string_view text) {
  if (StoreGuard* guard = store_guard(db); guard != nullptr && !guard->refusal.empty()) return guard->refusal;
  std::string message = engine_message(db);
  const int offset = sqlite3_error_offset(db);
  if (offset >= 0) {
    message.append(" in ").append(text).append(" at offset ").append(std::to_string(offset));
  }
  return message;
}

std::string step_failure(sqlite3* db) {
  // A statement that attaches while it runs (VACUUM INTO) is refused by the guard at that point.
  if (StoreGuard* guard = store_guard(db)) {
    if (!guard->refusal.empty()) return guard->refusal;
    if (guard->timed_out) return std::string(kStatementTooLong);
  }
  return engine_message(db);
}

PreparedStatement prepare_single(sqlite3* db, std::string_view sql) {
  PreparedStatement result;
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) {
    result.error = kSqlTooLong;
    return result;
  }
  PrepareStep first = prepare_next(db, sql);
  if (first.rc != SQLITE_OK) {
    result.error = prepare_failure(db, sql);
    return result;
  }
  if (!first.statement) {
    result.error = kSqlEmpty;
    return result;
  }
  if (const StoreGuard* guard = store_guard(db)) result.plain_access = guard->plain_access;
  // The rest may hold only what prepares to no statement at all.
  std::string_view rest = sql.substr(first.consumed);
  while (!(rest = skip_space(rest)).empty()) {
    PrepareStep next = prepare_next(db, rest);
    if (next.rc != SQLITE_OK) {
      result.error = prepare_failure(db, rest);
      return result;
    }
    if (next.statement) {
      result.error = kMultipleStatements;
      return result;
    }
    if (next.consumed == 0) break;
    rest = rest.substr(next.consumed);
  }
  result.statement = std::move(first.statement);
  return result;
}

std::string run_batch(sqlite3* db, std::string_view sql) {
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) return std::string(kSqlTooLong);
  std::string_view rest = sql;
  while (!(rest = skip_space(rest)).empty()) {
    PrepareStep step = prepare_next(db, rest);
    if (step.rc != SQLITE_OK) return prepare_failure(db, rest);
    if (step.statement) {
      const int rc = sqlite3_step(step.statement.get());
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) return step_failure(db);
    }
    if (step.consumed == 0) break;
    rest = rest.substr(step.consumed);
  }
  return {};
}

}  // namespace zeltor
