#include "host/command_table.h"

#include <array>

#include "files_and_dpapi/file_commands.h"
#include "local_sync_server/relay_commands.h"
#include "store/store_commands.h"

namespace zeltor {
namespace {

constexpr ArgSpec kNoArgs[] = {{"", ArgType::Text, true}};
constexpr std::span<const ArgSpec> none{kNoArgs, 0};

constexpr ArgSpec kSql[] = {{"sql", ArgType::Text}};
constexpr ArgSpec kSqlParams[] = {{"sql", ArgType::Text}, {"params", ArgType::Array, true}};
constexpr ArgSpec kSealKey[] = {{"name", ArgType::Text}, {"secretHex", ArgType::Text}};
constexpr ArgSpec kOpenKey[] = {{"name", ArgType::Text}};
constexpr ArgSpec kStoreBlob[] = {{"sha256Hex", ArgType::Text}, {"dataB64", ArgType::Text}};
constexpr ArgSpec kReadBlob[] = {{"sha256Hex", ArgType::Text}};
constexpr ArgSpec kImportFile[] = {{"srcPath", ArgType::Text}};
constexpr ArgSpec kExportFile[] = {{"destPath", ArgType::Text}, {"dataB64", ArgType::Text}};
constexpr ArgSpec kServerStart[] = {{"bindLoopbackOnly", ArgType::Boolean, true},
                                    {"preferredPort", ArgType::Port, true}};
constexpr ArgSpec kPoll[] = {{"waitMs", ArgType::NonNegativeInteger, true}};
// A request id is never negative; a status is refused past 16 bits here, and outside 100-599 by
// the body.
constexpr ArgSpec kRespond[] = {
    {"requestId", ArgType::NonNegativeInteger}, {"status", ArgType::Port}, {"bodyB64", ArgType::Text}};
constexpr ArgSpec kHttpRequest[] = {{"url", ArgType::Text},
                                    {"method", ArgType::Text},
                                    {"headers", ArgType::TextPairs},
                                    {"bodyB64", ArgType::Text, true},
                                    {"timeoutMs", ArgType::NonNegativeInteger, true}};

const std::array<CommandSpec, 21> kCommands = {{
    {"db_open", none, true, db_open},
    {"db_exec", kSql, true, db_exec},
    {"db_run", kSqlParams, true, db_run},
    {"db_all", kSqlParams, true, db_all},
    {"db_first", kSqlParams, true, db_first},
    {"db_begin", none, true, db_begin},
    {"db_commit", none, true, db_commit},
    {"db_rollback", none, true, db_rollback},
    {"dpapi_seal_key", kSealKey, false, dpapi_seal_key},
    {"dpapi_open_key", kOpenKey, false, dpapi_open_key},
    {"fs_store_blob", kStoreBlob, false, fs_store_blob, fs_store_blob_bytes, "dataB64"},
    {"fs_read_blob", kReadBlob, false, fs_read_blob, fs_read_blob_bytes},
    {"fs_import_file", kImportFile, false, fs_import_file, fs_import_file_bytes},
    {"fs_export_file", kExportFile, false, fs_export_file, fs_export_file_bytes, "dataB64"},
    {"sync_server_start", kServerStart, false, sync_server_start},
    {"sync_server_stop", none, false, sync_server_stop},
    {"sync_server_status", none, false, sync_server_status},
    {"sync_server_poll_requests", kPoll, false, sync_server_poll_requests, sync_server_poll_requests_bytes},
    {"sync_server_respond", kRespond, false, sync_server_respond, sync_server_respond_bytes, "bodyB64"},
    {"sync_http_request", kHttpRequest, false, sync_http_request},
    {"net_local_ipv4_addresses", none, false, net_local_ipv4_addresses},
}};

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

const CommandSpec* find_command(std::span<const CommandSpec> table, std::string_view name) {
  for (const CommandSpec& spec : table) {
    if (spec.name.size() == name.size() && spec.name == name) return &spec;
  }
  return nullptr;
}

}  // namespace zeltor
