#include "store/statement_cache.h"

#include <list>
#include <unordered_map>
#include <utility>

#include "store/store_guard.h"

namespace zeltor {
namespace {

constexpr const char* kCacheName = "zeltor.statement_cache";
constexpr std::size_t kCapacity = 64;

struct Cache {
  // Most recently used first. Statements stay owned by the connection: its closer finalizes them.
  std::list<std::pair<std::string, sqlite3_stmt*>> order;
  std::unordered_map<std::string_view, std::list<std::pair<std::string, sqlite3_stmt*>>::iterator> by_sql;

  // The entry for the text, its key moved out, or a null statement.
  std::pair<std::string, sqlite3_stmt*> take(std::string_view sql) {
    const auto it = by_sql.find(sql);
    if (it == by_sql.end()) return {{}, nullptr};
    const auto entry = it->second;
    by_sql.erase(it);
    std::pair<std::string, sqlite3_stmt*> taken = std::move(*entry);
    order.erase(entry);
    return taken;
  }
  void put(std::string sql, sqlite3_stmt* statement) {
    if (by_sql.count(sql) != 0) {  // the same text leased twice at once cannot happen under the lock
      sqlite3_finalize(statement);
      return;
    }
    order.emplace_front(std::move(sql), statement);
    by_sql.emplace(order.front().first, order.begin());
    while (order.size() > kCapacity) {
      by_sql.erase(order.back().first);
      sqlite3_finalize(order.back().second);
      order.pop_back();
    }
  }
  void clear() {
    for (auto& [sql, statement] : order) sqlite3_finalize(statement);
    order.clear();
    by_sql.clear();
  }
};

// The connection's cache, made on first use. The closer finalizes the statements before the
// connection drops the cache, so dropping frees only the list.
Cache* cache_of(sqlite3* db, bool make) {
  auto* cache = static_cast<Cache*>(sqlite3_get_clientdata(db, kCacheName));
  if (cache == nullptr && make) {
    cache = new Cache;
    sqlite3_set_clientdata(db, kCacheName, cache, [](void* p) { delete static_cast<Cache*>(p); });
  }
  return cache;
}

}  // namespace

StatementLease::StatementLease(sqlite3* db, std::string sql, sqlite3_stmt* statement, bool cached, bool cacheable)
    : db_(db), sql_(std::move(sql)), statement_(statement), cached_(cached), cacheable_(cacheable) {}

StatementLease::StatementLease(StatementLease&& other) noexcept
    : db_(other.db_),
      sql_(std::move(other.sql_)),
      statement_(std::exchange(other.statement_, nullptr)),
      cached_(other.cached_),
      cacheable_(other.cacheable_) {}

void StatementLease::discard() { cacheable_ = false; }

StatementLease::~StatementLease() {
  if (statement_ == nullptr) return;
  if (!cacheable_) {
    sqlite3_finalize(statement_);
    // A statement that may have changed the schema makes every cached one suspect.
    clear_statement_cache(db_);
    return;
  }
  // Reset before the store lock is let go: a statement left mid-way would hold its read snapshot.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  cache_of(db_, true)->put(std::move(sql_), statement_);
}

LeaseOutcome lease_statement(sqlite3* db, std::string_view sql) {
  if (Cache* cache = cache_of(db, false)) {
    if (auto [key, statement] = cache->take(sql); statement != nullptr) {
      begin_guarded_statement(db);
      return {StatementLease(db, std::move(key), statement, true, true), {}};
    }
  }
  PreparedStatement prepared = prepare_single(db, sql);
  if (!prepared.ok()) return {StatementLease(), std::move(prepared.error)};
  const bool cacheable = prepared.plain_access;
  return {
      StatementLease(db, cacheable ? std::string(sql) : std::string(), prepared.statement.release(), false, cacheable),
      {}};
}

void clear_statement_cache(sqlite3* db) {
  if (Cache* cache = cache_of(db, false)) cache->clear();
}

void close_connection(sqlite3* db) {
  clear_statement_cache(db);
  sqlite3_close_v2(db);
}

}  // namespace zeltor
