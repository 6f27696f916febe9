// The database file: opening it with the broker's PRAGMAs, creating the
// schema in a new file, bringing a file of schema version 1 up to date and
// refusing a file of another schema version.
//
// Version 2 stores each connection id only as its keyed hash (the key, 32
// random bytes, is in the meta table) and adds the account a provider is
// bound to (providers.account, NULL for none). A version 1 file is
// migrated at open: its clear ids are replaced by their hashes, so that
// connections live before the upgrade keep working, providers are left
// unbound, and the file is rewritten (VACUUM, WAL truncated) so that no
// clear id stays behind in free pages.
//
// Version 3 gives every account an id (users.id, AUTOINCREMENT, so never
// handed out again) and makes provider bindings (providers.account_id), job
// and batch ownership (owner_id), message senders and user recipients
// (from_account, to_account) and profile creators (creator_id) refer to it;
// the names stay beside them for display. So what hung on a deleted account
// belongs to no live account, and a new account with an old name starts
// with nothing. A version 2 file is migrated at open in one transaction
// (version 1 first goes to 2).
#pragma once

#include <string>

#include "Db.h"

namespace jexbroker {

constexpr int kSchemaVersion = 3;

enum class OpenResult { Ok, OtherVersion };

// Opens path (or ":memory:") with journal_mode=WAL, synchronous=FULL,
// foreign_keys=ON and secure_delete=ON, creates the schema when the
// database holds no table, migrates versions 1 and 2, and returns the connection
// id key in idKey. Throws DbError when SQLite fails.
OpenResult openStore(Db& db, const std::string& path, std::string& idKey);

}  // namespace jexbroker
