#include "Schema.h"

#include <sodium.h>

#include <vector>

#include "Log.h"
#include "Passwords.h"

namespace jexbroker {

namespace {

// Times are milliseconds since 1970 UTC; Base64 fields are stored decoded as
// BLOBs; AUTOINCREMENT keeps a deleted row's number from being handed out
// again, so ids "J" + seq, "B" + seq and "M" + seq are never reused.
const char kSchema[] = R"SQL(
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE NOT NULL,
  pw_hash TEXT NOT NULL, is_admin INT, real_name TEXT, email TEXT, phone TEXT);
CREATE TABLE connections (id TEXT PRIMARY KEY, kind INT,
  user_name TEXT REFERENCES users (name) ON DELETE CASCADE, service TEXT, provider TEXT,
  application TEXT, machine TEXT, ip TEXT, port INT, created_ms INT, last_seen_ms INT);
CREATE TABLE param_lists (id INTEGER PRIMARY KEY, version INT DEFAULT 0);
CREATE TABLE params (list_id INT REFERENCES param_lists ON DELETE CASCADE, pos INT,
  name TEXT, value BLOB, type_id TEXT, prim_type TEXT, ui_name TEXT, ui_description TEXT,
  required INT, can_be_array INT, constraints TEXT, PRIMARY KEY (list_id, pos));
CREATE TABLE services (name TEXT PRIMARY KEY, ui_name TEXT, ui_description TEXT,
  version TEXT, manufacturer TEXT, gui_url TEXT, superclass TEXT, superclass_version TEXT,
  in_list INT REFERENCES param_lists, out_list INT REFERENCES param_lists);
CREATE TABLE service_types (service TEXT REFERENCES services ON DELETE CASCADE, pos INT,
  type_id TEXT, prim_type TEXT, PRIMARY KEY (service, pos));
CREATE TABLE providers (service TEXT REFERENCES services ON DELETE CASCADE, name TEXT,
  machine_name TEXT, application_name TEXT, machine_ip TEXT, private_info BLOB,
  account_id INT, PRIMARY KEY (service, name));
CREATE TABLE jobs (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT UNIQUE NOT NULL,
  batch_id TEXT, service TEXT, user_name TEXT, consumer TEXT, name BLOB, priority INT,
  state INT, done_state INT, provider TEXT, preferred_provider TEXT, ignore_results INT,
  start_ms INT, submit_ms INT, state_ms INT, complete_ms INT,
  st_percent REAL, st_ms_left INT, st_items_done INT, st_total_items INT, st_name TEXT,
  st_detail TEXT, err_description TEXT, err_severity INT, nt_address TEXT, nt_port INT,
  nt_type INT, nt_errors INT, nt_complete INT, update_count INT, updates_done INT,
  params INT REFERENCES param_lists, results INT REFERENCES param_lists, owner_id INT);
CREATE INDEX jobs_queue ON jobs (service, state, priority DESC, submit_ms, seq);
CREATE INDEX jobs_user ON jobs (user_name, state);
CREATE INDEX jobs_owner ON jobs (owner_id, state);
CREATE TABLE batches (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT UNIQUE NOT NULL,
  name TEXT, user_name TEXT, owner_id INT);
CREATE TABLE batch_jobs (batch_id TEXT, pos INT, job_id TEXT, PRIMARY KEY (batch_id, pos));
CREATE TABLE messages (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT UNIQUE NOT NULL,
  from_kind INT, from_name TEXT, from_service TEXT, to_kind INT, to_name TEXT,
  to_service TEXT, body BLOB, type TEXT, reply_to TEXT, submitted_ms INT,
  accepted INT DEFAULT 0, accepted_by TEXT, accepted_ms INT, from_account INT, to_account INT);
CREATE TABLE profiles (service TEXT REFERENCES services ON DELETE CASCADE, name TEXT,
  creator TEXT, params INT REFERENCES param_lists, creator_id INT, PRIMARY KEY (service, name));
INSERT INTO meta (key, value) VALUES ('schema_version', '3');
)SQL";

// Version 2 to 3: accounts get ids (users rebuilt with an AUTOINCREMENT key,
// connections with their reference to the name), and what referred to an
// account by name refers to its id. Rows whose name has no account any more
// get none (NULL), so they belong to no live account.
const char kToVersion3[] = R"SQL(
CREATE TABLE users_v3 (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE NOT NULL,
  pw_hash TEXT NOT NULL, is_admin INT, real_name TEXT, email TEXT, phone TEXT);
INSERT INTO users_v3 (name, pw_hash, is_admin, real_name, email, phone)
  SELECT name, pw_hash, is_admin, real_name, email, phone FROM users ORDER BY rowid;
