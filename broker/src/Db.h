// A thin layer over one SQLite connection: cached prepared statements with
// bound parameters (values never become part of SQL text), typed column
// access, and DbError for every failing call.
//
// Not thread-safe: the broker serialises all database work under one mutex.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace jexbroker {

struct DbError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Binds as a BLOB (job names, message bodies, parameter values and private
// texts are stored as bytes; SQLite never compares a BLOB equal to a TEXT).
struct Blob {
  std::string_view bytes;
};

struct Null {};

class Db;

class Query {
 public:
  Query(Db& db, sqlite3_stmt* s) : db_(&db), s_(s) {}
  Query(Query&& o) noexcept : db_(o.db_), s_(o.s_) { o.s_ = nullptr; }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  ~Query();

  // Steps to the next row; false when there is none.
  bool next();
  std::int64_t i(int col) const { return sqlite3_column_int64(s_, col); }
  int i32(int col) const { return sqlite3_column_int(s_, col); }
  double d(int col) const { return sqlite3_column_double(s_, col); }
  std::string s(int col) const;  // text or blob bytes
  // The same bytes in place; valid until the next step or column call on col.
  std::string_view view(int col) const;
  bool isNull(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }

 private:
  Db* db_;
  sqlite3_stmt* s_;
};

class Db {
 public:
  Db() = default;
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void open(const std::string& path);
  void close();
  bool isOpen() const { return db_ != nullptr; }

  // Runs SQL text without parameters (schema, PRAGMAs, transactions).
  void exec(const char* sql);

  template <class... A>
  Query query(const char* sql, const A&... args) {
    sqlite3_stmt* s = prepare(sql);
    int idx = 0;
    (bindOne(s, ++idx, args), ...);
    return Query(*this, s);
  }

  // Runs a statement to completion; returns the number of changed rows.
  template <class... A>
  int run(const char* sql, const A&... args) {
    Query q = query(sql, args...);
    q.next();
    return sqlite3_changes(db_);
  }

  // The first column of the first row, or def when there is no row.
  template <class... A>
  std::int64_t scalar(std::int64_t def, const char* sql, const A&... args) {
    Query q = query(sql, args...);
    return q.next() ? q.i(0) : def;
  }

  template <class... A>
  bool exists(const char* sql, const A&... args) {
    Query q = query(sql, args...);
    return q.next();
  }

  std::int64_t lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
  [[noreturn]] void fail() const;

 private:
  sqlite3_stmt* prepare(const char* sql);
  void bindOne(sqlite3_stmt* s, int idx, const std::string& v);
  void bindOne(sqlite3_stmt* s, int idx, std::string_view v);
  void bindOne(sqlite3_stmt* s, int idx, const char* v) { bindOne(s, idx, std::string_view(v)); }
  void bindOne(sqlite3_stmt* s, int idx, const Blob& v);
  void bindOne(sqlite3_stmt* s, int idx, Null);
  void bindOne(sqlite3_stmt* s, int idx, std::int64_t v);
  void bindOne(sqlite3_stmt* s, int idx, int v) { bindOne(s, idx, static_cast<std::int64_t>(v)); }
  void bindOne(sqlite3_stmt* s, int idx, bool v) { bindOne(s, idx, static_cast<std::int64_t>(v)); }
  void bindOne(sqlite3_stmt* s, int idx, double v);
  void bindOne(sqlite3_stmt* s, int idx, const std::optional<std::int64_t>& v) {
    if (v)
      bindOne(s, idx, *v);
    else
      bindOne(s, idx, Null{});
  }
  void check(int rc) const {
    if (rc != SQLITE_OK) fail();
  }

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

}  // namespace jexbroker
