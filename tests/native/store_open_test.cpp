// Opening the store: creating, keying, converting and refusing, one data folder per case.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "files_and_dpapi/key_sealer.h"
#include "host/command_dispatcher.h"
#include "host/command_table.h"
#include "store/sqlite_handles.h"
#include "store/store_state.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zeltor::CommandOutcome;
using zeltor::testing::ScopedEnv;
using zeltor::testing::TempFolder;

struct UniqueFdForTest {
  explicit UniqueFdForTest(int f) : fd(f) {}
  ~UniqueFdForTest() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

const std::string kPlainHeader("SQLite format 3\0", 16);

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A plain SQLite file written by another program.
void make_plain_database(const fs::path& p, const std::string& sql) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(p.c_str(), &raw), SQLITE_OK);
  zeltor::Connection db(raw);
  char* message = nullptr;
  ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << message;
}

// One process's store over one data folder, the master secret kept inside the test's folder.
class Store {
 public:
  explicit Store(const fs::path& data) : state_(data) {}
  CommandOutcome call(std::string_view name, json args = json::object()) {
    const zeltor::CommandSpec* spec = zeltor::find_command(name);
    if (spec == nullptr) throw std::logic_error("no command");
    std::string text = args.dump();
    zeltor::CommandEnv env{&state_};
    return zeltor::run_command(*spec, text, env);
  }
  zeltor::StoreState& state() { return state_; }

 private:
  zeltor::StoreState state_;
};

class StoreOpen : public ::testing::Test {
 protected:
  TempFolder root;
  ScopedEnv config{"XDG_CONFIG_HOME", (root.path() / "config").c_str()};
  fs::path data = root.path() / "data";
  fs::path database() const { return data / "zeltor.db"; }
  fs::path key_file() const { return data / "keys" / "db_key.dpapi"; }
  void SetUp() override { fs::create_directories(root.path() / "config"); }
};

json value_of(const CommandOutcome& outcome) {
  EXPECT_TRUE(outcome.ok) << outcome.payload;
  return outcome.ok ? json::parse(outcome.payload) : json();
}

TEST_F(StoreOpen, a_fresh_folder_gets_a_sealed_key_and_an_encrypted_database) {
  Store store(data);
  const CommandOutcome opened = store.call("db_open");
  ASSERT_TRUE(opened.ok) << opened.payload;
  EXPECT_EQ(opened.payload,
            R"({"path":")" + database().string() +
                R"(","sqliteVersion":"3.51.3","journalMode":"wal","foreignKeys":true,"fts5":true,"encrypted":true})");
  EXPECT_TRUE(fs::is_regular_file(key_file()));
  EXPECT_GE(fs::file_size(database()), 4096u);
  EXPECT_NE(read_file(database()).substr(0, 16), kPlainHeader);

  struct stat st {};
  ASSERT_EQ(::stat(data.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(database().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StoreOpen, a_second_open_answers_the_info_and_touches_nothing) {
  Store store(data);
  const CommandOutcome first = store.call("db_open");
  ASSERT_TRUE(first.ok);
  ASSERT_TRUE(store.call("db_exec", {{"sql", "CREATE TABLE kept(v); INSERT INTO kept VALUES (1);"}}).ok);
  const std::string key_before = read_file(key_file());
  fs::remove(key_file());  // a second open that looked for the key would now make a new one
  const CommandOutcome second = store.call("db_open");
  EXPECT_EQ(second.payload, first.payload);
  EXPECT_FALSE(fs::exists(key_file()));
  write_file(key_file(), key_before);

  // A new process opens the same store with the sealed key.
  Store later(data);
  EXPECT_EQ(later.call("db_open").payload, first.payload);
  EXPECT_EQ(later.call("db_first", {{"sql", "SELECT v FROM kept"}}).payload, R"({"v":1})");
}

TEST_F(StoreOpen, a_plain_database_is_converted_whole_in_a_folder_named_with_a_quote) {
  data = root.path() / "O'Brien's data";
  fs::create_directories(data);
  make_plain_database(database(),
                      "CREATE TABLE doc(id INTEGER PRIMARY KEY, title TEXT);"
                      "CREATE INDEX doc_title ON doc(title);"
                      "CREATE TABLE log(n);"
                      "CREATE TRIGGER doc_log AFTER INSERT ON doc BEGIN INSERT INTO log VALUES (new.id); END;"
                      "CREATE VIRTUAL TABLE doc_fts USING fts5(title);"
                      "INSERT INTO doc(title) VALUES ('Surat kuasa'), ('Akta');"
                      "INSERT INTO doc_fts VALUES ('surat kuasa'), ('akta notaris');");
  // An interrupted earlier conversion left its copy behind.
  write_file(data / "zeltor.db.sqlcipher-tmp", "half an export");
  ASSERT_EQ(read_file(database()).substr(0, 16), kPlainHeader);

  Store store(data);
  EXPECT_EQ(value_of(store.call("db_open"))["encrypted"], true);
  EXPECT_NE(read_file(database()).substr(0, 16), kPlainHeader);
  EXPECT_FALSE(fs::exists(data / "zeltor.db.sqlcipher-tmp"));
  EXPECT_TRUE(fs::exists(key_file()));

  auto first = [&](const std::string& sql) { return store.call("db_first", {{"sql", sql}}).payload; };
  EXPECT_EQ(first("SELECT count(*) AS n FROM doc"), R"({"n":2})");
  EXPECT_EQ(first("SELECT count(*) AS n FROM sqlite_master WHERE name IN ('doc_title', 'doc_log')"), R"({"n":2})");
  EXPECT_EQ(first("SELECT rowid AS r FROM doc_fts WHERE doc_fts MATCH 'notaris'"), R"({"r":2})");
  ASSERT_TRUE(store.call("db_run", {{"sql", "INSERT INTO doc(title) VALUES ('Baru')"}}).ok);
  EXPECT_EQ(first("SELECT count(*) AS n FROM log"), R"({"n":3})");
}

// Two copies of the app starting on one new folder: each would make its own key, and the database
// could end up under the key that lost the race for the key file.
TEST_F(StoreOpen, two_stores_opening_one_new_folder_at_once_share_one_key) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(data);
    Store a(data), b(data);
    CommandOutcome opened_a, opened_b;
    std::thread other([&] { opened_b = b.call("db_open"); });
    opened_a = a.call("db_open");
    other.join();
    ASSERT_TRUE(opened_a.ok) << opened_a.payload;
    ASSERT_TRUE(opened_b.ok) << opened_b.payload;
    EXPECT_TRUE(Store(data).call("db_open").ok);
  }
}

