#include "local_sync_server/relay_commands.h"

#include "host/not_available.h"

namespace zeltor {

CommandOutcome sync_server_start(const nlohmann::json&, CommandEnv&) { return not_available("sync_server_start"); }
CommandOutcome sync_server_stop(const nlohmann::json&, CommandEnv&) { return not_available("sync_server_stop"); }
CommandOutcome sync_server_status(const nlohmann::json&, CommandEnv&) { return not_available("sync_server_status"); }
CommandOutcome sync_server_poll_requests(const nlohmann::json&, CommandEnv&) { return not_available("sync_server_poll_requests"); }
CommandOutcome sync_server_respond(const nlohmann::json&, CommandEnv&) { return not_available("sync_server_respond"); }
CommandOutcome sync_http_request(const nlohmann::json&, CommandEnv&) { return not_available("sync_http_request"); }
CommandOutcome net_local_ipv4_addresses(const nlohmann::json&, CommandEnv&) { return not_available("net_local_ipv4_addresses"); }

}  // namespace zeltor