CREATE TABLE connections_v3 (id TEXT PRIMARY KEY, kind INT,
  user_name TEXT REFERENCES users (name) ON DELETE CASCADE, service TEXT, provider TEXT,
  application TEXT, machine TEXT, ip TEXT, port INT, created_ms INT, last_seen_ms INT);
INSERT INTO connections_v3 SELECT id, kind, user_name, service, provider, application, machine, ip, port,
  created_ms, last_seen_ms FROM connections;
DROP TABLE connections;
DROP TABLE users;
ALTER TABLE users_v3 RENAME TO users;
ALTER TABLE connections_v3 RENAME TO connections;
ALTER TABLE providers ADD COLUMN account_id INT;
UPDATE providers SET account_id = (SELECT id FROM users WHERE users.name = providers.account);
ALTER TABLE providers DROP COLUMN account;
ALTER TABLE jobs ADD COLUMN owner_id INT;
UPDATE jobs SET owner_id = (SELECT id FROM users WHERE users.name = jobs.user_name);
CREATE INDEX jobs_owner ON jobs (owner_id, state);
ALTER TABLE batches ADD COLUMN owner_id INT;
UPDATE batches SET owner_id = (SELECT id FROM users WHERE users.name = batches.user_name);
ALTER TABLE messages ADD COLUMN from_account INT;
ALTER TABLE messages ADD COLUMN to_account INT;
UPDATE messages SET from_account = (SELECT id FROM users WHERE users.name = messages.from_name)
  WHERE from_kind = 0;
UPDATE messages SET from_account = (SELECT account_id FROM providers p
  WHERE p.service = messages.from_service AND p.name = messages.from_name) WHERE from_kind = 1;
UPDATE messages SET to_account = (SELECT id FROM users WHERE users.name = messages.to_name)
  WHERE to_kind = 0;
ALTER TABLE profiles ADD COLUMN creator_id INT;
UPDATE profiles SET creator_id = (SELECT id FROM users WHERE users.name = profiles.creator);
UPDATE meta SET value = '3' WHERE key = 'schema_version';
)SQL";

// sodium_bin2hex writes two digits per byte and a terminating NUL, so the buffer is one longer
// than the text and the NUL is popped afterwards. A 32-byte key takes a 65-character buffer and
// yields 64 digits.
std::string toHex(const std::string& bytes) {
  std::string hex(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  hex.pop_back();
  return hex;
}

// Accepts only text that decodes completely to exactly crypto_generichash_KEYBYTES (32) bytes,
// that is 64 hex digits. No characters are skipped, so a space or separator makes it fail. bytes
// is overwritten even when the result is false.
bool fromHex(const std::string& hex, std::string& bytes) {
  bytes.assign(hex.size() / 2, '\0');
  std::size_t n = 0;
  return sodium_hex2bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), hex.c_str(), hex.size(), nullptr,
                        &n, nullptr) == 0 &&
         n == bytes.size() && n == crypto_generichash_KEYBYTES;
}

// Version 1 to 2, in one transaction.
void migrateFromVersion1(Db& db, const std::string& key) {
  // IMMEDIATE takes the write lock at the start, so no other connection can add or change rows
  // between reading the ids and replacing them.
  db.exec("BEGIN IMMEDIATE");
  try {
    // Existing rows get NULL here, which the step to version 3 turns into a NULL account_id
    // because NULL matches no user name.
    db.exec("ALTER TABLE providers ADD COLUMN account TEXT");
    // The ids are collected before any is changed. Updating the primary key while a SELECT walks
    // the same table could return a row again under its new id, and it would then be hashed twice.
    std::vector<std::string> ids;
    {
      Query q = db.query("SELECT id FROM connections");
      while (q.next()) ids.push_back(q.s(0));
    }
    for (const std::string& id : ids)
      db.run("UPDATE connections SET id = ? WHERE id = ?", connectionIdHash(key, id), id);
    // The key must be committed together with the hashes made from it: if it were lost, no clear
    // id could be matched to its stored row again.
    db.run("INSERT INTO meta (key, value) VALUES ('connection_id_key', ?)", toHex(key));
    db.exec("UPDATE meta SET value = '2' WHERE key = 'schema_version'");
    db.exec("COMMIT");
  } catch (...) {
    db.exec("ROLLBACK");
    throw;
  }
  // Rewrite the file so that the clear ids leave its free pages and the WAL.
  db.exec("VACUUM");
  // In WAL mode VACUUM writes the rebuilt pages to the WAL first, so the checkpoint has to follow
  // it to move them into the main file and cut the WAL to zero length.
  db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  logLine(
      "database migrated to schema version 2: connection ids are stored as keyed hashes; "
      "providers are bound to no account until an administrator binds them");
}

