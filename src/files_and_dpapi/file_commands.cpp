#include "files_and_dpapi/file_commands.h"

#include "host/not_available.h"

namespace zeltor {

CommandOutcome dpapi_seal_key(nlohmann::json&, CommandEnv&) { return not_available("dpapi_seal_key"); }
CommandOutcome dpapi_open_key(nlohmann::json&, CommandEnv&) { return not_available("dpapi_open_key"); }
CommandOutcome fs_store_blob(nlohmann::json&, CommandEnv&) { return not_available("fs_store_blob"); }
CommandOutcome fs_read_blob(nlohmann::json&, CommandEnv&) { return not_available("fs_read_blob"); }
CommandOutcome fs_import_file(nlohmann::json&, CommandEnv&) { return not_available("fs_import_file"); }
CommandOutcome fs_export_file(nlohmann::json&, CommandEnv&) { return not_available("fs_export_file"); }

}  // namespace zeltor