// Another program is writing to the plain file when the conversion starts: its write must end up
// in the encrypted copy, not in the file the copy replaces.
TEST_F(StoreOpen, a_conversion_waits_for_a_writer_of_the_plain_file) {
  for (const char* journal : {"DELETE", "WAL"}) {
    SCOPED_TRACE(journal);
    fs::remove_all(data);
    fs::create_directories(data);
    make_plain_database(database(), std::string("PRAGMA journal_mode = ") + journal +
                                        "; CREATE TABLE t(v); INSERT INTO t VALUES ('before');");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(database().c_str(), &raw), SQLITE_OK);
    zeltor::Connection writer(raw);
    sqlite3_busy_timeout(raw, 5000);  // as the app sets it
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE; INSERT INTO t VALUES ('during');", nullptr, nullptr, nullptr),
              SQLITE_OK);

    Store store(data);
    CommandOutcome opened;
    std::thread opening([&] { opened = store.call("db_open"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    opening.join();
    writer.reset();
    ASSERT_TRUE(opened.ok) << opened.payload;
    EXPECT_EQ(store.call("db_all", {{"sql", "SELECT v FROM t ORDER BY rowid"}}).payload,
              R"([{"v":"before"},{"v":"during"}])");
  }
}

// A plain database whose last commits are still in its log, as another program left it.
void make_plain_database_with_log(const fs::path& p) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(p.c_str(), &raw), SQLITE_OK);
  zeltor::Connection db(raw);
  ASSERT_EQ(sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw,
                         "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                         "CREATE TABLE t(v); INSERT INTO t VALUES ('in the file');"
                         "PRAGMA wal_checkpoint(TRUNCATE); INSERT INTO t VALUES ('in the log');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
}

// The process is killed after each step of a conversion; the next start must open at once, and
// once the name holds the encrypted file, no plain log or journal lies beside it.
TEST_F(StoreOpen, a_conversion_killed_at_any_step_leaves_a_store_the_next_start_opens) {
  for (const char* step : {"copied", "plain log folded", "renamed", "closed"}) {
    SCOPED_TRACE(step);
    fs::remove_all(data);
    fs::create_directories(data);
    make_plain_database_with_log(database());
    ASSERT_GT(fs::file_size(data / "zeltor.db-wal"), 0u);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Store store(data);
      store.state().conversion_step_for_tests = [&](std::string_view reached) {
        if (reached == step) ::kill(::getpid(), SIGKILL);
      };
      store.call("db_open");
      ::_exit(3);  // the step was never reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    const bool renamed = std::string_view(step) == "renamed" || std::string_view(step) == "closed";
    EXPECT_EQ(read_file(database()).substr(0, 16) == kPlainHeader, !renamed);
    if (renamed) {
      for (const char* beside : {"zeltor.db-wal", "zeltor.db-shm", "zeltor.db-journal"}) {
        EXPECT_FALSE(fs::exists(data / beside)) << beside;
      }
    }

    Store next(data);
    const CommandOutcome opened = next.call("db_open");
    ASSERT_TRUE(opened.ok) << opened.payload;
    EXPECT_EQ(value_of(opened)["encrypted"], true);
    EXPECT_EQ(next.call("db_all", {{"sql", "SELECT v FROM t ORDER BY rowid"}}).payload,
              R"([{"v":"in the file"},{"v":"in the log"}])");
    EXPECT_NE(read_file(database()).substr(0, 16), kPlainHeader);
    EXPECT_FALSE(fs::exists(data / "zeltor.db.sqlcipher-tmp"));
  }
}

