#pragma once

#include "commands/command_types.h"

namespace zeltor {

CommandOutcome dpapi_seal_key(nlohmann::json& args, CommandEnv& env);
CommandOutcome dpapi_open_key(nlohmann::json& args, CommandEnv& env);
CommandOutcome fs_store_blob(nlohmann::json& args, CommandEnv& env);
CommandOutcome fs_read_blob(nlohmann::json& args, CommandEnv& env);
CommandOutcome fs_store_blob_bytes(nlohmann::json& args, std::string& bytes, CommandEnv& env);
CommandOutcome fs_read_blob_bytes(nlohmann::json& args, std::string& bytes, CommandEnv& env);
CommandOutcome fs_import_file(nlohmann::json& args, CommandEnv& env);
CommandOutcome fs_import_file_bytes(nlohmann::json& args, std::string& bytes, CommandEnv& env);
CommandOutcome fs_export_file_bytes(nlohmann::json& args, std::string& bytes, CommandEnv& env);
CommandOutcome fs_export_file(nlohmann::json& args, CommandEnv& env);

}  // namespace zeltor
