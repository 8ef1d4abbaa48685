#pragma once

#include "host/command_types.h"

namespace zeltor {

CommandOutcome sync_server_start(const nlohmann::json& args, CommandEnv& env);
CommandOutcome sync_server_stop(const nlohmann::json& args, CommandEnv& env);
CommandOutcome sync_server_status(const nlohmann::json& args, CommandEnv& env);
CommandOutcome sync_server_poll_requests(const nlohmann::json& args, CommandEnv& env);
CommandOutcome sync_server_respond(const nlohmann::json& args, CommandEnv& env);
CommandOutcome sync_http_request(const nlohmann::json& args, CommandEnv& env);
CommandOutcome net_local_ipv4_addresses(const nlohmann::json& args, CommandEnv& env);

}  // namespace zeltor
