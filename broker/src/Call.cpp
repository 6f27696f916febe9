#include "Call.h"

#include "Clock.h"

namespace jexbroker {

Call::~Call() {
  if (isOpen()) {
    try {
      rollback();
    } catch (...) {
    }
  }
}

void Call::begin(const char* sql) {
  lock_ = std::unique_lock<std::mutex>(env.dbMutex);
  now = nowMs();
  db.exec(sql);
  state_ = State::Open;
}

bool Call::findConnection(const std::string& id, Conn& c) {
  Query q = db.query(
      "SELECT c.id, c.kind, c.user_name, u.is_admin, c.service, c.provider, c.application, "
      "c.machine, c.ip, c.port, c.last_seen_ms, u.id FROM connections c "
      "JOIN users u ON u.name = c.user_name WHERE c.id = ? AND c.last_seen_ms >= ?",
      connectionIdHash(env.idKey, id), liveSince());
  if (!q.next()) return false;
  c.id = id;
  c.key = q.s(0);
  c.kind = q.i32(1);
  c.user = q.s(2);
  c.admin = q.i(3) != 0;
  c.service = q.s(4);
  c.provider = q.s(5);
  c.application = q.s(6);
  c.machine = q.s(7);
  c.ip = q.s(8);
  c.port = q.i32(9);
  c.lastSeenMs = q.i(10);
  c.userId = q.i(11);
  return true;
}

void Call::open(const std::string& connectionId) {
  begin("BEGIN IMMEDIATE");
  if (!findConnection(connectionId, me)) {
    commit();
    throw Fail{Res::BadConnectionId};
  }
  db.run("UPDATE connections SET last_seen_ms = ? WHERE id = ?", now, me.key);
  me.lastSeenMs = now;
  db.exec("SAVEPOINT op");
}

void Call::openAnonymous() {
  begin("BEGIN IMMEDIATE");
  db.exec("SAVEPOINT op");
}

void Call::openReadOnly() {
  begin("BEGIN");
  db.exec("SAVEPOINT op");
}

void Call::commit() {
  if (!isOpen()) return;
  try {
    db.exec("COMMIT");
  } catch (...) {
    rollback();
    throw;
  }
  state_ = State::Closed;
  lock_.unlock();
}

void Call::undo() {
  if (!isOpen()) return;
  db.exec("ROLLBACK TO op");
  commit();
}

void Call::rollback() {
  if (!isOpen()) return;
  state_ = State::Closed;
  try {
    db.exec("ROLLBACK");
  } catch (...) {
    // SQLite may already have rolled back (for instance after a full disk).
  }
  lock_.unlock();
}

void Call::requireAdmin() const {
  if (!me.admin) throw Fail{Res::InsufficientPrivileges};
}

void Call::requireProvider() const {
  if (!me.isProvider()) throw Fail{Res::InsufficientPrivileges};
}

void Call::requireSelfOrAdmin(const std::string& user) const {
  if (!me.admin && me.user != user) throw Fail{Res::InsufficientPrivileges};
}

}  // namespace jexbroker
