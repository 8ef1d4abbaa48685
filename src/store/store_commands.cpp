#include "store/store_commands.h"

#include "host/not_available.h"

namespace zeltor {

CommandOutcome db_open(nlohmann::json&, CommandEnv&) { return not_available("db_open"); }
CommandOutcome db_exec(nlohmann::json&, CommandEnv&) { return not_available("db_exec"); }
CommandOutcome db_run(nlohmann::json&, CommandEnv&) { return not_available("db_run"); }
CommandOutcome db_all(nlohmann::json&, CommandEnv&) { return not_available("db_all"); }
CommandOutcome db_first(nlohmann::json&, CommandEnv&) { return not_available("db_first"); }
CommandOutcome db_begin(nlohmann::json&, CommandEnv&) { return not_available("db_begin"); }
CommandOutcome db_commit(nlohmann::json&, CommandEnv&) { return not_available("db_commit"); }
CommandOutcome db_rollback(nlohmann::json&, CommandEnv&) { return not_available("db_rollback"); }

}  // namespace zeltor
