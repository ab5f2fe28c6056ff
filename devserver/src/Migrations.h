#pragma once

#include <optional>

class Database;

// Number of schema steps this program knows.
int latestSchemaVersion();

// Brings the schema up to the newest version (or to `upToVersion`, to recreate the file an
// older program left); each step runs in its own transaction.
void migrate(Database &db, std::optional<int> upToVersion = std::nullopt);

// Deletes every row of every table (the schema stays).
void clearAllData(Database &db);
