#pragma once

#include "Json.h"

#include <filesystem>
#include <string>

class Clock;
class Database;

// Fills an empty database with a living community: server status, announcements in
// every channel, players with linked accounts, devices, guilds, titles, points, coins, album
// posts and trade requests. Links in announcements lead to `publicBaseUrl`; guild icons are
// written to `guildIconDir`, album pictures to `postImageDir`. The caller holds the transaction.
void seedDatabase(Database &db, const Clock &clock, const std::string &publicBaseUrl,
                  const std::filesystem::path &guildIconDir, const std::filesystem::path &postImageDir);

// A load for measuring the guild screens: 500 public guilds with scores, every third with an
// icon, each with a master, and one public guild of 300 members (most with a game account).
// Loading it again changes nothing. Answers what it holds. The caller holds the transaction.
Json loadGuildBenchmark(Database &db, const Clock &clock, const std::filesystem::path &guildIconDir);

// True once seeding (or an explicit empty reset) has run on this database.
bool isSeeded(Database &db);
void markSeeded(Database &db);
