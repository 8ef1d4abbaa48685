#include "store/store_commands.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "store/sql_values.h"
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

// db_run, db_all, db_first: values converted first, then one statement prepared, bound and stepped.
CommandOutcome one_statement(json& args, CommandEnv& env, std::string_view command, Answer answer) {
  return with_open_store(env, command, [&](sqlite3* db) {
    SqlParams params = convert_params(params_of(args));
    if (!params.ok()) return CommandOutcome::error(std::move(params.error));

    PreparedStatement prepared = prepare_single(db, args["sql"].get_ref<const std::string&>());
    if (!prepared.ok()) return CommandOutcome::error(std::move(prepared.error));
    sqlite3_stmt* statement = prepared.statement.get();

    const int needed = sqlite3_bind_parameter_count(statement);
    if (params.values.size() != static_cast<std::size_t>(needed)) {
      return CommandOutcome::error(wrong_count_text(params.values.size(), needed));
    }
    if (bind_params(statement, params.values) != SQLITE_OK) return CommandOutcome::error(engine_message(db));

    if (answer == Answer::Run) {
      int rc;
      while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE) return CommandOutcome::error(step_failure(db));
      nlohmann::ordered_json result;
      result["changes"] = static_cast<std::uint64_t>(sqlite3_changes64(db));
      result["lastId"] = static_cast<std::int64_t>(sqlite3_last_insert_rowid(db));
      return CommandOutcome::value(result);
    }

    const RowWriter writer(statement);
    std::string out;
    if (answer == Answer::First) {
      const int rc = sqlite3_step(statement);
      if (rc == SQLITE_DONE) return CommandOutcome::null_value();
      if (rc != SQLITE_ROW) return CommandOutcome::error(step_failure(db));
      writer.append_row(out);
      return CommandOutcome{true, std::move(out)};
    }
    out.push_back('[');
    int rc;
    bool first = true;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      if (!first) out.push_back(',');
      first = false;
      writer.append_row(out);
    }
    if (rc != SQLITE_DONE) return CommandOutcome::error(step_failure(db));
    out.push_back(']');
    return CommandOutcome{true, std::move(out)};
  });
}

CommandOutcome batch_command(CommandEnv& env, std::string_view command, std::string_view sql) {
  return with_open_store(env, command, [&](sqlite3* db) {
    std::string failure = run_batch(db, sql);
    return failure.empty() ? CommandOutcome::null_value() : CommandOutcome::error(std::move(failure));
  });
}

}  // namespace

CommandOutcome db_exec(json& args, CommandEnv& env) {
  return batch_command(env, "db_exec", args["sql"].get_ref<const std::string&>());
}
CommandOutcome db_run(json& args, CommandEnv& env) { return one_statement(args, env, "db_run", Answer::Run); }
CommandOutcome db_all(json& args, CommandEnv& env) { return one_statement(args, env, "db_all", Answer::All); }
CommandOutcome db_first(json& args, CommandEnv& env) { return one_statement(args, env, "db_first", Answer::First); }

// BEGIN IMMEDIATE takes the write lock at once, so a transaction never fails half-way on an
// upgrade from a read lock that another process blocks.
CommandOutcome db_begin(json&, CommandEnv& env) { return batch_command(env, "db_begin", "BEGIN IMMEDIATE"); }
CommandOutcome db_commit(json&, CommandEnv& env) { return batch_command(env, "db_commit", "COMMIT"); }
CommandOutcome db_rollback(json&, CommandEnv& env) {
  return with_open_store(env, "db_rollback", [](sqlite3* db) {
    // The engine may already have rolled back on its own; nothing to end then.
    if (sqlite3_get_autocommit(db)) return CommandOutcome::null_value();
    std::string failure = run_batch(db, "ROLLBACK");
    return failure.empty() ? CommandOutcome::null_value() : CommandOutcome::error(std::move(failure));
  });
}

}  // namespace zeltor
