// What the store relies on from its SQLCipher build, checked on the library itself.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "store/sqlite_handles.h"
#include "support/test_support.h"

namespace {

using zeltor::Connection;
using zeltor::Statement;
using zeltor::testing::TempFolder;

const std::string kKey = std::string(64, 'a');
const std::string kKeyPragma = "PRAGMA key = \"x'" + kKey + "'\";";

Connection open(const std::filesystem::path& p) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(p.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Connection db(raw);
  EXPECT_EQ(rc, SQLITE_OK);
  return db;
}

// The error text of a batch, or the empty text.
std::string exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  std::string text = rc == SQLITE_OK ? "" : (message ? message : sqlite3_errmsg(db));
  sqlite3_free(message);
  return text;
}

// Every row's columns as text, or the error text as the only cell.
std::vector<std::vector<std::string>> rows(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  std::vector<std::vector<std::string>> out;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return {{sqlite3_errmsg(db)}};
  Statement statement(raw);
  int rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(raw); ++i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, i));
      row.emplace_back(text ? text : "NULL");
    }
    out.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) return {{sqlite3_errmsg(db)}};
  return out;
}

std::string one(sqlite3* db, const std::string& sql) {
  const auto r = rows(db, sql);
  return r.empty() || r[0].empty() ? "<no row>" : r[0][0];
}

std::string header_of(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  char header[16] = {};
  in.read(header, sizeof header);
  return std::string(header, static_cast<std::size_t>(in.gcount()));
}

const std::string kPlainHeader("SQLite format 3\0", 16);

TEST(SqlcipherBuild, is_sqlcipher_4_with_openssl_and_fts5) {
  Connection db = open(":memory:");
  ASSERT_EQ(exec(db.get(), kKeyPragma), "");
  EXPECT_EQ(one(db.get(), "PRAGMA cipher_version").substr(0, 2), "4.");
  EXPECT_EQ(one(db.get(), "PRAGMA cipher_provider"), "openssl");
  EXPECT_EQ(one(db.get(), "SELECT sqlite_compileoption_used('ENABLE_FTS5')"), "1");
  EXPECT_EQ(one(db.get(), "SELECT sqlite_compileoption_used('THREADSAFE=1')"), "1");
  // A double-quoted word that names no column is a string literal (DQS left on).
  EXPECT_EQ(one(db.get(), "SELECT \"not a column\""), "not a column");
}

TEST(SqlcipherBuild, writes_the_default_format_under_a_raw_key_and_refuses_another_key) {
  TempFolder folder;
  const auto file = folder.path() / "c.db";
  {
    Connection db = open(file);
    ASSERT_EQ(exec(db.get(), kKeyPragma), "");
    EXPECT_EQ(one(db.get(), "PRAGMA cipher_page_size"), "4096");
    EXPECT_EQ(one(db.get(), "PRAGMA cipher_hmac_algorithm"), "HMAC_SHA512");
    ASSERT_EQ(exec(db.get(), "CREATE TABLE t(v); INSERT INTO t VALUES ('secret words');"), "");
  }
  EXPECT_NE(header_of(file), kPlainHeader);
  EXPECT_EQ(std::filesystem::file_size(file) % 4096, 0u);
  {
    Connection db = open(file);
    ASSERT_EQ(exec(db.get(), kKeyPragma), "");
    EXPECT_EQ(one(db.get(), "SELECT v FROM t"), "secret words");
  }
  {
    Connection db = open(file);
    // Setting a wrong key never fails; the first read does.
    ASSERT_EQ(exec(db.get(), "PRAGMA key = \"x'" + std::string(64, 'b') + "'\";"), "");
    EXPECT_EQ(one(db.get(), "SELECT count(*) FROM sqlite_master"), "file is not a database");
    EXPECT_EQ(sqlite3_errcode(db.get()), SQLITE_NOTADB);
  }
}

TEST(SqlcipherBuild, converts_a_plain_file_with_sqlcipher_export) {
  TempFolder folder;
  const auto plain = folder.path() / "plain.db";
  const auto copy = folder.path() / "copy.db";
  {
    Connection db = open(plain);
    ASSERT_EQ(exec(db.get(), "CREATE TABLE t(v); INSERT INTO t VALUES (1), (2);"), "");
  }
  ASSERT_EQ(header_of(plain), kPlainHeader);
  {
    Connection db = open(plain);
    ASSERT_EQ(exec(db.get(), "ATTACH DATABASE '" + copy.string() + "' AS encrypted KEY \"x'" + kKey +
                                 "'\"; SELECT sqlcipher_export('encrypted'); DETACH DATABASE encrypted;"),
              "");
  }
  EXPECT_NE(header_of(copy), kPlainHeader);
  Connection db = open(copy);
  ASSERT_EQ(exec(db.get(), kKeyPragma), "");
  EXPECT_EQ(one(db.get(), "SELECT sum(v) FROM t"), "3");
}

