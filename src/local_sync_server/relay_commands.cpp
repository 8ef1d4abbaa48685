#include "local_sync_server/relay_commands.h"

#include "host/not_available.h"

namespace zeltor {

CommandOutcome sync_server_start(nlohmann::json&, CommandEnv&) { return not_available("sync_server_start"); }
CommandOutcome sync_server_stop(nlohmann::json&, CommandEnv&) { return not_available("sync_server_stop"); }
CommandOutcome sync_server_status(nlohmann::json&, CommandEnv&) { return not_available("sync_server_status"); }
CommandOutcome sync_server_poll_requests(nlohmann::json&, CommandEnv&) { return not_available("sync_server_poll_requests"); }
CommandOutcome sync_server_respond(nlohmann::json&, CommandEnv&) { return not_available("sync_server_respond"); }
CommandOutcome sync_http_request(nlohmann::json&, CommandEnv&) { return not_available("sync_http_request"); }
CommandOutcome net_local_ipv4_addresses(nlohmann::json&, CommandEnv&) { return not_available("net_local_ipv4_addresses"); }

}  // namespace zeltor