// A process id that no process has any more.
pid_t dead_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(StoreOpen, opening_removes_the_temporaries_of_dead_writers_and_nothing_else) {
  const std::string dead = std::to_string(dead_pid());
  const std::string alive = std::to_string(::getpid());
  const fs::path blobs = data / "blobs" / "ab";
  fs::create_directories(data / "keys");
  fs::create_directories(blobs);
  struct Case {
    fs::path path;
    bool removed;
  };
  const Case cases[] = {
      {data / "keys" / (".db_key.dpapi.tmp." + dead + ".3"), true},
      {blobs / (".ab12.tmp." + dead + ".17"), true},
      {data / "keys" / (".other.dpapi.tmp." + alive + ".1"), false},  // a live writer's
      {blobs / (".ab34.tmp." + dead + ".x"), false},                  // not the writer's pattern
      {blobs / ("ab56.tmp." + dead + ".1"), false},
      {blobs / (".tmp." + dead + ".1"), false},
      {data / (".zeltor.db.tmp." + dead + ".1"), false},  // only keys and blobs hold temporaries
      {data / "blobs" / (".ab78.tmp." + dead + ".1"), true},
  };
  for (const Case& c : cases) write_file(c.path, "partial");
  // One held locked by a writer whose process id this process cannot see.
  const fs::path held = blobs / (".ab90.tmp." + dead + ".2");
  write_file(held, "partial");
  UniqueFdForTest lock(::open(held.c_str(), O_RDONLY));
  ASSERT_EQ(::flock(lock.fd, LOCK_EX), 0);
  // A link in the writer's pattern is not a temporary, and its target stays.
  write_file(root.path() / "elsewhere", "kept");
  fs::create_symlink(root.path() / "elsewhere", data / "keys" / (".link.tmp." + dead + ".1"));

  Store store(data);
  ASSERT_TRUE(store.call("db_open").ok);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(c.path), !c.removed) << c.path;
  EXPECT_TRUE(fs::exists(held));
  EXPECT_TRUE(fs::is_symlink(data / "keys" / (".link.tmp." + dead + ".1")));
  EXPECT_EQ(read_file(root.path() / "elsewhere"), "kept");
}

TEST_F(StoreOpen, a_leftover_conversion_copy_is_never_opened_as_the_database) {
  fs::create_directories(data);
  write_file(data / "zeltor.db.sqlcipher-tmp", "half an export");
  Store store(data);
  EXPECT_EQ(value_of(store.call("db_open"))["encrypted"], true);
  EXPECT_EQ(read_file(data / "zeltor.db.sqlcipher-tmp"), "half an export");
}

TEST_F(StoreOpen, an_empty_file_is_keyed_as_a_new_database) {
  fs::create_directories(data);
  write_file(database(), "");
  Store store(data);
  EXPECT_EQ(value_of(store.call("db_open"))["encrypted"], true);
  EXPECT_GE(fs::file_size(database()), 4096u);
}

TEST_F(StoreOpen, a_short_file_is_not_a_database_and_the_store_stays_closed) {
  fs::create_directories(data);
  write_file(database(), "0123456789");
  Store store(data);
  EXPECT_EQ(store.call("db_open").payload, "SQLCipher key rejected or database unreadable: file is not a database");
  EXPECT_EQ(store.call("db_exec", {{"sql", "SELECT 1"}}).payload, "store not open");
  EXPECT_EQ(read_file(database()), "0123456789");
}

TEST_F(StoreOpen, a_database_under_another_key_is_refused_on_every_try) {
  ASSERT_TRUE(Store(data).call("db_open").ok);
  ASSERT_TRUE(zeltor::seal_key_hex(data, "db_key", std::string(64, '7')).ok());
  Store store(data);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(store.call("db_open").payload, "SQLCipher key rejected or database unreadable: file is not a database");
  }
  EXPECT_EQ(store.call("db_first", {{"sql", "SELECT 1"}}).payload, "store not open");
}

