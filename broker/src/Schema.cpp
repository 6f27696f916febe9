#include "Schema.h"

namespace jexbroker {

namespace {

// Times are milliseconds since 1970 UTC; Base64 fields are stored decoded as
// BLOBs; AUTOINCREMENT keeps a deleted row's number from being handed out
// again, so ids "J" + seq, "B" + seq and "M" + seq are never reused.
const char kSchema[] = R"SQL(
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE users (name TEXT PRIMARY KEY, pw_hash TEXT NOT NULL, is_admin INT,
  real_name TEXT, email TEXT, phone TEXT);
CREATE TABLE connections (id TEXT PRIMARY KEY, kind INT,
  user_name TEXT REFERENCES users ON DELETE CASCADE, service TEXT, provider TEXT,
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
  PRIMARY KEY (service, name));
CREATE TABLE jobs (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT UNIQUE NOT NULL,
  batch_id TEXT, service TEXT, user_name TEXT, consumer TEXT, name BLOB, priority INT,
  state INT, done_state INT, provider TEXT, preferred_provider TEXT, ignore_results INT,
  start_ms INT, submit_ms INT, state_ms INT, complete_ms INT,
  st_percent REAL, st_ms_left INT, st_items_done INT, st_total_items INT, st_name TEXT,
  st_detail TEXT, err_description TEXT, err_severity INT, nt_address TEXT, nt_port INT,
  nt_type INT, nt_errors INT, nt_complete INT, update_count INT, updates_done INT,
  params INT REFERENCES param_lists, results INT REFERENCES param_lists);
CREATE INDEX jobs_queue ON jobs (service, state, priority DESC, submit_ms, seq);
CREATE INDEX jobs_user ON jobs (user_name, state);
CREATE TABLE batches (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT UNIQUE NOT NULL,
  name TEXT, user_name TEXT);
CREATE TABLE batch_jobs (batch_id TEXT, pos INT, job_id TEXT, PRIMARY KEY (batch_id, pos));
CREATE TABLE messages (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT UNIQUE NOT NULL,
  from_kind INT, from_name TEXT, from_service TEXT, to_kind INT, to_name TEXT,
  to_service TEXT, body BLOB, type TEXT, reply_to TEXT, submitted_ms INT,
  accepted INT DEFAULT 0, accepted_by TEXT, accepted_ms INT);
CREATE TABLE profiles (service TEXT REFERENCES services ON DELETE CASCADE, name TEXT,
  creator TEXT, params INT REFERENCES param_lists, PRIMARY KEY (service, name));
INSERT INTO meta (key, value) VALUES ('schema_version', '1');
)SQL";

}  // namespace

OpenResult openStore(Db& db, const std::string& path) {
  db.open(path);
  // WAL with synchronous=FULL: a reply only acknowledges what is on disk, also
  // across a power loss before the next checkpoint (NORMAL would not).
  db.exec("PRAGMA journal_mode=WAL");
  db.exec("PRAGMA synchronous=FULL");
  db.exec("PRAGMA foreign_keys=ON");
  db.exec("PRAGMA busy_timeout=5000");
  bool empty = !db.exists("SELECT 1 FROM sqlite_master WHERE type='table'");
  if (empty) {
    db.exec("BEGIN IMMEDIATE");
    try {
      db.exec(kSchema);
      db.exec("COMMIT");
    } catch (...) {
      db.exec("ROLLBACK");
      throw;
    }
    return OpenResult::Ok;
  }
  if (!db.exists("SELECT 1 FROM sqlite_master WHERE type='table' AND name='meta'"))
    return OpenResult::OtherVersion;
  Query q = db.query("SELECT value FROM meta WHERE key='schema_version'");
  if (!q.next() || q.s(0) != std::to_string(kSchemaVersion)) return OpenResult::OtherVersion;
  return OpenResult::Ok;
}

}  // namespace jexbroker
