#pragma once

#include "host/command_types.h"

namespace zeltor {

CommandOutcome dpapi_seal_key(const nlohmann::json& args, CommandEnv& env);
CommandOutcome dpapi_open_key(const nlohmann::json& args, CommandEnv& env);
CommandOutcome fs_store_blob(const nlohmann::json& args, CommandEnv& env);
CommandOutcome fs_read_blob(const nlohmann::json& args, CommandEnv& env);
CommandOutcome fs_import_file(const nlohmann::json& args, CommandEnv& env);
CommandOutcome fs_export_file(const nlohmann::json& args, CommandEnv& env);

}  // namespace zeltor