TEST_F(StoreOpen, a_sealed_key_in_upper_case_opens_the_database_it_made) {
  const std::string key = "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF";
  fs::create_directories(data);
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(database().c_str(), &raw), SQLITE_OK);
    zeltor::Connection db(raw);
    const std::string sql =
        "PRAGMA key = \"x'" + key + "'\"; CREATE TABLE t(v); INSERT INTO t VALUES ('made elsewhere');";
    ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ASSERT_TRUE(zeltor::seal_key_hex(data, "db_key", key).ok());
  Store store(data);
  ASSERT_TRUE(store.call("db_open").ok);
  EXPECT_EQ(store.call("db_first", {{"sql", "SELECT v FROM t"}}).payload, R"({"v":"made elsewhere"})");
}

TEST_F(StoreOpen, a_sealed_key_of_another_length_is_refused_and_left_alone) {
  for (const std::size_t hex_length : {62u, 66u}) {
    ASSERT_TRUE(zeltor::seal_key_hex(data, "db_key", std::string(hex_length, 'c')).ok());
    const std::string sealed = read_file(key_file());
    EXPECT_EQ(Store(data).call("db_open").payload, "sealed database key is not 32 bytes of hex");
    EXPECT_EQ(read_file(key_file()), sealed);
    EXPECT_FALSE(fs::exists(database()));
  }
}

// Only a key file that does not exist may be replaced by a new key: sealing over one that merely
// could not be read would lose the register for good.
TEST_F(StoreOpen, a_key_file_that_cannot_be_read_is_never_replaced) {
  struct Case {
    const char* name;
    void (*arrange)(const fs::path& key_file);
  };
  const Case cases[] = {
      {"a link that loops", [](const fs::path& k) { fs::create_symlink(k.filename(), k); }},
      {"a folder", [](const fs::path& k) { fs::create_directory(k); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data);
    fs::create_directories(data / "keys");
    c.arrange(key_file());
    const CommandOutcome opened = Store(data).call("db_open");
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.payload.rfind("cannot read sealed key file " + key_file().string() + ": ", 0), 0u)
        << opened.payload;
    std::error_code ignored;
    EXPECT_FALSE(fs::is_regular_file(key_file(), ignored));
    EXPECT_FALSE(fs::exists(database()));
  }
}

TEST_F(StoreOpen, a_data_folder_that_cannot_be_made_is_named_in_the_failure) {
  write_file(root.path() / "plain file", "x");
  data = root.path() / "plain file" / "data";
  EXPECT_EQ(Store(data).call("db_open").payload, "cannot create " + data.string() + ": Not a directory (os error 20)");
}

// A folder spelled like an SQLite URI stays a path: no query part can switch off locking.
TEST_F(StoreOpen, a_data_folder_spelled_as_a_uri_is_an_ordinary_path) {
  const fs::path before = fs::current_path();
  fs::current_path(root.path());
  data = "file:data?nolock=1&vfs=unix-none";
  const CommandOutcome opened = Store(data).call("db_open");
  const bool made = fs::is_regular_file(root.path() / "file:data?nolock=1&vfs=unix-none" / "zeltor.db");
  fs::current_path(before);
  EXPECT_TRUE(opened.ok) << opened.payload;
  EXPECT_TRUE(made);
}

TEST_F(StoreOpen, a_body_that_fails_under_the_lock_poisons_only_the_database_commands) {
  Store store(data);
  ASSERT_TRUE(store.call("db_open").ok);
  store.state().fault_for_tests = [](std::string_view command) {
    if (command == "db_run") throw std::runtime_error("injected fault");
  };
  EXPECT_EQ(store.call("db_run", {{"sql", "SELECT 1"}}).payload,
            "command db_run failed: internal error: injected fault");
  store.state().fault_for_tests = nullptr;
  EXPECT_TRUE(store.state().lock.poisoned);
  for (const char* name :
       {"db_open", "db_exec", "db_run", "db_all", "db_first", "db_begin", "db_commit", "db_rollback"}) {
    EXPECT_EQ(store.call(name, {{"sql", "SELECT 1"}}).payload, "store lock poisoned") << name;
  }
  // The lock was released, and commands that do not use the store still answer their own way.
  EXPECT_TRUE(store.state().lock.mutex.try_lock());
  store.state().lock.mutex.unlock();
  const CommandOutcome other = store.call("dpapi_open_key", {{"name", "never_sealed"}});
  EXPECT_NE(other.payload, "store lock poisoned");
}

TEST_F(StoreOpen, a_fault_while_opening_poisons_the_store_before_any_connection) {
  Store store(data);
  store.state().fault_for_tests = [](std::string_view) { throw std::bad_alloc(); };
  EXPECT_FALSE(store.call("db_open").ok);
  store.state().fault_for_tests = nullptr;
  EXPECT_EQ(store.call("db_open").payload, "store lock poisoned");
}

}  // namespace
