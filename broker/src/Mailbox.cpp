/*
 * Keeps messages as database rows and decides whether a connection is the recipient or the sender
 * of one. Storing writes both parties by kind, name and service, with account ids where they
 * apply. Loading turns a row back into a StoredMessage, which the two checks compare with the
 * caller's connection.
 */
#include "Mailbox.h"

namespace jexbroker {

Party senderOf(const Conn& c) {
  if (c.isProvider()) return Party{c.provider, c.service, kPartyProvider};
  return Party{c.user, std::string(), kPartyUser};
}

std::string storeMessage(Call& c, const Party& from, const Party& to, const std::string& body, const std::string& type,
                         const std::string& replyTo, std::int64_t toAccount) {
  bool toBroker = to.kind == kPartyBroker;
  // Zero and negative ids are stored as NULL, which loadMessage() reads back as 0.
  auto account = [](std::int64_t id) -> std::optional<std::int64_t> {
    if (id <= 0) return std::nullopt;
    return id;
  };
  std::int64_t fromAccount = from.kind == kPartyBroker ? 0 : c.me.userId;
  // Only 0 starts the lookup by name; a negative id skips it and ends as NULL.
  if (to.kind == kPartyUser && toAccount == 0)
    toAccount = c.db.scalar(0, "SELECT id FROM users WHERE name = ?", to.name);
  if (to.kind != kPartyUser) toAccount = 0;
  // '#' cannot occur in an id, so the placeholder never collides.
  c.db.run(
      "INSERT INTO messages (id, from_kind, from_name, from_service, to_kind, to_name, "
      "to_service, body, type, reply_to, submitted_ms, accepted, accepted_by, accepted_ms, from_account, "
      "to_account) VALUES ('#', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      from.kind, from.name, from.service, to.kind, to.name, to.service, Blob{body}, type, replyTo, c.now,
      toBroker ? 1 : 0, toBroker ? "broker" : "", toBroker ? c.now : 0, account(fromAccount), account(toAccount));
  // The id is built from seq, known only after the insert: seq 42 gives "M42".
  std::int64_t seq = c.db.lastInsertId();
  std::string id = "M" + std::to_string(seq);
  c.db.run("UPDATE messages SET id = ? WHERE seq = ?", id, seq);
  return id;
}

std::optional<StoredMessage> loadMessage(Db& db, const std::string& id) {
  Query q = db.query(
      "SELECT id, from_kind, from_name, from_service, to_kind, to_name, to_service, body, type, "
      "reply_to, accepted, accepted_by, from_account, to_account FROM messages WHERE id = ?",
      id);
  if (!q.next()) return std::nullopt;
  StoredMessage m;
  m.info.id = q.s(0);
  m.info.from = Party{q.s(2), q.s(3), q.i32(1)};
  m.info.to = Party{q.s(5), q.s(6), q.i32(4)};
  m.info.body = q.s(7);
  m.info.type = q.s(8);
  m.replyTo = q.s(9);
  m.accepted = q.i(10) != 0;
  m.acceptedBy = q.s(11);
  m.fromAccount = q.isNull(12) ? 0 : q.i(12);
  m.toAccount = q.isNull(13) ? 0 : q.i(13);
  return m;
}

bool mayReceive(const Conn& c, const StoredMessage& m) {
  const Party& to = m.info.to;
  if (to.kind == kPartyUser) return m.toAccount == c.userId;
  if (to.kind == kPartyProvider && c.isProvider() && to.service == c.service) {
    if (to.name == c.provider) return true;
    // An empty name addresses the whole service: each of its providers qualifies until one
    // accepts, then only that one.
    return to.name.empty() && (!m.accepted || m.acceptedBy == c.provider);
  }
  return false;
}

bool isSender(const Conn& c, const StoredMessage& m) {
  Party me = senderOf(c);
  const Party& f = m.info.from;
  // The account must match too, so the same provider and service connected under another account
  // is not the sender.
  return f.kind == me.kind && f.name == me.name && f.service == me.service && m.fromAccount == c.userId;
}

}  // namespace jexbroker
