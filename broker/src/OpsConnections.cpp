// Heartbeat, Disconnect, Connect and GetConnectionInfo.
#include <sodium.h>

#include "Catalog.h"
#include "Log.h"
#include "Names.h"
#include "Ops.h"
#include "RecordIO.h"

namespace jexbroker {

namespace {

std::string newConnectionId() {
  unsigned char raw[16];
  randombytes_buf(raw, sizeof raw);
  char hex[33];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return hex;
}

// The password hash of a user, or nothing.
std::optional<std::string> storedHash(Db& db, const std::string& user) {
  Query q = db.query("SELECT pw_hash FROM users WHERE name = ?", user);
  if (!q.next()) return std::nullopt;
  return q.s(0);
}

// The checks of a provider connect after the password: the service and the
// provider exist, the account is bound to it (or an administrator), and the
// registered machine, application and address match.
void checkProviderConnect(Call& c, const ConnInfo& info) {
  requireService(c.db, info.service);
  Query q = c.db.query(
      "SELECT machine_name, application_name, machine_ip, account_id FROM providers "
      "WHERE service = ? AND name = ?",
      info.service, info.provider);
  if (!q.next()) throw Fail{Res::UnknownProvider};
  std::string machine = q.s(0), application = q.s(1), ip = q.s(2);
  bool bound = !q.isNull(3) && q.i(3) == c.db.scalar(0, "SELECT id FROM users WHERE name = ?", info.user);
  // A provider is served by the account an administrator bound it to, or
  // by an administrator; what the client claims (machine, application)
  // proves nothing.
  if (!bound && c.db.scalar(0, "SELECT is_admin FROM users WHERE name = ?", info.user) == 0) {
    logLine("provider connect refused: account " + info.user + " is not bound to provider " + info.provider +
            " of service " + info.service + " (peer " + c.peerIp + ")");
    throw Fail{Res::InsufficientPrivileges};
  }
  if (!machine.empty() && machine != info.machine) throw Fail{Res::BadMachineName};
  if (!application.empty() && application != info.application) throw Fail{Res::BadApplicationName};
  if (!ip.empty() && ip != c.peerIp) throw Fail{Res::WrongIpAddress};
}

}  // namespace

void Heartbeat(Call& c) { c.open(c.in.connectionId()); }  // open() refreshes it

void Disconnect(Call& c) {
  c.open(c.in.connectionId());
  c.db.run("DELETE FROM connections WHERE id = ?", c.me.key);
}

void Connect(Call& c) {
  ConnInfo info = readConnInfo(c.in.record("connectionInfo", kConnectionInfoClass));
  Secret password(std::move(info.password));

  // Kind: 1 user, 2 provider; 0 is a provider when service and provider are
  // both given (the client's PROVIDER constant holds 0), else a user.
  int kind;
  if (info.type == 1)
    kind = kUserConn;
  else if (info.type == 2)
    kind = kProviderConn;
  else if (info.type == 0)
    kind = (!info.service.empty() && !info.provider.empty()) ? kProviderConn : kUserConn;
  else
    throw Fail{Res::BadConnectionInfo};
  if (info.user.empty() || !fitsShort(info.application) || !fitsShort(info.machine) || !fitsText(info.user) ||
      !fitsText(info.service) || !fitsText(info.provider) || !fitsText(info.ip))
    throw Fail{Res::BadConnectionInfo};
  if (!passwordAcceptable(password.str(), info.encrypted)) throw Fail{Res::BadPassword};

  // First half: read the hash. The slow check runs with the lock released.
  c.openReadOnly();
  std::optional<std::string> hash = storedHash(c.db, info.user);
  c.commit();
  bool ok = c.env.hasher.verify(hash ? *hash : c.env.hasher.dummy(), password.str());
  if (!hash || !ok) throw Fail{Res::BadUserOrPassword};
  std::optional<std::string> renewed;
  if (c.env.hasher.needsRehash(*hash)) renewed = c.env.hasher.hash(password.str());
  password.wipe();

  // Second half: the hash must be unchanged since it was checked.
  c.openAnonymous();
  if (storedHash(c.db, info.user) != hash) throw Fail{Res::BadUserOrPassword};
  std::int64_t live = c.db.scalar(0, "SELECT COUNT(*) FROM connections WHERE last_seen_ms >= ?", c.liveSince());
  // Administrators have no cap, so that one can always log in to clean up;
  // any other account holds at most its share of the live connections.
  bool admin = c.db.scalar(0, "SELECT is_admin FROM users WHERE name = ?", info.user) != 0;
  if (!admin) {
    if (live >= c.env.opts.maxConnections) throw Fail{Res::TooManyConnections};
    std::int64_t mine = c.db.scalar(0, "SELECT COUNT(*) FROM connections WHERE user_name = ? AND last_seen_ms >= ?",
                                    info.user, c.liveSince());
    if (mine >= c.env.opts.maxConnectionsPerUser) throw Fail{Res::TooManyConnections};
  }
  if (kind == kProviderConn) {
    try {
      checkProviderConnect(c, info);
    } catch (const Fail& f) {
      // Every refused provider connect is logged. The account is registered
      // (its password matched); the provider and service names asked for
      // are logged only by the binding refusal, where they are registered.
      if (f.code != Res::InsufficientPrivileges)
        logLine(std::string("provider connect refused: ") + wireString(f.code) + " for account " + info.user +
                " (peer " + c.peerIp + ")");
      throw;
    }
    // A provider has one connection: an earlier one ends.
    endProviderConnections(c.db, info.service, info.provider);
  } else {
    info.service.clear();
    info.provider.clear();
  }
  if (renewed) c.db.run("UPDATE users SET pw_hash = ? WHERE name = ?", *renewed, info.user);
  std::string id = newConnectionId();
  c.db.run(
      "INSERT INTO connections (id, kind, user_name, service, provider, application, machine, "
      "ip, port, created_ms, last_seen_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      connectionIdHash(c.env.idKey, id), kind, info.user, info.service, info.provider, info.application, info.machine,
      c.peerIp, info.port, c.now, c.now);
  c.out.top().record("id", "ConnectionID", [&](Emitter& e) { writeId(e, id); });
}

void GetConnectionInfo(Call& c) {
  std::string mine = c.in.connectionId(1);
  std::string asked = c.in.connectionId(2);
  c.open(mine);
  Conn k;
  if (!c.findConnection(asked, k)) throw Fail{Res::BadConnectionId};
  c.requireSelfOrAdmin(k.user);
  ConnInfo info;
  info.id = k.id;
  info.lastSeenMs = k.lastSeenMs;
  info.type = k.kind;
  info.user = k.user;
  info.service = k.service;
  info.provider = k.provider;
  info.application = k.application;
  info.machine = k.machine;
  info.ip = k.ip;
  info.port = k.port;
  c.out.top().record("info", "ConnectionInfo", [&](Emitter& e) { writeConnInfo(e, info); });
}

}  // namespace jexbroker
