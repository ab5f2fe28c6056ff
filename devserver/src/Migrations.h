#pragma once

class Database;

// Brings the schema up to the newest version; each step runs in its own transaction.
void migrate(Database &db);

// Deletes every row of every table (the schema stays).
void clearAllData(Database &db);