// Version 2 to 3, in one transaction. The references to the rebuilt users
// table are checked before the commit; foreign keys are off meanwhile, so
// that dropping the old table deletes no connection.
void migrateFromVersion2(Db& db) {
  db.exec("PRAGMA foreign_keys=OFF");
  db.exec("BEGIN IMMEDIATE");
  try {
    // The order within the script matters. Users are copied in rowid order into an empty table, so
    // rowids 2, 5 and 9 become ids 1, 2 and 3, and the later UPDATEs look these up by name.
    // providers.account_id is filled before the messages sent by providers, which take their
    // from_account from it.
    db.exec(kToVersion3);
    // The check returns a row for each broken reference, so any row at all means failure. Throwing
    // here reaches the handler below, which rolls back to an intact version 2.
    if (db.exists("PRAGMA foreign_key_check(connections)"))
      throw DbError("a connection names no account after the migration");
    db.exec("COMMIT");
  } catch (...) {
    db.exec("ROLLBACK");
    db.exec("PRAGMA foreign_keys=ON");
    throw;
  }
  db.exec("PRAGMA foreign_keys=ON");
  logLine(
      "database migrated to schema version 3: accounts have ids that are never reused; provider bindings, "
      "jobs, batches, message senders and recipients and profiles refer to them");
}

}  // namespace

// idKey is meaningful only when the result is Ok; on OtherVersion it may already have been
// overwritten. OtherVersion covers a database without a meta table, a missing or unknown version,
// and a key that is absent or does not decode.
OpenResult openStore(Db& db, const std::string& path, std::string& idKey) {
  db.open(path);
  // WAL with synchronous=FULL: a reply only acknowledges what is on disk, also
  // across a power loss before the next checkpoint (NORMAL would not).
  db.exec("PRAGMA journal_mode=WAL");
  db.exec("PRAGMA synchronous=FULL");
  // SQLite keeps this setting per connection, not in the file, so the ON DELETE CASCADE clauses
  // depend on it being set at each open.
  db.exec("PRAGMA foreign_keys=ON");
  // A statement that meets another connection's lock retries for up to 5000 ms before it fails.
  db.exec("PRAGMA busy_timeout=5000");
  // Deleted content is overwritten, not left in free pages.
  db.exec("PRAGMA secure_delete=ON");
  bool empty = !db.exists("SELECT 1 FROM sqlite_master WHERE type='table'");
  if (empty) {
    idKey = newConnectionIdKey();
    // Tables, version and key appear together or not at all. After a rollback the database still
    // holds no table, so the next open creates it afresh; tables without a key would be refused
    // from then on.
    db.exec("BEGIN IMMEDIATE");
    try {
      db.exec(kSchema);
      db.run("INSERT INTO meta (key, value) VALUES ('connection_id_key', ?)", toHex(idKey));
      db.exec("COMMIT");
    } catch (...) {
      db.exec("ROLLBACK");
      throw;
    }
    return OpenResult::Ok;
  }
  // Looked up first because selecting from a missing table is an SQL error, whereas a database
  // belonging to something else should be reported as OtherVersion.
  if (!db.exists("SELECT 1 FROM sqlite_master WHERE type='table' AND name='meta'")) return OpenResult::OtherVersion;
  std::string version;
  {
    // The block ends this query before a migration starts, since SQLite refuses VACUUM while
    // another statement is in progress.
    Query q = db.query("SELECT value FROM meta WHERE key='schema_version'");
    if (!q.next()) return OpenResult::OtherVersion;
    version = q.s(0);
  }
  // The steps chain through the local version string: "1" runs both and ends as "3", "2" enters at
  // the second, and "4" skips both and is refused below.
  if (version == "1") {
    idKey = newConnectionIdKey();
    migrateFromVersion1(db, idKey);
    version = "2";
  }
  if (version == "2") {
    migrateFromVersion2(db);
    version = "3";
  }
  // Raising kSchemaVersion also needs a new step above and the new number in kSchema; otherwise
  // existing files, and new ones from their second open, would be refused here.
  if (version != std::to_string(kSchemaVersion)) return OpenResult::OtherVersion;
  Query q = db.query("SELECT value FROM meta WHERE key='connection_id_key'");
  // After a migration from version 1 this reads back the key just stored, so idKey keeps the value
  // the ids were hashed with.
  if (!q.next() || !fromHex(q.s(0), idKey)) return OpenResult::OtherVersion;
  return OpenResult::Ok;
}

}  // namespace jexbroker
