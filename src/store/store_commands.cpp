#include "store/store_commands.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "store/sql_values.h"
#include "store/statement_cache.h"
#include "store/statements.h"
#include "store/store_session.h"

namespace zeltor {
namespace {

using nlohmann::json;

const json* params_of(const json& args) {
  const auto it = args.find("params");
  return it == args.end() ? nullptr : &*it;
}

std::string wrong_count_text(std::size_t given, int needed) {
  // Counting stops one past the need: a huge list is not reported by its full length.
  const std::size_t shown = std::min(given, static_cast<std::size_t>(needed) + 1);
  return "Wrong number of parameters passed to query. Got " + std::to_string(shown) + ", needed " +
         std::to_string(needed);
}

enum class Answer { Run, All, First };

// A failed step of a statement taken from the cache: when the engine could not prepare it again
// (another process changed the schema), the answer is what a fresh preparation says, exactly as
// without the cache. Otherwise the step's own message.
std::string failed_step(sqlite3* db, StatementLease& lease, std::string_view sql) {
  std::string message = step_failure(db);
  lease.discard();
  if (lease.from_cache()) {
    PreparedStatement fresh = prepare_single(db, sql);
    if (!fresh.ok()) return std::move(fresh.error);
  }
  return message;
}

// db_run, db_all, db_first: values converted first, then one statement prepared (or taken from the
// cache), bound and stepped.
CommandOutcome one_statement(json& args, CommandEnv& env, std::string_view command, Answer answer) {
  return with_open_store(env, command, [&](sqlite3* db) {
    SqlParams params = convert_params(params_of(args));
    if (!params.ok()) return CommandOutcome::error(std::move(params.error));

    const std::string& sql = args["sql"].get_ref<const std::string&>();
    LeaseOutcome leased = lease_statement(db, sql);
    if (!leased.ok()) return CommandOutcome::error(std::move(leased.error));
    StatementLease& lease = leased.lease;
    sqlite3_stmt* statement = lease.get();

    const int needed = sqlite3_bind_parameter_count(statement);
    if (params.values.size() != static_cast<std::size_t>(needed)) {
      return CommandOutcome::error(wrong_count_text(params.values.size(), needed));
    }
    if (bind_params(statement, params.values) != SQLITE_OK) {
      lease.discard();
      return CommandOutcome::error(engine_message(db));
    }

    if (answer == Answer::Run) {
      int rc;
      while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE) return CommandOutcome::error(failed_step(db, lease, sql));
      nlohmann::ordered_json result;
      result["changes"] = static_cast<std::uint64_t>(sqlite3_changes64(db));
      result["lastId"] = static_cast<std::int64_t>(sqlite3_last_insert_rowid(db));
      return CommandOutcome::value(result);
    }

    int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) return answer == Answer::First ? CommandOutcome::null_value() : CommandOutcome{true, "[]"};
    if (rc != SQLITE_ROW) return CommandOutcome::error(failed_step(db, lease, sql));
    // Names read once the statement has run: a statement prepared again for a changed schema
    // answers its new columns.
    const RowWriter writer(statement);
    std::string out;
    if (answer == Answer::First) {
      writer.append_row(out);
      return CommandOutcome{true, std::move(out)};
    }
    out.push_back('[');
    writer.append_row(out);
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      out.push_back(',');
      writer.append_row(out);
    }
    if (rc != SQLITE_DONE) return CommandOutcome::error(failed_step(db, lease, sql));
    out.push_back(']');
    return CommandOutcome{true, std::move(out)};
  });
}

CommandOutcome batch_command(CommandEnv& env, std::string_view command, std::string_view sql, bool may_change_schema) {
  return with_open_store(env, command, [&](sqlite3* db) {
    // A batch may change the schema (migrations run as batches); cached statements would not see it.
    if (may_change_schema) clear_statement_cache(db);
    std::string failure = run_batch(db, sql);
    return failure.empty() ? CommandOutcome::null_value() : CommandOutcome::error(std::move(failure));
  });
}

}  // namespace

CommandOutcome db_exec(json& args, CommandEnv& env) {
  return batch_command(env, "db_exec", args["sql"].get_ref<const std::string&>(), true);
}
CommandOutcome db_run(json& args, CommandEnv& env) { return one_statement(args, env, "db_run", Answer::Run); }
CommandOutcome db_all(json& args, CommandEnv& env) { return one_statement(args, env, "db_all", Answer::All); }
CommandOutcome db_first(json& args, CommandEnv& env) { return one_statement(args, env, "db_first", Answer::First); }

// BEGIN IMMEDIATE takes the write lock at once, so a transaction never fails half-way on an
// upgrade from a read lock that another process blocks.
CommandOutcome db_begin(json&, CommandEnv& env) { return batch_command(env, "db_begin", "BEGIN IMMEDIATE", false); }
CommandOutcome db_commit(json&, CommandEnv& env) { return batch_command(env, "db_commit", "COMMIT", false); }
CommandOutcome db_rollback(json&, CommandEnv& env) {
  return with_open_store(env, "db_rollback", [](sqlite3* db) {
    // The engine may already have rolled back on its own; nothing to end then.
    if (sqlite3_get_autocommit(db)) return CommandOutcome::null_value();
    clear_statement_cache(db);  // the rollback may undo a change of the schema
    std::string failure = run_batch(db, "ROLLBACK");
    return failure.empty() ? CommandOutcome::null_value() : CommandOutcome::error(std::move(failure));
  });
}

}  // namespace zeltor
