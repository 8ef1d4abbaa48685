#pragma once

#include "host/command_types.h"

namespace zeltor {

CommandOutcome sync_server_start(nlohmann::json& args, CommandEnv& env);
CommandOutcome sync_server_stop(nlohmann::json& args, CommandEnv& env);
CommandOutcome sync_server_status(nlohmann::json& args, CommandEnv& env);
CommandOutcome sync_server_poll_requests(nlohmann::json& args, CommandEnv& env);
CommandOutcome sync_server_respond(nlohmann::json& args, CommandEnv& env);
CommandOutcome sync_http_request(nlohmann::json& args, CommandEnv& env);
CommandOutcome net_local_ipv4_addresses(nlohmann::json& args, CommandEnv& env);

}  // namespace zeltor
