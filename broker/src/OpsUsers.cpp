// The user accounts: passwords, records, adding, deleting and listing.
#include "Catalog.h"
#include "Names.h"
#include "Ops.h"
#include "OpsLists.h"
#include "RecordIO.h"

namespace jexbroker {

namespace {

std::optional<UserInfo> loadUser(Db& db, const std::string& name) {
  Query q = db.query("SELECT name, is_admin, real_name, email, phone FROM users WHERE name = ?", name);
  if (!q.next()) return std::nullopt;
  return UserInfo{q.s(0), q.i(1) != 0, q.s(2), q.s(3), q.s(4)};
}

UserInfo requireUser(Db& db, const std::string& name) {
  auto u = loadUser(db, name);
  if (!u) throw Fail{Res::UnknownUser};
  return *u;
}

// A password argument, wiped when it goes away.
Secret readPassword(Call& c, bool& encrypted) {
  Rec pw = c.in.record("password", kPasswordClass);
  encrypted = pw.boolean("isEncrypted");
  return Secret(pw.text("iPassword"));
}

// Opens the call and runs checks, refuses an unacceptable password, then
// hashes it without the lock (wiping the clear text) and opens the call and
// runs checks again before the caller stores the hash it returns.
template <class Checks>
std::string checkedHash(Call& c, const std::string& conn, Secret& password, bool encrypted, Checks checks) {
  c.open(conn);
  checks();
  if (!passwordAcceptable(password.str(), encrypted)) throw Fail{Res::BadPassword};
  c.commit();
  std::string hash = c.env.hasher.hash(password.str());
  password.wipe();
  c.open(conn);
  checks();
  return hash;
}

}  // namespace

void ChangePassword(Call& c) {
  std::string conn = c.in.connectionId();
  std::string user = c.in.text("userName");
  bool encrypted = false;
  Secret password = readPassword(c, encrypted);
  std::string hash = checkedHash(c, conn, password, encrypted, [&] {
    c.requireSelfOrAdmin(user);
    requireUser(c.db, user);
  });
  c.db.run("UPDATE users SET pw_hash = ? WHERE name = ?", hash, user);
}

void GetUserInfo(Call& c) {
  std::string conn = c.in.connectionId();
  std::string user = c.in.text("userName");
  c.open(conn);
  c.requireSelfOrAdmin(user);
  UserInfo u = requireUser(c.db, user);
  c.out.top().record("info", "UserInfo", [&](Emitter& e) { writeUserInfo(e, u); });
}

void DeleteUser(Call& c) {
  std::string conn = c.in.connectionId();
  std::string user = c.in.text("userName");
  c.open(conn);
  c.requireAdmin();
  UserInfo u = requireUser(c.db, user);
  // An administrator must lose the flag first; the last one never does.
  if (u.admin) throw Fail{Res::CantDeleteAdministrator};
  // Its bindings go and its mailbox with them; its jobs, batches, profiles
  // and sent messages stay, owned by an id no account will have again, so
  // only administrators reach them (and a new account of the same name
  // starts with nothing).
  std::int64_t id = c.db.scalar(0, "SELECT id FROM users WHERE name = ?", user);
  c.db.run("UPDATE providers SET account_id = NULL WHERE account_id = ?", id);
  c.db.run("DELETE FROM messages WHERE to_kind = 0 AND to_account = ?", id);
  c.db.run("DELETE FROM users WHERE id = ?", id);  // its connections follow by cascade
}

void AddUser(Call& c) {
  std::string conn = c.in.connectionId();
  std::string user = c.in.text("userName");
  bool encrypted = false;
  Secret password = readPassword(c, encrypted);
  std::string hash = checkedHash(c, conn, password, encrypted, [&] {
    c.requireAdmin();
    requireName(user, Res::BadUserInfo);
    if (loadUser(c.db, user)) throw Fail{Res::UserExists};
  });
  c.db.run(
      "INSERT INTO users (name, pw_hash, is_admin, real_name, email, phone) "
      "VALUES (?, ?, 0, '', '', '')",
      user, hash);
  UserInfo u{user, false, "", "", ""};
  c.out.top().record("info", "UserInfo", [&](Emitter& e) { writeUserInfo(e, u); });
}

void SetUserInfo(Call& c) {
  std::string conn = c.in.connectionId();
  std::string user = c.in.text("userName");
  UserInfo info = readUserInfo(c.in.record("info", kUserInfoClass));
  c.open(conn);
  c.requireSelfOrAdmin(user);
  UserInfo current = requireUser(c.db, user);
  if (!c.me.admin && info.admin != current.admin) throw Fail{Res::InsufficientPrivileges};
  if ((!info.name.empty() && info.name != user) || !fitsText(info.realName) || !fitsText(info.email) ||
      !fitsText(info.phone))
    throw Fail{Res::BadUserInfo};
  if (current.admin && !info.admin && c.db.scalar(0, "SELECT COUNT(*) FROM users WHERE is_admin = 1") <= 1)
    throw Fail{Res::CantDeleteAdministrator};
  c.db.run("UPDATE users SET is_admin = ?, real_name = ?, email = ?, phone = ? WHERE name = ?", info.admin,
           info.realName, info.email, info.phone, user);
}

void ListUsers(Call& c) {
  c.open(c.in.connectionId());
  writeNameList(c, "UsersAsString", textColumn(c.db.query("SELECT name FROM users ORDER BY name")), Res::NoKnownUsers);
}

void ListUsersInfo(Call& c) {
  c.open(c.in.connectionId());
  ListDocument list("UserInfo");
  Query q = c.db.query("SELECT name, is_admin, real_name, email, phone FROM users ORDER BY name");
  while (q.next()) {
    UserInfo u{q.s(0), q.i(1) != 0, q.s(2), q.s(3), q.s(4)};
    // Contact details of other users go to administrators only.
    if (!c.me.admin && u.name != c.me.user) u.realName.clear(), u.email.clear(), u.phone.clear();
    list.addRecord([&](Emitter& e) { writeUserInfo(e, u); });
  }
  if (list.empty()) throw Fail{Res::NoKnownUsers};
  c.out.cdataMember("UsersAsString", list.finish());
}

void ListConnectedUsers(Call& c) {
  c.open(c.in.connectionId());
  writeNameList(c, "ConUsersAsString",
                textColumn(c.db.query("SELECT DISTINCT user_name FROM connections WHERE "
                                      "last_seen_ms >= ? ORDER BY user_name",
                                      c.liveSince())),
                Res::NoConnectedUsers);
}

}  // namespace jexbroker
