/*
 * Builds and upgrades the SQLite schema from an ordered list of SQL scripts, and can empty the
 * tables again. The version stored in the database counts the steps already applied, so it doubles
 * as the index of the next script to run. Upgrading reads that number, runs the later scripts one
 * by one and stores the new number along with each. Emptying takes the table names from the live
 * schema, so a table added by a new step is covered without a change there.
 */
#include "Migrations.h"

#include "Database.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Append new steps at the end; never edit a step that has shipped.
const std::vector<const char *> &steps()
{
    // The position in this list is the version: the script at index 0 takes a database from
    // version 0 to 1. Scripts build on earlier ones, as step 4 adds icon_file to the guilds table
    // of step 1, so their order matters. They also meet tables that already hold rows: a NOT NULL
    // column added by ALTER TABLE needs a default, as coins has 0 in step 3. Step 7 tightens a
    // CHECK and adds a composite foreign key, which ALTER TABLE ADD COLUMN cannot do, so it copies
    // the rows into a new table, drops the old one and renames.
    static const std::vector<const char *> all = {
        // 1: accounts, links, server information and the community data the account record reads.
        R"sql(
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);

CREATE TABLE accounts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    uid TEXT NOT NULL UNIQUE,
    email TEXT,
    is_banned INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL
);

CREATE TABLE account_providers (
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    provider TEXT NOT NULL,
    PRIMARY KEY (account_id, provider)
);

CREATE TABLE devices (
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    udid TEXT NOT NULL,
    platform TEXT NOT NULL,
    first_seen TEXT NOT NULL,
    last_seen TEXT NOT NULL,
    PRIMARY KEY (account_id, udid)
);

CREATE TABLE minecraft_links (
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    account_type TEXT NOT NULL CHECK (account_type IN ('main', 'sub')),
    mc_uuid TEXT NOT NULL UNIQUE,
    mc_name TEXT NOT NULL,
    linked_at TEXT NOT NULL,
    PRIMARY KEY (account_id, account_type)
);
CREATE INDEX minecraft_links_name ON minecraft_links (mc_name COLLATE NOCASE);

CREATE TABLE minecraft_unlinks (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    account_type TEXT NOT NULL,
    mc_uuid TEXT NOT NULL,
    mc_name TEXT NOT NULL,
    unlinked_at TEXT NOT NULL
);
CREATE INDEX minecraft_unlinks_uuid ON minecraft_unlinks (mc_uuid, unlinked_at);

CREATE TABLE link_codes (
    code TEXT PRIMARY KEY,
    mc_uuid TEXT NOT NULL,
    mc_name TEXT NOT NULL,
    created_at TEXT NOT NULL,
    expires_at TEXT NOT NULL,
    used_at TEXT
);

CREATE TABLE discord_links (
    account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    global_name TEXT,
    supporter_role_granted INTEGER,
    role_error TEXT,
    linked_at TEXT NOT NULL
);

CREATE TABLE discord_link_states (
    state TEXT PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    expires_at TEXT NOT NULL
);

CREATE TABLE server_status (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    status TEXT NOT NULL,
    online_count INTEGER NOT NULL,
    players TEXT NOT NULL
);

CREATE TABLE announcements (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    channel TEXT NOT NULL CHECK (channel IN ('admin', 'shop', 'event')),
    title TEXT NOT NULL,
    content TEXT NOT NULL,
    published_at TEXT NOT NULL
);
CREATE INDEX announcements_channel ON announcements (channel, published_at);

CREATE TABLE guilds (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    detail TEXT,
    icon_url TEXT,
    board TEXT,
    visibility TEXT NOT NULL DEFAULT 'private' CHECK (visibility IN ('public', 'private')),
    formed_at TEXT NOT NULL
);

CREATE TABLE guild_members (
    guild_id INTEGER NOT NULL REFERENCES guilds(id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL UNIQUE REFERENCES accounts(id) ON DELETE CASCADE,
    role TEXT NOT NULL CHECK (role IN ('master', 'officer', 'member')),
    joined_at TEXT NOT NULL,
    PRIMARY KEY (guild_id, account_id)
);

CREATE TABLE titles (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    icon_url TEXT,
    description TEXT NOT NULL DEFAULT ''
);

CREATE TABLE account_titles (
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    title_id INTEGER NOT NULL REFERENCES titles(id) ON DELETE CASCADE,
    acquired_at TEXT NOT NULL,
    PRIMARY KEY (account_id, title_id)
);

CREATE TABLE equipped_titles (
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    slot INTEGER NOT NULL CHECK (slot BETWEEN 1 AND 3),
    title_id INTEGER NOT NULL REFERENCES titles(id) ON DELETE CASCADE,
    PRIMARY KEY (account_id, slot)
);

CREATE TABLE point_transactions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    target TEXT NOT NULL CHECK (target IN ('main', 'sub')),
    amount INTEGER NOT NULL,
    reason TEXT NOT NULL,
    occurred_at TEXT NOT NULL
);
CREATE INDEX point_transactions_account ON point_transactions (account_id, target, occurred_at);

