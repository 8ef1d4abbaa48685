#include <cstring>
#include <optional>
#include <string>

#include "files_and_dpapi/key_sealer.h"
#include "platform/file_io.h"
#include "platform/os_error.h"
#include "platform/private_folders.h"
#include "platform/random_source.h"
#include "store/leftover_temporaries.h"
#include "store/secret_text.h"
#include "store/sql_values.h"
#include "store/statements.h"
#include "store/store_commands.h"
#include "store/store_guard.h"
#include "store/store_state.h"

namespace zeltor {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

constexpr std::string_view kDatabaseFileName = "zeltor.db";
constexpr std::string_view kConversionFileName = "zeltor.db.sqlcipher-tmp";
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kKeyHexLength = 2 * kKeyBytes;
constexpr char kPlainHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
constexpr std::uint64_t kMinimumEncryptedLength = 4096;

// No URI file names: a data folder spelled "file:...?nolock=1" must stay a plain path.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
constexpr int kBusyTimeoutMs = 5000;

std::string shown(const fs::path& p) { return valid_utf8(p.native()); }

bool metadata_readable(const fs::path& p) { return platform::file_status(p).ok(); }

// A file is plain when its first 16 bytes are the unencrypted SQLite header.
bool is_plain(const fs::path& p) {
  std::uint8_t header[sizeof kPlainHeader];
  if (!platform::read_file_start(p, header)) return false;
  return std::memcmp(header, kPlainHeader, sizeof header) == 0;
}

bool is_key_hex(std::string_view text) {
  if (text.size() != kKeyHexLength) return false;
  for (const char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

struct KeyOutcome {
  SecretText key;
  std::string error;
};

// The sealed key, or a new one sealed before any database is created or converted. Only a key
// file that does not exist counts as absent: any other read failure must not lead to a new key
// sealed over the one that opens the register.
KeyOutcome obtain_database_key(const fs::path& folder) {
  KeyOutcome out;
  OpenKeyHexResult opened = open_key_hex(folder, kDatabaseKeyName);
  SecretText read = SecretText::adopt(std::move(opened.secret_hex));
  if (opened.status == OpenKeyStatus::Opened) {
    if (!is_key_hex(read.view())) {
      out.error = "sealed database key is not 32 bytes of hex";
      return out;
    }
    out.key = std::move(read);
    return out;
  }
  if (opened.status != OpenKeyStatus::NotFound) {
    out.error = std::move(opened.error);
    return out;
  }

  SecretBytes random(kKeyBytes);
  if (std::string failure = fill_random(random.span()); !failure.empty()) {
    out.error = "BCryptGenRandom failed (" + failure + ")";
    return out;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  SecretText key(kKeyHexLength);
  for (const std::uint8_t byte : random.span()) {
    key.push_back(kHex[byte >> 4]);
    key.push_back(kHex[byte & 15]);
  }
  random.wipe();
  SealKeyResult sealed = seal_key_hex(folder, kDatabaseKeyName, key.view());
  if (!sealed.ok()) {
    out.error = std::move(sealed.error);
    return out;
  }
  out.key = std::move(key);
  return out;
}

struct Opened {
  Connection db;
  std::string error;
};

Opened open_database(const fs::path& p) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(p.c_str(), &raw, kOpenFlags, nullptr);
  Opened out{Connection(raw), {}};
  if (rc != SQLITE_OK) {
    out.error = raw != nullptr ? engine_message(raw) : std::string(sqlite3_errstr(rc));
    out.db.reset();
    return out;
  }
  // Set before the first read, so a second copy of the app writing at this moment is waited for.
  sqlite3_busy_timeout(out.db.get(), kBusyTimeoutMs);
  return out;
}

// One statement, its first row's first column.
struct FirstColumn {
  bool ok = false;
  bool has_row = false;
  std::string text;
  std::int64_t integer = 0;
};
FirstColumn first_column(sqlite3* db, std::string_view sql) {
  FirstColumn out;
  PreparedStatement prepared = prepare_single(db, sql);
  if (!prepared.ok()) return out;
  const int rc = sqlite3_step(prepared.statement.get());
  if (rc == SQLITE_DONE) {
    out.ok = true;
    return out;
  }
  if (rc != SQLITE_ROW) return out;
  out.ok = out.has_row = true;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(prepared.statement.get(), 0));
  if (text != nullptr) out.text = valid_utf8(text);
  out.integer = sqlite3_column_int64(prepared.statement.get(), 0);
  return out;
}

std::string trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n\f\v");
  if (start == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t\r\n\f\v");
  return std::string(text.substr(start, end - start + 1));
}

std::string quoted_literal(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  out.push_back('\'');
  return out;
}

using StepHook = std::function<void(std::string_view step)>;

// Encrypts a plain database in place: an encrypted copy beside it, then a rename over it. The
// plain file is held under an exclusive lock from before the copy until after the rename, so a
// second copy of the app cannot commit a write that the copy would miss; and before the rename
// its log is folded back into it and removed, so no plain log or index ever lies beside the
// encrypted file. A kill at any point leaves either the plain database or the encrypted one
// under the name.
std::string convert_plain_database(const fs::path& database, const fs::path& folder, const SecretText& key,
                                   const StepHook& step) {
  const auto reached = [&](std::string_view name) {
    if (step) step(name);
  };
  const fs::path copy = folder / kConversionFileName;
  platform::remove_file(copy);

  Opened plain = open_database(database);
  if (!plain.db) return "cannot open plain db for migration: " + plain.error;

  // The exclusive lock is taken by BEGIN EXCLUSIVE (which lets go between tries, so a writer that
  // holds the file can finish) and then kept past COMMIT by the exclusive locking mode, until the
  // connection closes after the rename.
  const std::string target = quoted_literal(copy.native());
  constexpr std::string_view kAttach = "ATTACH DATABASE ";
  constexpr std::string_view kAsKey = " AS encrypted KEY \"x'";
  constexpr std::string_view kAttachEnd = "'\";";
  SecretText attach(kAttach.size() + target.size() + kAsKey.size() + key.size() + kAttachEnd.size());
  attach.append(kAttach).append(target).append(kAsKey).append(key.view()).append(kAttachEnd);
  if (!run_batch(plain.db.get(), attach.view()).empty())
    return "sqlcipher_export failed while migrating plain database";
  attach.wipe();
  if (std::string failure = run_batch(plain.db.get(), "BEGIN EXCLUSIVE; PRAGMA main.locking_mode = EXCLUSIVE;");
      !failure.empty()) {
    return "cannot open plain db for migration: " + failure;
  }
  if (!run_batch(plain.db.get(), "SELECT sqlcipher_export('encrypted'); COMMIT; DETACH DATABASE encrypted;").empty()) {
    return "sqlcipher_export failed while migrating plain database";
  }
  reached("copied");

  // The log is folded into the plain file and emptied. Leaving WAL mode then removes the log and
  // its index, and the journal lives in memory, so no file of the plain database is left but
  // itself; the empty exclusive transaction keeps the file locked in the new mode. When another
  // program still has the plain file open it cannot leave WAL mode, and the emptied log stays.
  const FirstColumn folded = first_column(plain.db.get(), "PRAGMA main.wal_checkpoint(TRUNCATE)");
  const platform::FileStatus log = platform::file_status(database.native() + "-wal");
  if (!folded.ok || folded.integer != 0 || (log.ok() && log.size != 0)) {
    return "cannot replace migrated database: the plain database's log cannot be folded in: " +
           engine_message(plain.db.get());
  }
  sqlite3_busy_timeout(plain.db.get(), 0);
  const FirstColumn mode = first_column(plain.db.get(), "PRAGMA main.journal_mode = MEMORY");
  sqlite3_busy_timeout(plain.db.get(), kBusyTimeoutMs);
  if (mode.ok && mode.text == "memory") {
    if (std::string failure = run_batch(plain.db.get(), "BEGIN EXCLUSIVE; COMMIT;"); !failure.empty()) {
      return "cannot replace migrated database: " + failure;
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) platform::remove_file(database.native() + suffix);
  }
  reached("plain log folded");

  if (const int error = platform::replace_file(copy, database)) {
    return "cannot replace migrated database: " + os_error_text(error);
  }
  platform::sync_folder(folder);
  reached("renamed");
  plain.db.reset();
  reached("closed");
  return {};
}

// Keys a freshly opened connection and checks that it reads the database.
std::string key_and_configure(sqlite3* db, const fs::path& database, const SecretText& key) {
  constexpr std::string_view kKeyStart = "PRAGMA key = 'x''";
  constexpr std::string_view kKeyEnd = "''';";
  SecretText statement(kKeyStart.size() + key.size() + kKeyEnd.size());
  statement.append(kKeyStart).append(key.view()).append(kKeyEnd);
  if (!run_batch(db, statement.view()).empty()) return "failed to apply SQLCipher database key";
  statement.wipe();

  const FirstColumn version = first_column(db, "PRAGMA cipher_version");
  if (!version.ok || !version.has_row) return "this build has no SQLCipher cipher_version";
  if (trimmed(version.text).empty()) return "this build has no SQLCipher: database would not be encrypted";

  // The first read is where a wrong key or a foreign file shows.
  const FirstColumn count = first_column(db, "SELECT count(*) FROM sqlite_master");
  if (!count.ok) return "SQLCipher key rejected or database unreadable: " + engine_message(db);

  if (const platform::FileStatus st = platform::file_status(database); !st.ok() || st.size == 0) {
    // Writing user_version back makes the engine write the first, encrypted, page now.
    const FirstColumn user_version = first_column(db, "PRAGMA user_version");
    if (!user_version.ok) return engine_message(db);
    if (std::string failure = run_batch(db, "PRAGMA user_version = " + std::to_string(user_version.integer));
        !failure.empty()) {
      return failure;
    }
  }

  if (!first_column(db, "PRAGMA journal_mode = WAL").ok) return engine_message(db);
  if (std::string failure = run_batch(db, "PRAGMA foreign_keys = ON; PRAGMA busy_timeout = 5000;"); !failure.empty()) {
    return failure;
  }
  // A page cache sized for the register (the engine's default is 2 MiB): it fills only as pages
  // are read, so a small register costs no more.
  if (std::string failure = run_batch(db, "PRAGMA cache_size = -262144;"); !failure.empty()) return failure;
  install_store_guard(db);
  return {};
}

struct InfoOutcome {
  ordered_json info;
  std::string error;
};

InfoOutcome open_info(sqlite3* db, const fs::path& folder) {
  InfoOutcome out;
  const fs::path database = folder / kDatabaseFileName;
  const FirstColumn version = first_column(db, "SELECT sqlite_version()");
  if (!version.ok) return {{}, engine_message(db)};
  const FirstColumn journal = first_column(db, "PRAGMA journal_mode");
  if (!journal.ok) return {{}, engine_message(db)};
  const FirstColumn foreign_keys = first_column(db, "PRAGMA foreign_keys");
  if (!foreign_keys.ok) return {{}, engine_message(db)};
  const FirstColumn fts5 = first_column(db, "SELECT sqlite_compileoption_used('ENABLE_FTS5')");
  if (!fts5.ok) return {{}, engine_message(db)};
  const FirstColumn cipher = first_column(db, "PRAGMA cipher_version");

  const platform::FileStatus st = platform::file_status(database, platform::Links::DoNotFollow);
  const bool encrypted =
      !trimmed(cipher.text).empty() && st.regular() && st.size >= kMinimumEncryptedLength && !is_plain(database);

  out.info["path"] = shown(database);
  out.info["sqliteVersion"] = version.text;
  out.info["journalMode"] = journal.text;
  out.info["foreignKeys"] = foreign_keys.has_row && foreign_keys.integer == 1;
  out.info["fts5"] = fts5.has_row && fts5.integer == 1;
  out.info["encrypted"] = encrypted;
  return out;
}

// Creates, keys, converts and configures the database; the connection on success.
Opened open_store(const fs::path& folder, const StepHook& conversion_step) {
  if (int error = make_private_folders(folder)) {
    return {nullptr, "cannot create " + shown(folder) + ": " + os_error_text(error)};
  }
  // Two copies of the app starting on a new data folder at once would each make and seal a key,
  // and the database could end up encrypted under the key that lost the race for the key file: a
  // register nobody can open again. Opening therefore holds an advisory lock on the data folder
  // itself (no extra file), so the second copy finds the key and database the first one made.
  const platform::FolderLock folder_lock = platform::lock_folder(folder);
  const fs::path database = folder / kDatabaseFileName;
  remove_leftover_temporaries(folder);

  KeyOutcome key = obtain_database_key(folder);
  if (!key.error.empty()) return {nullptr, std::move(key.error)};

  if (metadata_readable(database) && is_plain(database)) {
    if (std::string failure = convert_plain_database(database, folder, key.key, conversion_step); !failure.empty()) {
      return {nullptr, std::move(failure)};
    }
  }

  Opened opened = open_database(database);
  if (!opened.db) return opened;
  if (std::string failure = key_and_configure(opened.db.get(), database, key.key); !failure.empty()) {
    return {nullptr, std::move(failure)};
  }
  return opened;
}

}  // namespace

CommandOutcome db_open(nlohmann::json&, CommandEnv& env) {
  if (env.store == nullptr) return CommandOutcome::error(std::string(kStoreNotOpen));
  StoreSession session(*env.store);
  if (session.poisoned()) return CommandOutcome::error(std::string(kStoreLockPoisoned));
  session.fault_point("db_open");
  StoreState& state = session.state();

  if (!state.connection) {
    Opened opened = open_store(state.folder, state.conversion_step_for_tests);
    if (!opened.db) return CommandOutcome::error(std::move(opened.error));
    state.connection = std::move(opened.db);
  }
  InfoOutcome info = open_info(state.connection.get(), state.folder);
  if (!info.error.empty()) return CommandOutcome::error(std::move(info.error));
  return CommandOutcome::value(info.info);
}

}  // namespace zeltor

namespace zeltor {

void close_store(StoreState& state) {
  StoreSession session(state);
  Connection& connection = session.state().connection;
  if (!connection) return;
  // Closing the last connection checkpoints and removes the log too; the explicit checkpoint also
  // empties it when another process still has the store open.
  run_batch(connection.get(), "PRAGMA wal_checkpoint(TRUNCATE)");
  connection.reset();
}

}  // namespace zeltor
