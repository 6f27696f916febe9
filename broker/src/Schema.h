// The database file: opening it with the broker's PRAGMAs, creating the
// schema in a new file and refusing a file of another schema version.
#pragma once

#include <string>

#include "Db.h"

namespace jexbroker {

constexpr int kSchemaVersion = 1;

enum class OpenResult { Ok, OtherVersion };

// Opens path (or ":memory:") with journal_mode=WAL, synchronous=FULL and
// foreign_keys=ON, and creates the schema when the database holds no table.
// Throws DbError when SQLite fails.
OpenResult openStore(Db& db, const std::string& path);

}  // namespace jexbroker