CREATE TABLE subscriptions (
    account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    product_id INTEGER NOT NULL,
    product_name TEXT NOT NULL,
    price_coins INTEGER NOT NULL,
    target TEXT NOT NULL CHECK (target IN ('main', 'sub')),
    expires_at TEXT NOT NULL,
    auto_renew INTEGER NOT NULL DEFAULT 0,
    renew_error TEXT
);
)sql",
        // 2: one-time codes of the stand-in sign-in pages.
        R"sql(
CREATE TABLE oauth_codes (
    code TEXT PRIMARY KEY,
    provider TEXT NOT NULL,
    client_id TEXT NOT NULL,
    redirect_uri TEXT NOT NULL,
    code_challenge TEXT NOT NULL,
    scope TEXT NOT NULL,
    nonce TEXT,
    email TEXT NOT NULL,
    name TEXT NOT NULL,
    expires_at TEXT NOT NULL
);
)sql",
        // 3: coin balances, and who was on the other side of a point booking.
        R"sql(
ALTER TABLE accounts ADD COLUMN coins INTEGER NOT NULL DEFAULT 0 CHECK (coins >= 0);

ALTER TABLE point_transactions ADD COLUMN direction TEXT
    CHECK (direction IN ('purchase', 'sale', 'sent', 'received'));
ALTER TABLE point_transactions ADD COLUMN peer_name TEXT;
ALTER TABLE point_transactions ADD COLUMN peer_uuid TEXT;
)sql",
        // 4: guild icons, scores and invite codes. Icons are files named by icon_file; the
        // icon_url column of step 1 was never written and stays unused.
        R"sql(
ALTER TABLE guilds ADD COLUMN icon_file TEXT;

CREATE TABLE guild_scores (
    guild_id INTEGER PRIMARY KEY REFERENCES guilds(id) ON DELETE CASCADE,
    total REAL NOT NULL,
    size REAL NOT NULL,
    safety REAL NOT NULL,
    activity REAL NOT NULL,
    history REAL NOT NULL,
    economy REAL NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE guild_invites (
    code TEXT PRIMARY KEY,
    guild_id INTEGER NOT NULL REFERENCES guilds(id) ON DELETE CASCADE,
    created_by INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
    created_at TEXT NOT NULL,
    expires_at TEXT,
    revoked_at TEXT
);
CREATE INDEX guild_invites_guild ON guild_invites (guild_id, created_at);
)sql",
        // 5: gift codes and their redemptions. A redemption waits for the game server
        // (mc_granted 0) until the item has reached the player.
        R"sql(
CREATE TABLE gift_codes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    code TEXT NOT NULL,
    name TEXT NOT NULL,
    description TEXT,
    item TEXT NOT NULL,
    qty INTEGER NOT NULL CHECK (qty >= 1),
    starts_at TEXT,
    ends_at TEXT,
    max_redemptions INTEGER CHECK (max_redemptions >= 0),
    created_at TEXT NOT NULL
);
CREATE UNIQUE INDEX gift_codes_code ON gift_codes (code COLLATE NOCASE);

CREATE TABLE gift_code_redemptions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    gift_code_id INTEGER NOT NULL REFERENCES gift_codes(id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    redeemed_at TEXT NOT NULL,
    mc_granted INTEGER NOT NULL DEFAULT 0,
    granted_mc_uuid TEXT,
    granted_at TEXT,
    UNIQUE (gift_code_id, account_id)
);
CREATE INDEX gift_code_redemptions_account ON gift_code_redemptions (account_id, redeemed_at);
)sql",
        // 6: the perk store's catalogue and the coin history. A membership redeemed in the store
        // renews from the coin balance (store_renewal 1); one given through the control API
        // stays as it was set.
        R"sql(
