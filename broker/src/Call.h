// The context of one operation: its arguments, its reply, the database
// transaction and the calling connection.
//
// An operation reads all its arguments first, then calls open() with the
// caller's connection id: that takes the database mutex, begins an IMMEDIATE
// transaction, checks that the connection exists and has not expired
// (BAD_CONNECTION_ID), refreshes its last-seen time and sets a savepoint. When
// the operation throws Fail, the dispatcher rolls back to the savepoint (the
// refresh stays) and commits; on success it commits. The reply leaves only
// after COMMIT has returned.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "Db.h"
#include "Options.h"
#include "Passwords.h"
#include "Records.h"
#include "Results.h"
#include "Throttle.h"
#include "WireReader.h"
#include "WireWriter.h"

namespace jexbroker {

// State shared by all requests.
struct BrokerEnv {
  explicit BrokerEnv(const Options& o) : opts(o), hasher(o.pwhash) {}
  Options opts;
  Db db;
  std::mutex dbMutex;  // all database work runs under it
  Hasher hasher;
  std::string idKey;  // the key of stored connection ids (connectionIdHash)
  Throttle throttle;
  std::int64_t idleMs() const { return static_cast<std::int64_t>(opts.idleTimeoutSec) * 1000; }
};

// A live connection, with its user's administrator flag.
struct Conn {
  std::string id;   // as the client holds it
  std::string key;  // as stored (its keyed hash)
  int kind = kUserConn;
  std::string user;
  std::int64_t userId = 0;  // the account's id, never reused (names may be)
  bool admin = false;
  std::string service, provider, application, machine, ip;
  int port = 0;
  std::int64_t lastSeenMs = 0;
  bool isProvider() const { return kind == kProviderConn; }
};

class Call {
 public:
  Call(BrokerEnv& e, const Args& a, Reply& r, std::string peer)
      : env(e), db(e.db), in(a), out(r), peerIp(std::move(peer)) {}
  ~Call();

  BrokerEnv& env;
  Db& db;
  const Args& in;
  Reply& out;
  const std::string peerIp;
  std::int64_t now = 0;  // set by open()
  Conn me;               // the caller, set by open()

  // Locks, begins the transaction and checks the caller's connection.
  void open(const std::string& connectionId);
  // Locks and begins a transaction without a caller (Connect): a read-only
  // one, or one that may write.
  void openReadOnly();
  void openAnonymous();
  // Commits and unlocks; open() may be called again (work that must run
  // outside the lock, such as password hashing, goes between two halves).
  void commit();
  // After Fail: undoes the operation's changes, keeps the refresh, commits.
  void undo();
  // After a database or unexpected failure: rolls the whole transaction back.
  void rollback();
  bool isOpen() const { return state_ != State::Closed; }

  // The oldest last-seen time a live connection may have.
  std::int64_t liveSince() const { return now - env.idleMs(); }

  // Privilege checks: throw Fail{INSUFFICIENT_PRIVILEGES}.
  void requireAdmin() const;
  void requireProvider() const;
  // Self or administrator.
  void requireSelfOrAdmin(const std::string& user) const;

  // A live connection by id, or false.
  bool findConnection(const std::string& id, Conn& c);

 private:
  enum class State { Closed, Open };
  void begin(const char* sql);
  std::unique_lock<std::mutex> lock_;
  State state_ = State::Closed;
};

}  // namespace jexbroker
