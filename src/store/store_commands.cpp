#include "store/store_commands.h"

#include "host/not_available.h"

namespace zeltor {

CommandOutcome db_open(const nlohmann::json&, CommandEnv&) { return not_available("db_open"); }
CommandOutcome db_exec(const nlohmann::json&, CommandEnv&) { return not_available("db_exec"); }
CommandOutcome db_run(const nlohmann::json&, CommandEnv&) { return not_available("db_run"); }
CommandOutcome db_all(const nlohmann::json&, CommandEnv&) { return not_available("db_all"); }
CommandOutcome db_first(const nlohmann::json&, CommandEnv&) { return not_available("db_first"); }
CommandOutcome db_begin(const nlohmann::json&, CommandEnv&) { return not_available("db_begin"); }
CommandOutcome db_commit(const nlohmann::json&, CommandEnv&) { return not_available("db_commit"); }
CommandOutcome db_rollback(const nlohmann::json&, CommandEnv&) { return not_available("db_rollback"); }

}  // namespace zeltor