CREATE TABLE store_products (
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL DEFAULT 'redeemable' CHECK (kind IN ('redeemable', 'coin_topup')),
    category INTEGER NOT NULL,
    category_label TEXT,
    category_description TEXT,
    name TEXT NOT NULL,
    price_coins INTEGER CHECK (price_coins >= 0),
    description TEXT,
    picture_colour INTEGER,
    is_subscription INTEGER,
    period_days INTEGER CHECK (period_days > 0),
    subscription_period TEXT,
    rc_product_id TEXT,
    display_order INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE coin_history (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    type TEXT NOT NULL CHECK (type IN ('deposit', 'redeem')),
    product_id INTEGER,
    title TEXT NOT NULL,
    amount INTEGER NOT NULL,
    target TEXT CHECK (target IN ('main', 'sub')),
    target_mc_name TEXT,
    status TEXT NOT NULL CHECK (status IN ('granted', 'pending', 'refunded')),
    is_subscription INTEGER NOT NULL DEFAULT 0,
    is_renewal INTEGER NOT NULL DEFAULT 0,
    source TEXT,
    occurred_at TEXT NOT NULL
);
CREATE INDEX coin_history_account ON coin_history (account_id, occurred_at);

ALTER TABLE subscriptions ADD COLUMN store_renewal INTEGER NOT NULL DEFAULT 0;
)sql",
        // 7: title categories; a card wears at most two titles, only ones its player owns (a
        // title taken away leaves the card with it); chat activity for the leaderboards.
        // Worn titles beyond the second slot, or not owned, are dropped.
        R"sql(
ALTER TABLE titles ADD COLUMN category TEXT NOT NULL DEFAULT 'other';

CREATE TABLE equipped_titles_two (
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    slot INTEGER NOT NULL CHECK (slot IN (1, 2)),
    title_id INTEGER NOT NULL,
    PRIMARY KEY (account_id, slot),
    UNIQUE (account_id, title_id),
    FOREIGN KEY (account_id, title_id) REFERENCES account_titles (account_id, title_id) ON DELETE CASCADE
);
INSERT OR IGNORE INTO equipped_titles_two (account_id, slot, title_id)
    SELECT e.account_id, e.slot, e.title_id FROM equipped_titles e
    JOIN account_titles a ON a.account_id = e.account_id AND a.title_id = e.title_id
    WHERE e.slot IN (1, 2) ORDER BY e.account_id, e.slot;
DROP TABLE equipped_titles;
ALTER TABLE equipped_titles_two RENAME TO equipped_titles;

CREATE TABLE activity_scores (
    account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    text_chat INTEGER NOT NULL DEFAULT 0 CHECK (text_chat >= 0),
    voice_chat INTEGER NOT NULL DEFAULT 0 CHECK (voice_chat >= 0),
    updated_at TEXT NOT NULL
);
)sql",
        // 8: direct messages between two accounts (the smaller account id first). A deleted
        // message stays as a tombstone without its text, so that a client's window can still be
        // told apart; how far each account has read each conversation.
        R"sql(
CREATE TABLE chat_messages (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    low_account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    high_account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    sender_account_id INTEGER NOT NULL,
    body TEXT NOT NULL,
    sent_at TEXT NOT NULL,
    deleted_at TEXT,
    CHECK (low_account_id < high_account_id),
    CHECK (sender_account_id IN (low_account_id, high_account_id))
);
CREATE INDEX chat_messages_pair ON chat_messages (low_account_id, high_account_id, id);
CREATE INDEX chat_messages_high ON chat_messages (high_account_id, id);

CREATE TABLE chat_reads (
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    peer_account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    last_read_id INTEGER NOT NULL,
    PRIMARY KEY (account_id, peer_account_id)
);
)sql",
        // 9: the album (posts, their pictures as files named by post_images.file, likes) and the
        // trade board (requests and favourites).
        R"sql(
CREATE TABLE posts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    body TEXT,
    created_at TEXT NOT NULL
);
CREATE INDEX posts_created ON posts (created_at, id);
CREATE INDEX posts_account ON posts (account_id, created_at);

CREATE TABLE post_images (
    post_id INTEGER NOT NULL REFERENCES posts(id) ON DELETE CASCADE,
    position INTEGER NOT NULL CHECK (position >= 0),
    file TEXT NOT NULL UNIQUE,
    PRIMARY KEY (post_id, position)
);

