/*
 * Keeps the reachable state as a row in the meta table, where absence means reachable, and marks
 * waiting grants as delivered. Both live in the database, so they outlast a restart.
 */
#include "GameServer.h"

#include "Clock.h"
#include "Database.h"

namespace gameserver {

bool reachable(Database &db)
{
    // Only the row's existence counts; its value is never read.
    return db.scalar("SELECT 1 FROM meta WHERE key = 'game_server_unreachable'") == std::nullopt;
}

void setReachable(Database &db, bool reachable)
{
    if (reachable)
        db.run("DELETE FROM meta WHERE key = 'game_server_unreachable'");
    else
        db.run("INSERT OR REPLACE INTO meta (key, value) VALUES ('game_server_unreachable', '1')");
}

// An empty accountId is bound as NULL, which makes the account filter true for every row. Gift
// codes of accounts without a main link stay pending.
Json deliverPending(Database &db, const Clock &clock, std::optional<std::int64_t> accountId)
{
    // Gift-code items go to the main game account the player has when they are delivered.
    db.run("UPDATE gift_code_redemptions SET mc_granted = 1, granted_at = ?,"
           " granted_mc_uuid = (SELECT mc_uuid FROM minecraft_links m"
           "   WHERE m.account_id = gift_code_redemptions.account_id AND m.account_type = 'main')"
           " WHERE mc_granted = 0 AND (? IS NULL OR account_id = ?)"
           " AND EXISTS (SELECT 1 FROM minecraft_links m"
           "   WHERE m.account_id = gift_code_redemptions.account_id AND m.account_type = 'main')",
           clock.nowIso(), accountId, accountId);
    // Read before the next UPDATE, which would replace the count.
    const auto giftCodes = db.changes();
    // Store perks go to the game account chosen at redemption.
    db.run("UPDATE coin_history SET status = 'granted'"
           " WHERE status = 'pending' AND type = 'redeem' AND (? IS NULL OR account_id = ?)",
           accountId, accountId);
    const auto storePerks = db.changes();
    return {{"gift_codes", giftCodes}, {"store", storePerks}};
}

} // namespace gameserver