TEST(SqlcipherBuild, runs_wal_foreign_keys_and_waits_out_a_busy_writer) {
  TempFolder folder;
  const auto file = folder.path() / "w.db";
  Connection writer = open(file);
  ASSERT_EQ(exec(writer.get(), kKeyPragma), "");
  EXPECT_EQ(one(writer.get(), "PRAGMA journal_mode = WAL"), "wal");
  ASSERT_EQ(exec(writer.get(),
                 "PRAGMA foreign_keys = ON; CREATE TABLE p(id PRIMARY KEY);"
                 "CREATE TABLE c(p REFERENCES p(id));"),
            "");
  EXPECT_EQ(exec(writer.get(), "INSERT INTO c VALUES (1)"), "FOREIGN KEY constraint failed");

  Connection other = open(file);
  ASSERT_EQ(exec(other.get(), kKeyPragma), "");
  sqlite3_busy_timeout(other.get(), 50);
  ASSERT_EQ(exec(writer.get(), "BEGIN IMMEDIATE"), "");
  EXPECT_EQ(exec(other.get(), "BEGIN IMMEDIATE"), "database is locked");
  EXPECT_EQ(exec(writer.get(), "BEGIN IMMEDIATE"), "cannot start a transaction within a transaction");
  ASSERT_EQ(exec(writer.get(), "COMMIT"), "");
  EXPECT_EQ(exec(writer.get(), "COMMIT"), "cannot commit - no transaction is active");
  EXPECT_EQ(exec(other.get(), "BEGIN IMMEDIATE; ROLLBACK;"), "");

  // With a long enough time-out the second writer waits until the first one commits.
  ASSERT_EQ(exec(writer.get(), "BEGIN IMMEDIATE"), "");
  sqlite3_busy_timeout(other.get(), 60000);
  std::atomic<bool> began{false};
  std::string waited;
  std::thread second([&] {
    waited = exec(other.get(), "BEGIN IMMEDIATE");
    began = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // time to start waiting; not relied on
  EXPECT_FALSE(began.load()) << "the second writer got in while the first held the lock";
  ASSERT_EQ(exec(writer.get(), "COMMIT"), "");
  second.join();
  EXPECT_EQ(waited, "");
  EXPECT_EQ(exec(other.get(), "ROLLBACK"), "");
}

TEST(SqlcipherBuild, searches_with_unicode61_trigram_and_weighted_bm25) {
  Connection db = open(":memory:");
  ASSERT_EQ(exec(db.get(),
                 "CREATE VIRTUAL TABLE words USING fts5(title, body, tokenize = 'unicode61 remove_diacritics 2');"
                 "CREATE VIRTUAL TABLE grams USING fts5(body, tokenize = 'trigram');"
                 "INSERT INTO words VALUES ('Surat kuasa', 'dokumen biasa'), ('Arsip', 'surat café');"
                 "INSERT INTO grams VALUES ('perjanjian sewa'), ('dokumentasi');"),
            "");
  EXPECT_EQ(one(db.get(), "SELECT title FROM words WHERE words MATCH 'cafe'"), "Arsip");
  EXPECT_EQ(one(db.get(), "SELECT body FROM grams WHERE grams MATCH 'janji'"), "perjanjian sewa");
  // A hit in the title weighs ten times one in the body.
  const auto ranked =
      rows(db.get(), "SELECT title FROM words WHERE words MATCH 'surat' ORDER BY bm25(words, 10.0, 1.0)");
  ASSERT_EQ(ranked.size(), 2u);
  EXPECT_EQ(ranked[0][0], "Surat kuasa");
  const auto reversed =
      rows(db.get(), "SELECT title FROM words WHERE words MATCH 'surat' ORDER BY bm25(words, 1.0, 10.0)");
  EXPECT_EQ(reversed[0][0], "Arsip");
}

// SQLCipher turns URI file names on by default; this build has them off.
TEST(SqlcipherBuild, takes_a_file_name_that_looks_like_a_uri_as_a_path) {
  TempFolder folder;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2("file:u.db?vfs=unix-none", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Connection db(raw);
  EXPECT_EQ(exec(db.get(), "PRAGMA user_version = 1"), "");
  std::filesystem::current_path(before);
  EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(raw);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "file:u.db?vfs=unix-none"));
}

TEST(SqlcipherBuild, reports_where_in_the_text_a_statement_fails) {
  Connection db = open(":memory:");
  sqlite3_stmt* raw = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db.get(), "SELECT nope FROM (SELECT 1)", -1, &raw, nullptr), SQLITE_ERROR);
  EXPECT_STREQ(sqlite3_errmsg(db.get()), "no such column: nope");
  EXPECT_EQ(sqlite3_error_offset(db.get()), 7);
  EXPECT_EQ(sqlite3_prepare_v2(db.get(), "SELEC 1", -1, &raw, nullptr), SQLITE_ERROR);
  EXPECT_STREQ(sqlite3_errmsg(db.get()), "near \"SELEC\": syntax error");
  EXPECT_EQ(sqlite3_error_offset(db.get()), 0);
}

}  // namespace
