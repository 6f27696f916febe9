/*
 * Wraps one SQLite connection so that each SQL text is prepared once, kept in cache_ and reused. A
 * statement goes from prepare() through bindOne() into a Query, whose destructor resets it for the
 * next use. As the cache holds one statement per text, two Query objects alive at once must not
 * come from the same SQL. Failing steps and binds end in fail(), which throws DbError.
 */
#include "Db.h"

#include <cstring>

namespace jexbroker {

// s_ is null once the Query has been moved from, so only the last holder resets the statement.
Query::~Query() {
  if (s_) {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
}

bool Query::next() {
  int rc = sqlite3_step(s_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  db_->fail();
}

std::string Query::s(int col) const { return std::string(view(col)); }

std::string_view Query::view(int col) const {
  const void* p = sqlite3_column_blob(s_, col);
  int n = sqlite3_column_bytes(s_, col);
  return p ? std::string_view(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string_view();
}

Db::~Db() { close(); }

void Db::open(const std::string& path) {
  int rc =
      sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // The message is read before close(), because it belongs to the handle, which SQLite usually
    // supplies even when opening fails.
    std::string msg = "cannot open the database " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    if (int sys = db_ ? sqlite3_system_errno(db_) : 0) msg += std::string(" (") + std::strerror(sys) + ")";
    close();
    throw DbError(msg);
  }
  sqlite3_extended_result_codes(db_, 1);
}

void Db::close() {
  // Statements are finalized first, since an unfinalized one would keep the connection alive after
  // sqlite3_close_v2.
  for (auto& [sql, s] : cache_) sqlite3_finalize(s);
  cache_.clear();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void Db::fail() const { throw DbError(db_ ? sqlite3_errmsg(db_) : "database not open"); }

void Db::exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    throw DbError(msg);
  }
}

sqlite3_stmt* Db::prepare(const char* sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end()) return it->second;
  sqlite3_stmt* s = nullptr;
  check(sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr));
  // Reached only when preparing succeeded, so a failed statement is never cached.
  cache_.emplace(sql, s);
  return s;
}

void Db::bindOne(sqlite3_stmt* s, int idx, const std::string& v) {
  check(sqlite3_bind_text64(s, idx, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Db::bindOne(sqlite3_stmt* s, int idx, std::string_view v) {
  check(sqlite3_bind_text64(s, idx, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Db::bindOne(sqlite3_stmt* s, int idx, const Blob& v) {
  // A zero-length blob, not NULL, for empty bytes.
  if (v.bytes.empty())
    check(sqlite3_bind_zeroblob(s, idx, 0));
  else
    check(sqlite3_bind_blob64(s, idx, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT));
}

void Db::bindOne(sqlite3_stmt* s, int idx, Null) { check(sqlite3_bind_null(s, idx)); }

void Db::bindOne(sqlite3_stmt* s, int idx, std::int64_t v) { check(sqlite3_bind_int64(s, idx, v)); }

void Db::bindOne(sqlite3_stmt* s, int idx, double v) { check(sqlite3_bind_double(s, idx, v)); }

}  // namespace jexbroker
