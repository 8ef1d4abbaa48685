#pragma once

#include "host/command_types.h"

namespace zeltor {

CommandOutcome db_open(const nlohmann::json& args, CommandEnv& env);
CommandOutcome db_exec(const nlohmann::json& args, CommandEnv& env);
CommandOutcome db_run(const nlohmann::json& args, CommandEnv& env);
CommandOutcome db_all(const nlohmann::json& args, CommandEnv& env);
CommandOutcome db_first(const nlohmann::json& args, CommandEnv& env);
CommandOutcome db_begin(const nlohmann::json& args, CommandEnv& env);
CommandOutcome db_commit(const nlohmann::json& args, CommandEnv& env);
CommandOutcome db_rollback(const nlohmann::json& args, CommandEnv& env);

}  // namespace zeltor
