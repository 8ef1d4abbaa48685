#pragma once

#include <memory>

#include "commands/command_types.h"
#include "local_sync_server/relay_state.h"

namespace zeltor {

CommandOutcome sync_server_start(nlohmann::json& args, CommandEnv& env);
CommandOutcome sync_server_stop(nlohmann::json& args, CommandEnv& env);
CommandOutcome sync_server_status(nlohmann::json& args, CommandEnv& env);
CommandOutcome sync_server_poll_requests(nlohmann::json& args, CommandEnv& env);
CommandOutcome sync_server_respond(nlohmann::json& args, CommandEnv& env);
// The bytes forms: the poll answers its requests' bodies as they are, after one line of JSON
// (the requests with `bodyBytes` in place of `bodyB64`); the answer's body comes as the bytes.
CommandOutcome sync_server_poll_requests_bytes(nlohmann::json& args, std::string& bytes, CommandEnv& env);
CommandOutcome sync_server_respond_bytes(nlohmann::json& args, std::string& bytes, CommandEnv& env);
CommandOutcome sync_http_request(nlohmann::json& args, CommandEnv& env);
CommandOutcome net_local_ipv4_addresses(nlohmann::json& args, CommandEnv& env);

// The relay commands over a given RelayState; the command bodies pass the registered one.
CommandOutcome start_relay(const std::shared_ptr<RelayState>& state, const nlohmann::json& args);
CommandOutcome stop_relay(RelayState& state);
CommandOutcome relay_status(RelayState& state);
CommandOutcome poll_relay_requests(RelayState& state, const nlohmann::json& args);
CommandOutcome respond_to_relayed(RelayState& state, const nlohmann::json& args);
CommandOutcome poll_relay_requests_bytes(RelayState& state, const nlohmann::json& args);
CommandOutcome respond_to_relayed_bytes(RelayState& state, const nlohmann::json& args, const std::string& body);

}  // namespace zeltor
