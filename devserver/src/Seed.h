#pragma once

#include <string>

class Clock;
class Database;

// Fills an empty database with a living community: server status, announcements in
// every channel, players with linked accounts, devices, guilds, titles, points and coins.
// Links in announcements lead to `publicBaseUrl`. The caller holds the transaction.
void seedDatabase(Database &db, const Clock &clock, const std::string &publicBaseUrl);

// True once seeding (or an explicit empty reset) has run on this database.
bool isSeeded(Database &db);
void markSeeded(Database &db);
