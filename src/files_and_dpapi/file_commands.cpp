#include "files_and_dpapi/file_commands.h"

#include <openssl/crypto.h>

#include "files_and_dpapi/blob_folder.h"
#include "files_and_dpapi/data_folder.h"
#include "files_and_dpapi/key_sealer.h"
#include "files_and_dpapi/user_files.h"

namespace zeltor {
namespace {

using nlohmann::json;

// Zeros a text argument in place when the body ends, on every path out.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& text) : text_(text) {}
  ~WipeOnExit() {
    if (!text_.empty()) OPENSSL_cleanse(text_.data(), text_.size());
  }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string& text_;
};

// The database key is the host's own: read by the page it would expose the register's key,
// replaced by the page it would lose the register for good. Letter case is ignored because a
// data folder may sit on a file system that ignores it.
bool names_database_key(std::string_view name) {
  if (name.size() != kDatabaseKeyName.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kDatabaseKeyName[i]) return false;
  }
  return true;
}

// Hex and Base64 texts need no escaping: the JSON answer is the text between quotes, made in
// place so a large file is not copied once more.
CommandOutcome plain_text_answer(std::string&& text) {
  text.insert(text.begin(), '"');
  text.push_back('"');
  return CommandOutcome{true, std::move(text)};
}

std::string database_key_refusal() {
  return "key name '" + std::string(kDatabaseKeyName) + "' is reserved for the store's own database key";
}

}  // namespace

CommandOutcome dpapi_seal_key(json& args, CommandEnv&) {
  const std::string& name = args.at("name").get_ref<const std::string&>();
  std::string& secret_hex = args.at("secretHex").get_ref<std::string&>();
  const WipeOnExit wipe(secret_hex);

  DataFolderResult folder = resolve_data_folder();
  if (!folder.ok()) return CommandOutcome::error(std::move(folder.error));
  if (std::string error = key_name_error(name); !error.empty()) return CommandOutcome::error(std::move(error));
  if (names_database_key(name)) return CommandOutcome::error(database_key_refusal());
  SealKeyResult sealed = seal_key_hex(folder.folder, name, secret_hex);
  if (!sealed.ok()) return CommandOutcome::error(std::move(sealed.error));
  return CommandOutcome::value(json(sealed.path.string()));
}

CommandOutcome dpapi_open_key(json& args, CommandEnv&) {
  const std::string& name = args.at("name").get_ref<const std::string&>();
  DataFolderResult folder = resolve_data_folder();
  if (!folder.ok()) return CommandOutcome::error(std::move(folder.error));
  if (std::string error = key_name_error(name); !error.empty()) return CommandOutcome::error(std::move(error));
  if (names_database_key(name)) return CommandOutcome::error(database_key_refusal());
  OpenKeyHexResult opened = open_key_hex(folder.folder, name);
  if (!opened.ok()) return CommandOutcome::error(std::move(opened.error));
  return plain_text_answer(std::move(opened.secret_hex));
}

CommandOutcome fs_store_blob(json& args, CommandEnv&) {
  const std::string& sha256_hex = args.at("sha256Hex").get_ref<const std::string&>();
  const std::string& data_b64 = args.at("dataB64").get_ref<const std::string&>();
  DataFolderResult folder = resolve_data_folder();
  if (!folder.ok()) return CommandOutcome::error(std::move(folder.error));
  StoreBlobResult stored = store_blob(folder.folder, sha256_hex, data_b64);
  if (!stored.ok()) return CommandOutcome::error(std::move(stored.error));
  return CommandOutcome::value(stored.info);
}

CommandOutcome fs_read_blob(json& args, CommandEnv&) {
  const std::string& sha256_hex = args.at("sha256Hex").get_ref<const std::string&>();
  DataFolderResult folder = resolve_data_folder();
  if (!folder.ok()) return CommandOutcome::error(std::move(folder.error));
  ReadBlobResult read = read_blob(folder.folder, sha256_hex);
  if (!read.ok()) return CommandOutcome::error(std::move(read.error));
  return plain_text_answer(std::move(read.data_b64));
}

CommandOutcome fs_store_blob_bytes(json& args, std::string& bytes, CommandEnv&) {
  const std::string& sha256_hex = args.at("sha256Hex").get_ref<const std::string&>();
  DataFolderResult folder = resolve_data_folder();
  if (!folder.ok()) return CommandOutcome::error(std::move(folder.error));
  StoreBlobResult stored =
      store_blob_bytes(folder.folder, sha256_hex, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  if (!stored.ok()) return CommandOutcome::error(std::move(stored.error));
  return CommandOutcome::value(stored.info);
}

CommandOutcome fs_read_blob_bytes(json& args, std::string&, CommandEnv&) {
  const std::string& sha256_hex = args.at("sha256Hex").get_ref<const std::string&>();
  DataFolderResult folder = resolve_data_folder();
  if (!folder.ok()) return CommandOutcome::error(std::move(folder.error));
  ReadBlobBytesResult read = read_blob_bytes(folder.folder, sha256_hex);
  if (!read.ok()) return CommandOutcome::error(std::move(read.error));
  return CommandOutcome{true, std::move(read.bytes), true};
}

CommandOutcome fs_import_file(json& args, CommandEnv&) {
  ImportedFile imported = import_user_file(args.at("srcPath").get_ref<const std::string&>());
  if (!imported.ok()) return CommandOutcome::error(std::move(imported.error));
  return plain_text_answer(std::move(imported.data_b64));
}

CommandOutcome fs_export_file(json& args, CommandEnv&) {
  ExportedFile exported = export_user_file(args.at("destPath").get_ref<const std::string&>(),
                                           args.at("dataB64").get_ref<const std::string&>());
  if (!exported.ok()) return CommandOutcome::error(std::move(exported.error));
  return CommandOutcome::value(exported.info);
}

CommandOutcome fs_import_file_bytes(json& args, std::string&, CommandEnv&) {
  ImportedFile imported = import_user_file_bytes(args.at("srcPath").get_ref<const std::string&>());
  if (!imported.ok()) return CommandOutcome::error(std::move(imported.error));
  return CommandOutcome{true, std::move(imported.data_b64), true};
}

CommandOutcome fs_export_file_bytes(json& args, std::string& bytes, CommandEnv&) {
  ExportedFile exported = export_user_file_bytes(args.at("destPath").get_ref<const std::string&>(),
                                                 {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  if (!exported.ok()) return CommandOutcome::error(std::move(exported.error));
  return CommandOutcome::value(exported.info);
}

}  // namespace zeltor