CREATE TABLE post_likes (
    post_id INTEGER NOT NULL REFERENCES posts(id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    liked_at TEXT NOT NULL,
    PRIMARY KEY (post_id, account_id)
);

CREATE TABLE trades (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    offer_item TEXT NOT NULL,
    offer_qty INTEGER NOT NULL CHECK (offer_qty > 0),
    want_item TEXT NOT NULL,
    want_qty INTEGER NOT NULL CHECK (want_qty > 0),
    note TEXT,
    status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'closed', 'withdrawn')),
    created_at TEXT NOT NULL,
    closed_at TEXT
);
CREATE INDEX trades_created ON trades (status, created_at);
CREATE INDEX trades_account ON trades (account_id, created_at);

CREATE TABLE trade_favorites (
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    trade_id INTEGER NOT NULL REFERENCES trades(id) ON DELETE CASCADE,
    created_at TEXT NOT NULL,
    PRIMARY KEY (account_id, trade_id)
);
)sql",
    };
    // The vector is static: it is built on the first call, and the reference stays valid after the
    // function returns.
    return all;
}

} // namespace

// The newest version is the length of the list: nine scripts make it 9, and appending a tenth
// raises it with no other constant to edit.
int latestSchemaVersion()
{
    return static_cast<int>(steps().size());
}

// Runs the scripts between the stored version and the target, and does nothing when the database
// is already there. A database at version 6 runs the scripts at index 6, 7 and 8 and ends at 9; an
// empty one called with upToVersion 4 runs index 0 to 3 and stops at 4. When a script throws, the
// steps committed before it stay, and a later call goes on from the last stored version.
void migrate(Database &db, std::optional<int> upToVersion)
{
    const auto &all = steps();
    // This check comes before any write. Without it a database at version 10 would skip the loop
    // below and be used as if its schema were the known one. An equal version passes, as there is
    // simply nothing left to run.
    if (db.userVersion() > static_cast<int>(all.size()))
        throw DatabaseError("the database was written by a newer devserver (schema "
                            + std::to_string(db.userVersion()) + ", this program knows "
                            + std::to_string(all.size()) + ")");
    // An absent upToVersion means the newest version, and a number above it is cut down: 20
    // becomes 9, while 4 stays 4. The cut keeps the index below inside the list. A target under
    // the stored version gives a loop with no passes, so a schema is never taken back.
    const int target = std::min(upToVersion.value_or(latestSchemaVersion()), latestSchemaVersion());
    // The stored version is read once, here; from then on the counter keeps pace with it, as each
    // pass stores the counter plus one.
    for (int version = db.userVersion(); version < target; ++version) {
        Transaction tx(db);
        // The index is one less than the step's number in the list's comments: at version 3 this
        // runs all[3], which is step 4. One entry holds several SQL statements, and all of them
        // run in this call.
        db.exec(all[static_cast<size_t>(version)]);
        // Stores the number of steps now applied, which is also the index of the next one: after
        // all[3] the version is 4.
        db.setUserVersion(version + 1);
        // Reached only when both the script and the version write went through; an exception from
        // either leaves the loop before the commit.
        tx.commit();
    }
}

// Empties the tables found in the schema, meta included, and restarts the id counters; the stored
// schema version is not touched. It opens no transaction of its own. SQLite drops the deferral set
// below at the end of a transaction, so it covers the deletes only when the caller already has one
// open, and that also makes the whole reset succeed or fail as one.
void clearAllData(Database &db)
{
    std::vector<std::string> tables;
    {
        // The names are gathered first, and the enclosing block ends the statement before the
        // first DELETE, so no query is still reading the schema while rows are removed. Names
        // starting with sqlite_ belong to SQLite itself and are left out; of these, only
        // sqlite_sequence is dealt with, at the end.
        auto st =
            db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
        while (st.step())
            tables.push_back(st.text(0));
    }
    // Foreign keys are checked at commit, when every table is empty.
    db.exec("PRAGMA defer_foreign_keys = ON");
    // The tables come in no particular order, so a parent may be emptied before its children. The
    // foreign keys in the steps above either cascade or set NULL, so a later table may already be
    // empty when its turn comes, which does no harm.
    for (const auto &table : tables) {
        // Table names come from the schema itself, not from a request.
        db.exec("DELETE FROM \"" + table + "\"");
    }
    // sqlite_sequence holds the last id given out for each AUTOINCREMENT table. Without clearing
    // it, the first account after a reset would continue the old numbering instead of getting id
    // 1. SQLite creates it only once a table with AUTOINCREMENT exists, so on a database without a
    // schema the DELETE would fail; hence the lookup first.
    if (db.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'").value_or(0) > 0)
        db.exec("DELETE FROM sqlite_sequence");
}
