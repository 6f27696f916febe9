// Messages between users, providers and the broker.
#include <optional>

#include "Catalog.h"
#include "JobStore.h"
#include "Mailbox.h"
#include "Names.h"
#include "Ops.h"
#include "OpsLists.h"
#include "RecordIO.h"

namespace jexbroker {

namespace {

// "iType": a word of 1 to 64 characters of A-Z, 0-9 and "_"; the body within
// its limit.
void checkMessage(const MessageInfo& m) {
  if (m.type.empty() || m.type.size() > 64 || m.body.size() > kMaxMessageBody) throw Fail{Res::BadMessageInfo};
  for (char ch : m.type)
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_')) throw Fail{Res::BadMessageInfo};
}

// The value of a tagged entry "<name>value</name>" of a message body, the
// first one; nothing when there is none or it is not closed.
std::optional<std::string> entryOf(const std::string& body, const std::string& name) {
  const std::string open = "<" + name + ">", close = "</" + name + ">";
  std::size_t at = body.find(open);
  if (at == std::string::npos) return std::nullopt;
  std::size_t from = at + open.size();
  std::size_t end = body.find(close, from);
  if (end == std::string::npos) return std::nullopt;
  return body.substr(from, end - from);
}

// The job a control message names: the "jobid" entry of the body, or the
// whole body when it holds no "<" at all.
std::string jobIdOf(const std::string& body) {
  if (body.find("<jobid>") != std::string::npos) return entryOf(body, "jobid").value_or("");
  return body.find('<') == std::string::npos ? body : std::string();
}

// BIND_PROVIDER, from an administrator: the provider ("service" and
// "provider" entries) is served from now on by the account of the "user"
// entry (none when it is empty). Live connections of the provider by other
// non-administrator accounts end.
void bindProvider(Call& c, const std::string& body) {
  auto service = entryOf(body, "service"), provider = entryOf(body, "provider"), user = entryOf(body, "user");
  if (!service || !provider || !user) throw Fail{Res::BadMessageInfo};
  c.requireAdmin();
  requireService(c.db, *service);
  requireProvider(c.db, *service, *provider);
  std::int64_t account = user->empty() ? 0 : c.db.scalar(0, "SELECT id FROM users WHERE name = ?", *user);
  if (!user->empty() && account == 0) throw Fail{Res::UnknownUser};
  if (user->empty())
    c.db.run("UPDATE providers SET account_id = NULL WHERE service = ? AND name = ?", *service, *provider);
  else
    c.db.run("UPDATE providers SET account_id = ? WHERE service = ? AND name = ?", account, *service, *provider);
  c.db.run(
      "DELETE FROM connections WHERE kind = 2 AND service = ? AND provider = ? AND user_name IS NOT ? "
      "AND user_name NOT IN (SELECT name FROM users WHERE is_admin = 1)",
      *service, *provider, *user);
}

Party checkedRecipient(Call& c, const Party& to) {
  switch (to.kind) {
    case kPartyUser:
      if (to.name.empty() || !c.db.exists("SELECT 1 FROM users WHERE name = ?", to.name)) throw Fail{Res::BadRecipient};
      return Party{to.name, "", kPartyUser};
    case kPartyProvider:
      // A named provider of the service, or all of them (the first to accept
      // takes the message).
      if (!serviceExists(c.db, to.service) || (!to.name.empty() && !providerExists(c.db, to.service, to.name)))
        throw Fail{Res::BadRecipient};
      return to;
    case kPartyBroker:
      return Party{"", "", kPartyBroker};
    default:
      throw Fail{Res::BadRecipient};
  }
}

StoredMessage requireMessage(Call& c, const std::string& id) {
  auto m = loadMessage(c.db, id);
  if (!m) throw Fail{Res::BadMessageId};
  return *m;
}

void writeInfo(Call& c, const MessageInfo& m) {
  c.out.top().record("info", "MessageInfo", [&](Emitter& e) { writeMessageInfo(e, m); });
}

// Over the columns of messages, what mayReceive() tests; u, k, s and p number
// the parameters holding the caller's user, provider-connection flag, service
// and provider.
#define MAY_RECEIVE(u, k, s, p)                                                                   \
  "((to_kind = 0 AND to_account = ?" #u ") OR (?" #k " = 1 AND to_kind = 1 AND to_service = ?" #s \
  " AND (to_name = ?" #p " OR (to_name = '' AND (accepted = 0 OR accepted_by = ?" #p ")))))"

}  // namespace

void DeleteMessage(Call& c) {
  std::string conn = c.in.connectionId();
  std::string id = c.in.messageId("id");
  c.open(conn);
  StoredMessage m = requireMessage(c, id);
  bool allowed = c.me.admin || mayReceive(c.me, m) || (isSender(c.me, m) && !m.accepted);
  if (!allowed) throw Fail{Res::NotYourMessage};
  c.db.run("DELETE FROM messages WHERE id = ?", id);
}

void AcceptMessage(Call& c) {
  std::string conn = c.in.connectionId();
  std::string id = c.in.messageId("id");
  c.open(conn);
  StoredMessage m = requireMessage(c, id);
  if (!mayReceive(c.me, m)) throw Fail{Res::NotYourMessage};
  if (!m.accepted) {
    std::string by = m.info.to.kind == kPartyProvider ? c.me.provider : c.me.user;
    c.db.run("UPDATE messages SET accepted = 1, accepted_by = ?, accepted_ms = ? WHERE id = ?", by, c.now, id);
  }
  writeInfo(c, m.info);
}

void GetMessageInfo(Call& c) {
  std::string conn = c.in.connectionId();
  std::string id = c.in.messageId("id");
  c.open(conn);
  StoredMessage m = requireMessage(c, id);
  if (!c.me.admin && !mayReceive(c.me, m) && !isSender(c.me, m)) throw Fail{Res::NotYourMessage};
  writeInfo(c, m.info);
}

void SubmitMessage(Call& c) {
  std::string conn = c.in.connectionId();
  Party to = readParty(c.in.record("recipient", kRecipientClass));
  MessageInfo info = readMessageInfo(c.in.record("info", kMessageInfoClass));
  c.open(conn);
  to = checkedRecipient(c, to);
  checkMessage(info);
  if (to.kind == kPartyBroker) {
    // Control messages to the broker do what the job operation does for
    // the sender, and answer with its result.
    void (*action)(Call&, const std::string&) = nullptr;
    if (info.type == "PAUSE_JOB")
      action = pauseJob;
    else if (info.type == "RESUME_JOB")
      action = resumeJob;
    else if (info.type == "CANCEL_JOB")
      action = cancelJob;
    if (action) {
      std::string job = jobIdOf(info.body);
      if (job.empty()) throw Fail{Res::BadMessageInfo};
      action(c, job);
    } else if (info.type == "BIND_PROVIDER") {
      // A command, kept in the provider record rather than as a message.
      bindProvider(c, info.body);
      return;
    }
  }
  storeMessage(c, senderOf(c.me), to, info.body, info.type);
}

void SubmitReply(Call& c) {
  std::string conn = c.in.connectionId();
  std::string id = c.in.messageId("messageID");
  MessageInfo info = readMessageInfo(c.in.record("info", kMessageInfoClass));
  c.open(conn);
  StoredMessage orig = requireMessage(c, id);
  if (!mayReceive(c.me, orig)) throw Fail{Res::NotYourMessage};
  if (orig.info.from.kind == kPartyBroker) throw Fail{Res::BadRecipient};
  checkMessage(info);
  // A reply to a user goes to the account that sent the original, not to
  // whichever account has its name now.
  storeMessage(c, senderOf(c.me), orig.info.from, info.body, info.type, orig.info.id,
               orig.info.from.kind == kPartyUser ? (orig.fromAccount > 0 ? orig.fromAccount : -1) : 0);
}

void ListMessages(Call& c) {
  std::string conn = c.in.connectionId();
  MessageInfo f = readMessageInfo(c.in.record("info", kMessageInfoClass));
  c.open(conn);
  Party me = senderOf(c.me);
  std::vector<std::string> ids = textColumn(c.db.query(
      "SELECT id FROM messages WHERE (?1 = '' OR id = ?1) AND (?2 = '' OR type = ?2) "
      "AND (?3 = '' OR from_name = ?3) AND (?4 = '' OR from_service = ?4) "
      "AND (?5 IN (0, -1) OR from_kind = ?5) AND (?6 = '' OR to_name = ?6) "
      "AND (?7 = '' OR to_service = ?7) AND (?8 IN (0, -1) OR to_kind = ?8) "
      "AND (?9 = 1 OR (from_kind = ?10 AND from_name = ?11 AND from_service = ?12 AND from_account = ?17) "
      "OR " MAY_RECEIVE(13, 14, 15, 16) ") ORDER BY seq",
      f.id, f.type, f.from.name, f.from.service, f.from.kind, f.to.name, f.to.service, f.to.kind, c.me.admin, me.kind,
      me.name, me.service, c.me.userId, c.me.isProvider(), c.me.service, c.me.provider, c.me.userId));
  writeIdList(c, "MessagesAsString", "MessageID", ids, Res::NoMessages);
}

void ListMyMessages(Call& c) {
  c.open(c.in.connectionId());
  std::vector<std::string> ids =
      textColumn(c.db.query("SELECT id FROM messages WHERE accepted = 0 AND " MAY_RECEIVE(1, 2, 3, 4) " ORDER BY seq",
                            c.me.userId, c.me.isProvider(), c.me.service, c.me.provider));
  writeIdList(c, "MessagesAsString", "MessageID", ids, Res::NoMessages);
}

}  // namespace jexbroker
