#pragma once

class Clock;
class Database;

// Fills an empty database with a living community: server status, announcements in
// every channel, players with linked accounts, guilds, titles and points.
// The caller holds the transaction.
void seedDatabase(Database &db, const Clock &clock);

// True once seeding (or an explicit empty reset) has run on this database.
bool isSeeded(Database &db);
void markSeeded(Database &db);
