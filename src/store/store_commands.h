#pragma once

#include "commands/command_types.h"

namespace zeltor {

CommandOutcome db_open(nlohmann::json& args, CommandEnv& env);
CommandOutcome db_exec(nlohmann::json& args, CommandEnv& env);
CommandOutcome db_run(nlohmann::json& args, CommandEnv& env);
CommandOutcome db_all(nlohmann::json& args, CommandEnv& env);
CommandOutcome db_first(nlohmann::json& args, CommandEnv& env);
CommandOutcome db_begin(nlohmann::json& args, CommandEnv& env);
CommandOutcome db_commit(nlohmann::json& args, CommandEnv& env);
CommandOutcome db_rollback(nlohmann::json& args, CommandEnv& env);

}  // namespace zeltor
