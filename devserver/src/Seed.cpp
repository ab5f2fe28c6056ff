/*
 * Fills a database with a fixed demo world and, on request, with a large set of guilds for load
 * tests. seedDatabase inserts the players first and collects their account ids in table order; the
 * ledger, titles, guilds, coin history and gift codes then address players by that index. Chat and
 * activity rows find their accounts by uid, so they have to come after the guild members are
 * created. Times are counted back from one reading of the clock, so the data is equally fresh
 * whenever it is loaded. loadGuildBenchmark works apart from this and recognises its own earlier
 * run.
 */
#include "Seed.h"

#include "Clock.h"
#include "Database.h"
#include "GiftCodes.h"
#include "GuildIcons.h"
#include "Json.h"
#include "Posts.h"
#include "Trades.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// One row gives an account and its main game account. The coins are stored as the balance
// directly; for the players with a coin history, its lines have to add up to this number.
struct SeedPlayer
{
    const char *uid;
    const char *mcName;
    const char *mcUuid;
    std::int64_t coins;
};

// Positions matter: transfers, guild membership, coin lines and redemptions name players by index,
// and ownedTitles has one row for each in the same order. A new player goes at the end and needs a
// row there as well, since the loop over ids reads ownedTitles[i] without a bounds check.
const std::vector<SeedPlayer> players = {
    {"seed-sakura", "Sakura_mc", "3f1c2a4e-5b6d-4e7f-8a9b-0c1d2e3f4a01", 1200},
    {"seed-kuro", "KuroNeko_zlr", "3f1c2a4e-5b6d-4e7f-8a9b-0c1d2e3f4a02", 350},
    {"seed-alex", "Alex_builder", "3f1c2a4e-5b6d-4e7f-8a9b-0c1d2e3f4a03", 80},
    {"seed-mint", "mint_tea", "3f1c2a4e-5b6d-4e7f-8a9b-0c1d2e3f4a04", 2500},
    {"seed-tofu", "Tofu_Miner", "3f1c2a4e-5b6d-4e7f-8a9b-0c1d2e3f4a05", 15},
    {"seed-hana", "hanabi_0721", "3f1c2a4e-5b6d-4e7f-8a9b-0c1d2e3f4a06", 640},
};

// The second game account of seed-kuro.
const SeedPlayer kuroSub = {"seed-kuro", "KuroNeko_sub", "3f1c2a4e-5b6d-4e7f-8a9b-0c1d2e3f4a07", 0};

// Discord user ids of the players above, in the same order.
std::string playerDiscordId(size_t index)
{
    // Index 0 gives an id ending in 123001 and index 5 one ending in 123006. Further members count
    // up from 124001, so the two ranges stay apart.
    return std::to_string(401234567890123001LL + static_cast<long long>(index));
}

// Further guild members. No name: the account has no game account linked.
struct SeedMember
{
    const char *mcName;
    const char *role;
};

// The total is written as given and not computed from the other five. The initialisers are
// positional, so the order of the fields here decides which number lands in which column.
struct SeedScores
{
    double total, size, safety, activity, history, economy;
};

// Guilds beside the two that the first players belong to.
struct SeedGuild
{
    const char *name;
    const char *detail;
    // Null is stored as NULL: the guild has no board.
    const char *board;
    // Also the base for the join dates: the master joins on this day and each further member three
    // days after the one before, so it should be at least three times the number of members after
    // the first. The guild formed 12 days ago has two members, who joined 12 and 9 days ago.
    std::int64_t formedDaysAgo;
    // Without a value the guild gets no row in guild_scores.
    std::optional<SeedScores> scores;
    // Without a value no emblem is drawn, icon_file stays NULL and iconShape is not read.
    std::optional<std::uint32_t> iconColour;
    int iconShape;
    std::vector<SeedMember> members; // the first is the master
};

// Joins さくら組 after its first four players: 36 more, two of them officers, one without a
// game account, so that the guild has 40 members.
const std::vector<SeedMember> sakuraMembers = {
    {"Momiji_kaede", "officer"}, {"yuzu_craft", "officer"},   {"Kazuki_Build", "member"},
    {"Natsume_22", "member"},    {"ryo_redstone", "member"},  {"Aoi_sky", "member"},
    {"Hinata_mc", "member"},     {"Sora_wing", "member"},     {"komorebi_7", "member"},
    {"Ren_miner", "member"},     {"Mio_garden", "member"},    {"Takumi_craft", "member"},
    {"Yui_fishing", "member"},   {"haru_maki", "member"},     {"Kaito_zlr", "member"},
    {"Rin_lantern", "member"},   {"Shun_builds", "member"},   {"Akari_00", "member"},
    {"Daichi_stone", "member"},  {"Emi_flower", "member"},    {"Fuuka_wind", "member"},
    {"Gen_smith", "member"},     {"Hikari_mc", "member"},     {"Itsuki_pine", "member"},
    {"Jun_tofu", "member"},      {"Kana_snow", "member"},     {"Leo_tatami", "member"},
    {"Mei_matcha", "member"},    {"Nao_night", "member"},     {"Ohana_pink", "member"},
    {"Riku_ocean", "member"},    {"Saki_ume", "member"},      {"Tsubasa_f", "member"},
    {"Umi_shell", "member"},     {"Wataru_bridge", "member"}, {nullptr, "member"},
};

// Joins 黒猫商会 after its first two players: eight more, so that the private guild is full.
const std::vector<SeedMember> kuroMembers = {
    {"Neko_trader", "officer"}, {"Kuro_courier", "member"}, {"Mike_merchant", "member"},
    {"Tama_shipper", "member"}, {"Shiro_clerk", "member"},  {"Tora_broker", "member"},
    {"Chibi_cart", "member"},   {nullptr, "member"},
};

// Some names are used again further down: one guild is looked up by its name to receive an invite,
// and the activity table refers to three of the masters by the uid made from their names. Between
// them the rows cover a guild with neither scores nor icon and one with scores but no icon.
const std::vector<SeedGuild> otherGuilds = {
    {"ダイヤ探検隊",
     "洞窟と廃坑の探索が専門。ダイヤが出たらみんなで山分け！",
     "## 集合\n毎晩22時に拠点のネザーゲート前",
     90,
     SeedScores{92.1, 70, 88, 97, 60, 95},
     0x2e9fd8,
     1,
     {{"Dia_captain", "master"}, {"Cave_Kenta", "officer"}, {"Ore_hunter", "member"}}},
    {"レッドストーン研究所",
     "回路と自動化の研究会。初心者向けの勉強会もあります。",
     nullptr,
     150,
     SeedScores{76.5, 55, 80, 72, 88, 74},
     0xc83232,
     2,
     {{"Redstone_Rei", "master"}, {"Piston_Pat", "member"}, {"Comparator_K", "member"}}},
    {"まったり農園",
     "のんびり畑を耕すギルドです。",
     nullptr,
     12,
     std::nullopt,
     std::nullopt,
     0,
     {{"Farmer_Fumi", "master"}, {"Wheat_Waka", "member"}}},
    {"海底神殿攻略部",
     "海底神殿の攻略とプリズマリン建築。",
     "次回の攻略: 日曜 20時",
     60,
     SeedScores{64.2, 60, 58, 70, 52, 61},
     0x1a8c7a,
     3,
     {{"Guardian_Go", "master"},
      {"Prismarine_P", "officer"},
      {"Sponge_Sou", "member"},
      {"Trident_Tae", "member"}}},
    {"Builders United",
     "International builders. 日本語もOK。",
     nullptr,
     30,
     SeedScores{41.0, 35, 50, 38, 30, 45},
     std::nullopt,
     0,
     {{"Brick_Bella", "master"}, {"Stone_Sam", "member"}}},
};

struct SeedAnnouncement
{
    const char *channel;
    const char *title;
    const char *content;
    std::int64_t daysAgo;
};

// "{base}" stands for the address browsers reach this server at.
const std::vector<SeedAnnouncement> announcementList = {
    {"admin", "定期メンテナンスのお知らせ",
     "## メンテナンス日時\n\n"
     "毎週水曜日 **4:00〜6:00** はサーバーを停止します。\n\n"
     "> メンテナンス中はサーバーに接続できません。アプリのお知らせと Discord は通常どおり使えます。\n\n"
     "### 作業内容\n\n"
     "- ワールドのバックアップ\n"
     "- プラグインの更新\n"
     "- 報告された不具合の修正\n\n"
     "終了が遅れる場合は、このお知らせを更新してお伝えします。ご協力をお願いします。",
     1},
    {"admin", "ルール改定について",
     "サーバールールを一部改定しました。\n\n"
     "## 主な変更点\n\n"
     "1. 他プレイヤーの建築物への無断立ち入りを禁止します\n"
     "2. 村人の取引所は共有資源として扱います\n"
     "3. 自動装置は **1チャンクにつき2台まで** とします\n\n"
     "> 改定後のルールは、次にログインした時点から適用されます。\n\n"
     "全文は [サーバールール]({base}/site/rule/) をご覧ください。",
     6},
    {"admin", "新ワールド公開",
     "資源ワールドをリセットしました。`/rtp` で新しい土地へどうぞ！\n\n"
     "- 資源ワールドは **毎月1日** にリセットされます\n"
     "- 拠点はメインワールドに作ってください\n\n"
     "移動に使うコマンドは [コマンド一覧]({base}/site/command) にまとめています。",
     14},
    {"shop", "ショップ新商品: 羽根エフェクト",
     "ショップに **羽根エフェクト** が登場しました。\n\n"
     "| 商品 | 価格 |\n|---|---|\n| 羽根エフェクト | 300 コイン |\n| 虹色チャット | 500 コイン |\n\n"
     "> 購入した特典は、メインとサブのどちらのマイクラアカウントに付けるかを選べます。",
     2},
    {"shop", "メンバーシップ特典の追加",
     "メンバーシップ加入者は、毎月次の特典を受け取れます。\n\n"
     "- **ホーム枠+2**\n"
     "- 限定チャットカラー\n"
     "- 建築コンテストへの優先エントリー\n\n"
     "特典は加入時に選んだマイクラアカウントに付与されます。",
     9},
    {"shop", "年末セール開催中",
     "全商品 *20% オフ*！ 期間は 12/31 まで。\n\n"
     "> コインのチャージ前に [寄付に関する規約]({base}/site/donation_terms.html) をご確認ください。",
     20},
    {"event", "建築コンテスト「和の街並み」",
     "### テーマ\n和の街並み\n\n"
     "### 期間\n今週末まで\n\n"
     "### 賞品\n"
     "1. 優勝: 限定称号「建築王」\n"
     "2. 準優勝: 500 ポイント\n"
     "3. 3位: 300 ポイント\n\n"
     "スクリーンショットを Discord に投稿してください。応募のしかたは [よくある質問]({base}/site/faq/) "
     "にあります。",
     0},
    {"event", "釣り大会の結果発表",
     "たくさんのご参加ありがとうございました！\n\n"
     "## 結果\n\n"
     "1. **Tofu_Miner** さん: 128 匹\n"
     "2. mint_tea さん: 97 匹\n"
     "3. Sakura_mc さん: 85 匹\n\n"
     "> 次回は来月の第2土曜日に開催予定です。",
     4},
    {"event", "肝試しイベント", "夜の廃坑を探検しよう。参加者全員に *ランタン* をプレゼント。", 30},
};

std::string withBase(std::string text, const std::string &base)
{
    const std::string marker = "{base}";
    // The search goes on behind the inserted address, so an address that itself contained the
    // marker could not make the loop run forever.
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + base.size()))
        text.replace(at, marker.size(), base);
    return text;
}

// A stable device identifier in the client's form: "fp-" and 32 hexadecimal digits.
std::string deviceId(std::int64_t number)
{
    // Decimal digits are valid hexadecimal ones, so no conversion is needed: 7 becomes 31 zeros
    // and a 7. The number must not be negative, or a minus sign would end up among the digits.
    const auto digits = std::to_string(number);
    return "fp-" + std::string(32 - digits.size(), '0') + digits;
}

// Direct messages of the seeded players: seed-sakura has three conversations (the newest with
// two unread messages and a deleted one, one with seed-guest-1, who has no game account now),
// seed-kuro and seed-alex one more.
void seedChat(Database &db, std::int64_t now)
{
    struct Line
    {
        const char *from;
        const char *to;
        const char *text;
        // Age of the message at seeding time; a smaller number is later. 40 * 86400 - 600 is ten
        // minutes after 40 * 86400.
        std::int64_t secondsAgo;
        bool deleted = false;
        bool read = true; // by its recipient
    };
    // Grouped by conversation for reading, not by time. The sort below brings them into one
    // sequence, and the read marks depend on that as much as the ids do.
    std::vector<Line> lines = {
        {"seed-guest-1", "seed-sakura", "はじめまして！さくら組に入りたいです", 40 * 86400},
        {"seed-sakura", "seed-guest-1", "ようこそ！招待コードを送りますね", 40 * 86400 - 600},
        {"seed-mint", "seed-sakura", "明日の釣り大会、一緒に出ませんか？", 2 * 86400 + 3 * 3600},
        {"seed-sakura", "seed-mint", "いいですね！釣り竿を準備しておきます🎣", 2 * 86400 + 2 * 3600},
        {"seed-mint", "seed-sakura", "じゃあ21時に港で！", 2 * 86400 + 3600},
        {"seed-sakura", "seed-mint", "了解です、楽しみ！", 86400},
        {"seed-kuro", "seed-sakura", "さくらさん、商会の倉庫にダイヤブロックが入荷しました",
         3 * 86400 + 5 * 3600},
        {"seed-sakura", "seed-kuro", "本当ですか！いくつありますか？", 3 * 86400 + 4 * 3600},
        {"seed-kuro", "seed-sakura", "12個です。1個あたり300ポイントでどうでしょう",
         3 * 86400 + 4 * 3600 - 300},
        {"seed-sakura", "seed-kuro", "少し考えさせてください", 3 * 86400 + 3 * 3600},
        {"seed-sakura", "seed-kuro", "まちがえました", 3 * 86400 + 3 * 3600 - 60, true},
        {"seed-kuro", "seed-sakura", "もちろんです。週末まで取り置きしておきますね", 2 * 86400 + 6 * 3600},
        {"seed-sakura", "seed-kuro",
         "ありがとうございます！土曜日に取りに行きます。\n倉庫は拠点の地下でしたよね？",
         2 * 86400 + 5 * 3600},
        {"seed-kuro", "seed-sakura", "そうです、地下2階の奥です。看板が目印です", 2 * 86400 + 5 * 3600 - 600},
        {"seed-sakura", "seed-kuro", "わかりました", 86400 + 2 * 3600},
        {"seed-alex", "seed-kuro", "レッドストーン回路の本、まだ在庫ありますか？", 5 * 3600},
        {"seed-kuro", "seed-alex", "あります！200ポイントです", 4 * 3600, false, false},
        {"seed-kuro", "seed-sakura",
         "そういえば、新しい交易所の建築を手伝ってもらえませんか？ギルドのみんなで和風の建物にしようと話して"
         "いて、さくらさんの建築センスをぜひお借りしたいです。",
         30 * 60, false, false},
        {"seed-kuro", "seed-sakura", "報酬はダイヤブロック2個でどうでしょう", 25 * 60, false, false},
    };
    // Ids grow with time.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line &a, const Line &b) { return a.secondsAgo > b.secondsAgo; });
    // value() insists that the account exists, so a misspelt uid stops the seeding instead of
    // dropping a message. seed-guest-1 is made with the guild members, hence seedChat can run only
    // after those.
    const auto account = [&](const char *uid) {
        return db.scalar("SELECT id FROM accounts WHERE uid = ?", uid).value();
    };
    for (const auto &line : lines) {
        const auto from = account(line.from);
        const auto to = account(line.to);
        const auto sent = Clock::toIso(now - line.secondsAgo);
        // The pair is stored with the smaller id first, so both directions of a conversation share
        // one key, and the sender column tells who wrote. A message from account 2 to account 1
        // has low 1, high 2, sender 2. A deleted message keeps its row with an empty body and a
        // deletion time 30 seconds after sending.
        db.run("INSERT INTO chat_messages (low_account_id, high_account_id, sender_account_id, body, sent_at,"
               " deleted_at) VALUES (?, ?, ?, ?, ?, ?)",
               std::min(from, to), std::max(from, to), from, line.deleted ? "" : line.text, sent,
               line.deleted ? std::optional<std::string>(Clock::toIso(now - line.secondsAgo + 30))
                            : std::nullopt);
        // Moves the recipient's mark to this message. The update overwrites without comparing,
        // which works because the lines run from old to new. An unread line leaves the mark where
        // it was: the last two messages from seed-kuro to seed-sakura stay behind it and count as
        // unread. lastInsertId is evaluated before this insert runs, so it is still the id of the
        // message.
        if (line.read)
            db.run("INSERT INTO chat_reads (account_id, peer_account_id, last_read_id) VALUES (?, ?, ?)"
                   " ON CONFLICT (account_id, peer_account_id) DO UPDATE SET last_read_id = "
                   "excluded.last_read_id",
                   to, from, db.lastInsertId());
    }
}

} // namespace

bool isSeeded(Database &db)
{
    // Only the presence of the row counts, not its value.
    return db.scalar("SELECT 1 FROM meta WHERE key = 'seeded'").has_value();
}

void markSeeded(Database &db)
{
    // Replacing makes it harmless to set the marker again.
    db.run("INSERT OR REPLACE INTO meta (key, value) VALUES ('seeded', '1')");
    // Unlike the marker, a world seed that is already stored is kept.
    db.run("INSERT OR IGNORE INTO meta (key, value) VALUES ('world_seed', '-4172144997902289642')");
}

// Expects a database without this data: it does not ask isSeeded itself, and accounts and
// announcements are plain inserts that a second run would repeat or collide with. The order of the
// blocks is part of the design, since later ones use ids and uids from earlier ones.
void seedDatabase(Database &db, const Clock &clock, const std::string &publicBaseUrl,
                  const std::filesystem::path &guildIconDir, const std::filesystem::path &postImageDir)
{
    // Read once, so that times computed far apart in this function still agree with each other, as
    // the two sides of a transfer or a redemption and its grant must.
    const auto now = clock.now();
    // Zero means the moment of seeding; a negative count would give a future time.
    const auto daysAgo = [&](std::int64_t days) { return Clock::toIso(now - days * 86400); };
    const auto secondsAgo = [&](std::int64_t seconds) { return Clock::toIso(now - seconds); };

    markSeeded(db);

    // The first four players are online. The count is taken from the list itself, so the two
    // columns agree, and the fixed id 1 keeps the status to a single row.
    Json online = Json::array();
    for (size_t i = 0; i < 4; ++i)
        online.push_back(players[i].mcName);
    db.run(
        "INSERT OR REPLACE INTO server_status (id, status, online_count, players) VALUES (1, 'online', ?, ?)",
        static_cast<std::int64_t>(online.size()), dumpJson(online));

    // Only the content goes through withBase, so a marker in a title would be shown as it is.
    for (const auto &a : announcementList)
        db.run("INSERT INTO announcements (channel, title, content, published_at) VALUES (?, ?, ?, ?)",
               a.channel, a.title, withBase(a.content, publicBaseUrl), daysAgo(a.daysAgo));

    // Writes one line of the points ledger and touches no balance. The sign of the amount tells
    // the flow: purchases and sent points are negative. Login bonuses have no direction, and
    // without a peer both peer columns are NULL.
    const auto book = [&](std::int64_t account, const char *target, std::int64_t amount, const char *reason,
                          const std::string &at, std::optional<std::string> direction = std::nullopt,
                          const SeedPlayer *peer = nullptr) {
        std::optional<std::string> peerName;
        std::optional<std::string> peerUuid;
        if (peer) {
            peerName = peer->mcName;
            peerUuid = peer->mcUuid;
        }
        db.run("INSERT INTO point_transactions (account_id, target, amount, reason, occurred_at, direction,"
               " peer_name, peer_uuid) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               account, target, amount, reason, at, direction, peerName, peerUuid);
    };
    const auto device = [&](std::int64_t account, const std::string &udid, const char *platform,
                            const std::string &firstSeen, const std::string &lastSeen) {
        db.run(
            "INSERT INTO devices (account_id, udid, platform, first_seen, last_seen) VALUES (?, ?, ?, ?, ?)",
            account, udid, platform, firstSeen, lastSeen);
    };

    std::vector<std::int64_t> ids;
    for (size_t i = 0; i < players.size(); ++i) {
        const auto &p = players[i];
        const auto n = static_cast<std::int64_t>(i);
        // Player 0 joined 200 days ago, player 5 100 days ago. The step of 20 leaves room for ten
        // players; an eleventh would join at the moment of seeding and a twelfth in the future.
        const auto since = daysAgo(200 - n * 20);
        db.run("INSERT INTO accounts (uid, created_at, coins) VALUES (?, ?, ?)", p.uid, since, p.coins);
        // Taken before the next insert, which would change what lastInsertId answers.
        const auto id = db.lastInsertId();
        // Pushed in table order, so ids[i] is the account of players[i]. Everything below relies
        // on this.
        ids.push_back(id);
        db.run("INSERT INTO account_providers (account_id, position, provider) VALUES (?, 0, 'google')", id);
        db.run("INSERT INTO minecraft_links (account_id, account_type, mc_uuid, mc_name, linked_at) VALUES "
               "(?, 'main', ?, ?, ?)",
               id, p.mcUuid, p.mcName, since);

        // The computer in use now; every other player also has one not seen for weeks.
        device(id, deviceId(id), "windows", since, daysAgo(n));
        // Players 0, 2 and 4 get an old computer, last seen 45, 65 and 85 days ago. Adding 100 to
        // the account id keeps its number apart from the current devices as long as player ids
        // stay at 100 or below.
        if (i % 2 == 0)
            device(id, deviceId(100 + id), "windows", since, daysAgo(45 + 10 * n));

        // Daily login bonuses (the first player has more than one page of them), a purchase
        // and a sale in the shop.
        const std::int64_t bonusDays = i == 0 ? 30 : 5;
        // Day 0 is today, and the amount rises with the player and repeats over five days: player
        // 1 gets 50 + 30 + 10 * 3 = 110 for day 3.
        for (std::int64_t day = 0; day < bonusDays; ++day)
            book(id, "main", 50 + 30 * n + 10 * (day % 5), "ログインボーナス", daysAgo(day));
        book(id, "main", -(100 + 20 * n), "ダイヤモンドを購入", secondsAgo(2 * 86400 + 3 * 3600), "purchase");
        book(id, "main", 40 + 10 * n, "小麦を売却", secondsAgo(3 * 86400 + 5 * 3600), "sale");
    }

    // Points sent between players show on both sides.
    const auto transfer = [&](size_t from, size_t to, std::int64_t amount, std::int64_t ago) {
        // Both sides share one time, so the two lines can be recognised as the same transfer.
        const auto at = secondsAgo(ago);
        // Each line names the other side as its peer. transfer(0, 1, 200, ...) books -200 for
        // player 0 with player 1 as peer, then +200 the other way round.
        book(ids[from], "main", -amount, "プレイヤーへ送金", at, "sent", &players[to]);
        book(ids[to], "main", amount, "プレイヤーから受け取り", at, "received", &players[from]);
    };
    transfer(0, 1, 200, 86400 + 7200);
    transfer(2, 0, 150, 5 * 3600);
    transfer(3, 4, 80, 2 * 86400);
    transfer(5, 3, 30, 6 * 3600);

    // The first player trades a lot: two months of shop purchases, sales and transfers, so that
    // the main account's history runs over several pages in every direction.
    for (std::int64_t k = 0; k < 28; ++k) {
        // Spaced about two days apart: k = 0 lies 5 days back and k = 27 lies 59 days and 6 hours
        // back. The hours vary with k % 7, so the entries do not share one time of day.
        const auto ago = (5 + 2 * k) * 86400 + 3600 * (k % 7);
        // Runs through players 1 to 5 and never gives 0, so the first player does not trade with
        // himself.
        const auto peer = static_cast<size_t>(1 + k % 5);
        // Each of the four kinds comes up 7 times in the 28 rounds.
        switch (k % 4) {
        case 0:
            // For k = 4 this is -(60 + 15 * 4) = -120.
            book(ids[0], "main", -(60 + 15 * (k % 6)), "建材を購入", secondsAgo(ago), "purchase");
            break;
        case 1:
            book(ids[0], "main", 25 + 5 * (k % 9), "鉱石を売却", secondsAgo(ago), "sale");
            break;
        case 2:
            transfer(0, peer, 20 + 10 * (k % 5), ago);
            break;
        default:
            // k % 4 is 3 in this branch, so each of these transfers brings 50 points.
            transfer(peer, 0, 35 + 5 * (k % 4), ago);
            break;
        }
    }

    // One player has a second game account with its own balance.
    db.run("INSERT INTO minecraft_links (account_id, account_type, mc_uuid, mc_name, linked_at) VALUES "
           "(?, 'sub', ?, ?, ?)",
           ids[1], kuroSub.mcUuid, kuroSub.mcName, daysAgo(30));
    for (std::int64_t day = 0; day < 3; ++day)
        book(ids[1], "sub", 30, "ログインボーナス", daysAgo(day));
    // Points moved between the player's own two game accounts. transfer books on "main" for both
    // sides, so the pair is written by hand: one account id, two targets, each side naming the
    // other game account as peer. The sub account ends up with 3 * 30 + 60 = 150 points in its
    // lines.
    book(ids[1], "main", -60, "プレイヤーへ送金", secondsAgo(4 * 3600), "sent", &kuroSub);
    book(ids[1], "sub", 60, "プレイヤーから受け取り", secondsAgo(4 * 3600), "received", &players[1]);

    // Titles in every category. Most players own several, in more than one category, and wear
    // at most two of them; seed-mint wears one, seed-tofu none.
    struct SeedTitle
    {
        // The name is the key that ownedTitles uses, so it has to be unique and spelt the same
        // there.
        const char *name;
        const char *category;
        const char *description;
    };
    const std::vector<SeedTitle> titles = {
        {"建築王", "achievement", "建築コンテストの優勝者"},
        {"釣り名人", "achievement", "釣り大会の優勝者"},
        {"冒険家", "achievement", "全バイオームを訪問"},
        {"月間ギルド1位", "monthly_guild", "月間ギルドランキング1位のギルドのメンバー"},
        {"月間ギルド2位", "monthly_guild", "月間ギルドランキング2位のギルドのメンバー"},
        {"月間富豪1位", "monthly_point", "月間ポイントランキング1位"},
        {"月間富豪2位", "monthly_point", "月間ポイントランキング2位"},
        {"運営スタッフ", "role", "サーバーの運営メンバー"},
        {"サポーター", "role", "サーバーを支援してくれた人"},
        {"建築班", "role", "公共施設の建築担当"},
        {"古参", "other", "サーバー開始から参加"},
        {"商人", "other", "取引掲示板で10回取引"},
        {"夜更かし", "other", "深夜に100時間プレイ"},
    };
    // Maps each name to the id the database gave it, for the ownership rows below.
    std::map<std::string, std::int64_t> titleIds;
    for (const auto &t : titles) {
        db.run("INSERT INTO titles (name, category, description) VALUES (?, ?, ?)", t.name, t.category,
               t.description);
        titleIds[t.name] = db.lastInsertId();
    }
    // A title in a player's possession, and where it is worn if at all.
    struct SeedOwned
    {
        const char *title;
        std::int64_t daysAgo;
        int slot; // 0: owned, not worn
    };
    // Row i belongs to ids[i]. Slots 1 and 2 may each appear once in a row, since a slot holds one
    // title.
    const std::vector<std::vector<SeedOwned>> ownedTitles = {
        // seed-sakura
        {{"建築王", 3, 1},
         {"月間ギルド2位", 12, 0},
         {"月間富豪1位", 12, 2},
         {"月間富豪2位", 42, 0},
         {"サポーター", 60, 0},
         {"古参", 200, 0}},
        // seed-kuro
        {{"冒険家", 25, 0},
         {"月間ギルド1位", 42, 0},
         {"月間富豪2位", 12, 0},
         {"運営スタッフ", 180, 1},
         {"商人", 30, 2}},
        // seed-alex
        {{"冒険家", 8, 2}, {"建築班", 90, 1}, {"古参", 160, 0}},
        // seed-mint
        {{"釣り名人", 4, 1},
         {"月間ギルド2位", 12, 0},
         {"月間富豪1位", 42, 0},
         {"サポーター", 20, 0},
         {"夜更かし", 15, 0}},
        // seed-tofu
        {{"釣り名人", 4, 0}, {"夜更かし", 70, 0}},
        // seed-hana
        {{"月間ギルド2位", 12, 2}, {"古参", 100, 1}},
    };
    for (size_t i = 0; i < ids.size(); ++i) {
        for (const auto &owned : ownedTitles[i]) {
            // at() throws on a name that is missing from the titles table, so a typing error shows
            // at once.
            db.run("INSERT INTO account_titles (account_id, title_id, acquired_at) VALUES (?, ?, ?)", ids[i],
                   titleIds.at(owned.title), daysAgo(owned.daysAgo));
            // The ownership row above is written for worn titles too, so whatever is equipped is
            // also owned.
            if (owned.slot > 0)
                db.run("INSERT INTO equipped_titles (account_id, slot, title_id) VALUES (?, ?, ?)", ids[i],
                       static_cast<std::int64_t>(owned.slot), titleIds.at(owned.title));
        }
    }

    // The six players can be looked up by their Discord accounts.
    const auto linkDiscord = [&](std::int64_t account, const std::string &userId, const std::string &name,
                                 const std::optional<std::string> &globalName) {
        // Links are 50 days old for everybody. The youngest of the 58 further accounts is 62 days
        // old, so no link predates its account; that would change from the 71st further account
        // on.
        db.run("INSERT INTO discord_links (account_id, user_id, name, global_name, supporter_role_granted,"
               " linked_at) VALUES (?, ?, ?, ?, 0, ?)",
               account, userId, name, globalName, daysAgo(50));
    };
    for (size_t i = 0; i < players.size(); ++i) {
        std::string name = players[i].mcName;
        // The user name is the game name in lower case, while the global name keeps its spelling:
        // "sakura_mc" and "Sakura_mc". The cast to unsigned char is needed because tolower is
        // undefined for negative values.
        for (auto &c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        linkDiscord(ids[i], playerDiscordId(i), name, std::string(players[i].mcName));
    }

    // Further members: an account each, a main game account (unless unnamed), a login bonus,
    // and a Discord link for every other one and for those without a game account.
    std::int64_t extraNumber = 0;
    // Counts only the members without a game account, across all guilds. The one closing
    // sakuraMembers comes first and becomes seed-guest-1, which the chat and the activity table
    // refer to.
    std::int64_t guestNumber = 0;
    // Creates the account and what hangs on it, and answers its id for the membership row. The
    // running number feeds the creation date, the uuid, the bonus and the choice of who gets a
    // Discord link, so inserting a member in the middle of a list shifts these for all who follow.
    const auto extraAccount = [&](const SeedMember &m) {
        const auto n = ++extraNumber;
        std::string uid;
        // "Momiji_kaede" gives the uid "seed-momiji_kaede", the form used in the activity table.
        if (m.mcName) {
            uid = std::string("seed-") + m.mcName;
            for (auto &c : uid)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            uid = "seed-guest-" + std::to_string(++guestNumber);
        }
        db.run("INSERT INTO accounts (uid, created_at) VALUES (?, ?)", uid, daysAgo(120 - n % 100));
        const auto id = db.lastInsertId();
        db.run("INSERT INTO account_providers (account_id, position, provider) VALUES (?, 0, 'google')", id);
        if (m.mcName) {
            // A uuid has 36 characters and a closing zero, so 40 are enough. Number 58 ends in
            // 003a. The last group begins with 1c where the six players have 0c, which keeps the
            // two sets apart.
            char uuid[40];
            std::snprintf(uuid, sizeof uuid, "3f1c2a4e-5b6d-4e7f-8a9b-1c1d2e3f%04llx",
                          static_cast<unsigned long long>(n));
            db.run(
                "INSERT INTO minecraft_links (account_id, account_type, mc_uuid, mc_name, linked_at) VALUES "
                "(?, 'main', ?, ?, ?)",
                id, uuid, m.mcName, daysAgo(100 - n % 90));
            // Spreads the bonuses over 30 to 429 points without random numbers: n = 1 gives 67, n
            // = 11 gives 30 + 407 % 400 = 37.
            book(id, "main", 30 + (n * 37) % 400, "ログインボーナス", daysAgo(n % 7));
        }
        // Members 36 and 44 have even numbers and are linked only because they have no game
        // account. Their global name is NULL, so just the generated user name is left to show.
        if (!m.mcName || n % 2 == 1)
            linkDiscord(id, std::to_string(401234567890124000LL + n), "zelora_member" + std::to_string(n),
                        m.mcName ? std::optional<std::string>(m.mcName) : std::nullopt);
        return id;
    };

    const auto member = [&](std::int64_t guild, std::int64_t account, const char *role, std::int64_t days) {
        db.run("INSERT INTO guild_members (guild_id, account_id, role, joined_at) VALUES (?, ?, ?, ?)", guild,
               account, role, daysAgo(days));
    };
    const auto scores = [&](std::int64_t guild, const SeedScores &sc) {
        db.run("INSERT INTO guild_scores (guild_id, total, size, safety, activity, history, economy,"
               " updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               guild, sc.total, sc.size, sc.safety, sc.activity, sc.history, sc.economy, daysAgo(1));
    };
    // Draws the emblem and hands it to store; the result goes into icon_file.
    const auto icon = [&](std::uint32_t colour, int shape) {
        return guildicons::store(guildIconDir, guildicons::drawEmblem(96, colour, shape), "png");
    };
    // A negative expiresInDays makes an invite that has already run out, and no value leaves
    // expires_at NULL.
    const auto invite = [&](std::int64_t guild, const char *code, std::int64_t createdDaysAgo,
                            std::optional<std::int64_t> expiresInDays) {
        std::optional<std::string> expires;
        if (expiresInDays)
            expires = Clock::toIso(now + *expiresInDays * 86400);
        db.run("INSERT INTO guild_invites (code, guild_id, created_at, expires_at) VALUES (?, ?, ?, ?)", code,
               guild, daysAgo(createdDaysAgo), expires);
    };

    db.run("INSERT INTO guilds (name, detail, board, icon_file, visibility, formed_at)"
           " VALUES (?, ?, ?, ?, 'public', ?)",
           "さくら組", "和風建築が好きな人の集まりです。毎週末に共同建築をしています。",
           "## 今週の予定\n- 土曜 21時: 城下町の拡張", icon(0xe86a92, 0), daysAgo(120));
    // The icon is drawn while the arguments are evaluated, before the insert, so the last inserted
    // row is the guild.
    const auto sakura = db.lastInsertId();
    scores(sakura, {88.4, 95, 82, 91, 86, 78});
    // The private guild has no board, no icon and no scores.
    db.run("INSERT INTO guilds (name, detail, visibility, formed_at) VALUES (?, ?, 'private', ?)", "黒猫商会",
           "取引と物流のギルド。", daysAgo(95));
    const auto kuro = db.lastInsertId();
    // Join dates follow the player index: 100 days ago for player 0, 50 for player 5. Player 1
    // joins the private guild 90 days ago, after it was formed 95 days ago.
    const auto seeded = [&](std::int64_t guild, size_t who, const char *role) {
        member(guild, ids[who], role, static_cast<std::int64_t>(100 - who * 10));
    };
    seeded(sakura, 0, "master");
    seeded(sakura, 2, "officer");
    seeded(sakura, 3, "member");
    seeded(sakura, 5, "member");
    seeded(kuro, 1, "master");
    seeded(kuro, 4, "member");
    // Two days between joins: from 95 days ago for the first to 25 for the 36th. With the four
    // players above, this makes 40 members.
    for (size_t k = 0; k < sakuraMembers.size(); ++k)
        member(sakura, extraAccount(sakuraMembers[k]), sakuraMembers[k].role,
               95 - static_cast<std::int64_t>(k * 2));
    // From 35 days ago to 14 for the eighth, which brings the guild to 10 members.
    for (size_t k = 0; k < kuroMembers.size(); ++k)
        member(kuro, extraAccount(kuroMembers[k]), kuroMembers[k].role,
               35 - static_cast<std::int64_t>(k * 3));
    invite(sakura, "SAKURA23", 10, std::nullopt);
    // Made 20 days ago and expired 2 days ago, to show an invite that no longer works.
    invite(sakura, "HANABATA", 20, -2);
    invite(kuro, "BLACKCAT", 5, std::nullopt);

    for (const auto &g : otherGuilds) {
        std::optional<std::string> file;
        // The shape is looked at only when there is a colour.
        if (g.iconColour)
            file = icon(*g.iconColour, g.iconShape);
        db.run("INSERT INTO guilds (name, detail, board, icon_file, visibility, formed_at)"
               " VALUES (?, ?, ?, ?, 'public', ?)",
               g.name, g.detail, g.board ? std::optional<std::string>(g.board) : std::nullopt, file,
               daysAgo(g.formedDaysAgo));
        const auto guild = db.lastInsertId();
        if (g.scores)
            scores(guild, *g.scores);
        for (size_t k = 0; k < g.members.size(); ++k)
            member(guild, extraAccount(g.members[k]), g.members[k].role,
                   g.formedDaysAgo - static_cast<std::int64_t>(k * 3));
    }
    invite(db.scalar("SELECT id FROM guilds WHERE name = ?", "ダイヤ探検隊").value_or(0), "TANKEN77", 1, 7);

    // Chat activity for the leaderboards, with ties in both lists. seed-guest-1 has no game
    // account and is not listed; seed-mint has never been in a voice channel.
    struct SeedActivity
    {
        const char *uid;
        std::int64_t textChat, voiceChat;
    };
    // The ties are 1380 and 640 in text chat and 1500 in voice chat. The uids of guild members are
    // derived from their names, so renaming a member there must be followed here.
    const std::vector<SeedActivity> activity = {
        {"seed-mint", 1520, 0},          {"seed-sakura", 1380, 1500},   {"seed-hana", 1380, 240},
        {"seed-alex", 960, 720},         {"seed-momiji_kaede", 880, 0}, {"seed-yuzu_craft", 640, 300},
        {"seed-neko_trader", 640, 1100}, {"seed-kuro", 410, 2400},      {"seed-dia_captain", 300, 1500},
        {"seed-tofu", 120, 1800},        {"seed-guardian_go", 75, 600}, {"seed-brick_bella", 0, 90},
        {"seed-guest-1", 500, 500},
    };
    // Insert and lookup are one statement: a uid that matches no account adds no row and raises no
    // error.
    for (const auto &a : activity)
        db.run("INSERT INTO activity_scores (account_id, text_chat, voice_chat, updated_at)"
               " SELECT id, ?, ?, ? FROM accounts WHERE uid = ?",
               a.textChat, a.voiceChat, daysAgo(0), a.uid);

    // The store: every category the client knows, one it does not (9), and coin top-ups under a
    // category of their own with its label.
    struct SeedProduct
    {
        // Fixed by hand, because the coin history and the subscription below refer to products by
        // these numbers.
        std::int64_t id;
        const char *kind;
        std::int64_t category;
        const char *name;
        // In coins. Top-ups have none, as they add coins instead of costing them.
        std::optional<std::int64_t> price;
        const char *description;
        std::optional<std::int64_t> colour;
        // Three states: true, false, or left open, in which case the category decides.
        std::optional<bool> membership;
        const char *rcProductId;
    };
    const std::vector<SeedProduct> products = {
        {1, "redeemable", 1, "メンバーシップ", 500, "毎月の定番プラン。ホーム枠+2と限定チャットカラー。",
         0xe8a33d, std::nullopt, nullptr},
        {2, "redeemable", 1, "プレミアムメンバーシップ", 1200,
         "メンバーシップの特典に加えて、建築コンテストへの優先エントリー。", 0x8e5bd8, std::nullopt, nullptr},
        {3, "redeemable", 1, "スターターパック", 800,
         "はじめての方向けの特典をまとめた、一度きりのパックです。", 0x4caf50, false, nullptr},
        {10, "redeemable", 2, "ホーム枠+2", 300, "`/sethome` で登録できる場所が2つ増えます。", 0x3d8be8,
         std::nullopt, nullptr},
        {11, "redeemable", 2, "広告非表示パス", 200, nullptr, std::nullopt, std::nullopt, nullptr},
        {20, "redeemable", 3, "羽根エフェクト", 300, "歩いた跡に羽根が舞います。", 0xf0f0f0, std::nullopt,
         nullptr},
        {21, "redeemable", 3, "桜のあしあと", 250, "歩いた跡に桜の花びら。", 0xe86a92, std::nullopt, nullptr},
        {30, "redeemable", 4, "炎の矢", 250, "射った矢が炎の尾を引きます。", 0xd84a1b, std::nullopt, nullptr},
        {40, "redeemable", 5, "花火エモート", 150, "その場で小さな花火を打ち上げます。", 0xe8d83d,
         std::nullopt, nullptr},
        {50, "redeemable", 6, "子ネコのおとも", 600, "子ネコがあなたの後をついてきます。", 0x9c6b3d,
         std::nullopt, nullptr},
        {60, "redeemable", 9, "ふしぎな箱", 100, "何が出るかはお楽しみ。", 0x607d8b, std::nullopt, nullptr},
        {70, "coin_topup", 7, "コイン 500", std::nullopt, "500 コインをチャージします。", 0x2e9fd8,
         std::nullopt, "zlr_coins_500"},
        {71, "coin_topup", 7, "コイン 1200", std::nullopt, "1200 コインをチャージします。", 0x1a6fb0,
         std::nullopt, "zlr_coins_1200"},
    };
    std::int64_t order = 0;
    for (const auto &p : products) {
        const bool topup = std::string(p.kind) == "coin_topup";
        // An open value counts as a membership in category 1. The starter pack is in that category
        // too and says false to stay a one-time purchase. The is_subscription column gets the
        // value as given, so it is NULL for products 1 and 2, while the period columns follow the
        // decision made here.
        const bool membership = p.membership.value_or(p.category == 1);
        db.run("INSERT INTO store_products (id, kind, category, category_label, category_description, name,"
               " price_coins, description, picture_colour, is_subscription, period_days, subscription_period,"
               " rc_product_id, display_order) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               p.id, p.kind, p.category, topup ? std::optional<std::string>("コインチャージ") : std::nullopt,
               topup ? std::optional<std::string>("Web Billing でコインを購入できます。") : std::nullopt,
               p.name, p.price, p.description ? std::optional<std::string>(p.description) : std::nullopt,
               p.colour, p.membership, membership ? std::optional<std::int64_t>(30) : std::nullopt,
               membership ? std::optional<std::string>("1か月") : std::nullopt,
               p.rcProductId ? std::optional<std::string>(p.rcProductId) : std::nullopt, ++order);
    }

    // Coin histories that add up to the balances above. seed-mint has two pages.
    const auto coinLine = [&](size_t who, const char *type, std::optional<std::int64_t> product,
                              const char *title, std::int64_t amount, const char *status, bool membership,
                              const char *source, std::int64_t secondsBefore) {
        // Only redemptions name a game account that receives the goods; for deposits both target
        // columns are NULL.
        const bool redeem = std::string(type) == "redeem";
        db.run("INSERT INTO coin_history (account_id, type, product_id, title, amount, target, "
               "target_mc_name, status,"
               " is_subscription, source, occurred_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               ids[who], type, product, title, amount,
               redeem ? std::optional<std::string>("main") : std::nullopt,
               redeem ? std::optional<std::string>(players[who].mcName) : std::nullopt, status, membership,
               source ? std::optional<std::string>(source) : std::nullopt, secondsAgo(secondsBefore));
    };
    // The lines of player 0 come to 1500 + 500 - 500 - 300 = 1200. The refunded 150 does not
    // count.
    coinLine(0, "deposit", 70, "コイン 500", 1500, "granted", false, "in_app_purchase", 60 * 86400);
    coinLine(0, "deposit", std::nullopt, "運営からの付与", 500, "granted", false, nullptr, 45 * 86400);
    coinLine(0, "redeem", 40, "花火エモート", -150, "refunded", false, nullptr, 30 * 86400);
    // Bought 10 days ago with a period of 30 days, which is why the subscription below ends 20
    // days from now.
    coinLine(0, "redeem", 1, "メンバーシップ", -500, "granted", true, nullptr, 10 * 86400);
    coinLine(0, "redeem", 20, "羽根エフェクト", -300, "granted", false, nullptr, 2 * 86400);
    // 14 deposits of 300, five days apart, from 80 to 15 days ago, make 4200 coins.
    for (std::int64_t k = 0; k < 14; ++k)
        coinLine(3, "deposit", 70, "コイン 500", 300, "granted", false, "in_app_purchase",
                 (80 - 5 * k) * 86400);
    coinLine(3, "deposit", std::nullopt, "運営からの付与", 150, "granted", false, nullptr, 12 * 86400);
    // Six times 150, three times 250 and once 200 are 1850 coins. With the grant of 150 above, the
    // balance is 4200 + 150 - 1850 = 2500; the last line counts although it is still pending.
    for (std::int64_t k = 0; k < 10; ++k) {
        const bool emote = k < 6;
        // Product, title and amount are chosen by the same bounds on k, and the amounts equal the
        // prices in the product table. A change to one needs the others changed too.
        const auto product = emote ? 40 : k < 9 ? 30 : 11;
        coinLine(3, "redeem", product,
                 emote   ? "花火エモート"
                 : k < 9 ? "炎の矢"
                         : "広告非表示パス",
                 emote   ? -150
                 : k < 9 ? -250
                         : -200,
                 k == 9 ? "pending" : "granted", false, nullptr, (78 - 7 * k) * 86400 + 3600);
    }

    // seed-sakura's membership was bought in the store and renews from the balance.
    db.run("INSERT INTO subscriptions (account_id, product_id, product_name, price_coins, target, "
           "expires_at, auto_renew, store_renewal)"
           " VALUES (?, 1, 'メンバーシップ', 500, 'main', ?, 1, 1)",
           ids[0], Clock::toIso(now + 20 * 86400));

    // Gift codes in every state: open, open without end, not yet open, ended, used up.
    const auto giftCode = [&](const char *code, const char *name, const char *description, const char *item,
                              std::int64_t qty, std::optional<std::int64_t> startsInDays,
                              std::optional<std::int64_t> endsInDays, std::optional<std::int64_t> cap) {
        giftcodes::NewCode c;
        c.code = code;
        c.name = name;
        // The guard is needed because c.description cannot be assigned from a null pointer.
        if (description)
            c.description = description;
        c.item = item;
        c.qty = qty;
        // Days from now: negative means the start has passed, and no value leaves the field as
        // NewCode sets it up.
        if (startsInDays)
            c.startsAt = Clock::toIso(now + *startsInDays * 86400);
        if (endsInDays)
            c.endsAt = Clock::toIso(now + *endsInDays * 86400);
        c.maxRedemptions = cap;
        return giftcodes::create(db, c, daysAgo(30));
    };
    // A redemption and the delivery of its item are separate: with granted false the uuid and the
    // time of the grant stay NULL. If granted, both times are the same.
    const auto redeemed = [&](std::int64_t code, size_t who, std::int64_t ago, bool granted) {
        const auto at = daysAgo(ago);
        db.run("INSERT INTO gift_code_redemptions (gift_code_id, account_id, redeemed_at, mc_granted,"
               " granted_mc_uuid, granted_at) VALUES (?, ?, ?, ?, ?, ?)",
               code, ids[who], at, granted,
               granted ? std::optional<std::string>(players[who].mcUuid) : std::nullopt,
               granted ? std::optional<std::string>(at) : std::nullopt);
    };
    // Opened 10 days ago and runs for another 60.
    const auto newYear = giftCode("ZELORA2026", "ダイヤモンド", "新春キャンペーンのお年玉です。",
                                  "minecraft:diamond", 3, -10, 60, std::nullopt);
    const auto welcome = giftCode("WELCOME", "ようこそパン", "はじめての方へのパンの差し入れ。",
                                  "minecraft:bread", 16, std::nullopt, std::nullopt, std::nullopt);
    // Starts in 30 days, so nobody has redeemed it and its id is not kept.
    giftCode("SUMMER2026", "花火ロケット", nullptr, "minecraft:firework_rocket", 32, 30, 60, std::nullopt);
    // Ran from 60 to 20 days ago.
    giftCode("HALLOWEEN", "ジャック・オ・ランタン", "ハロウィンイベントの記念品。",
             "minecraft:jack_o_lantern", 1, -60, -20, std::nullopt);
    const auto first =
        giftCode("FIRST3", "エンチャントの本", "先着3名さま限定。", "minecraft:enchanted_book", 1, -5, 30, 3);
    redeemed(welcome, 0, 5, true);
    // Redeemed yesterday with the item still to be delivered, the one such case here.
    redeemed(newYear, 0, 1, false);
    // Players 1, 2 and 3 redeem it 1, 2 and 3 days ago, after its start 5 days ago. Three rows
    // reach its cap of 3.
    for (size_t who = 1; who <= 3; ++who)
        redeemed(first, who, static_cast<std::int64_t>(who), true);

    // Has to follow the guild members, because one conversation is with seed-guest-1.
    seedChat(db, now);
    // The album and the trade board, by the players above.
    posts::seed(db, clock, postImageDir);
    trades::seed(db, clock);
}

// Adds 500 small guilds with a master each and one guild of 300 members. Names, dates, scores and
// colours are computed from a running number, so two loads differ only in their times and row ids.
// A second call changes nothing and reports the guild it found.
Json loadGuildBenchmark(Database &db, const Clock &clock, const std::filesystem::path &guildIconDir)
{
    static const char *firsts[] = {"蒼の",   "紅の",   "翠の",   "金色の", "白銀の",
                                   "漆黒の", "朝霧の", "星降る", "風の",   "炎の"};
    static const char *seconds[] = {"旅団",   "騎士団", "商会", "開拓団", "工房",
                                    "探検隊", "同盟",   "一座", "農園",   "研究会"};
    // Serves as the display name and as the sign that the data is already there.
    const std::string largeName = "ベンチマーク大連合";
    const auto now = clock.now();
    const auto daysAgo = [&](std::int64_t days) { return Clock::toIso(now - days * 86400); };

    // The counts are written out here and in the last return. 501 is the 500 small guilds and the
    // large one, so changing a loop bound means changing both places.
    if (const auto large = db.scalar("SELECT id FROM guilds WHERE name = ?", largeName))
        return {{"loaded", false}, {"guilds", 501}, {"large_guild_id", *large}, {"large_guild_members", 300}};

    // The uuid is made from n, so n must differ between accounts that have a game account: masters
    // use 1 to 500, members 1001 to 1300.
    const auto account = [&](const std::string &uid, const std::optional<std::string> &mcName,
                             std::int64_t n) {
        // Between 36 and 400 days ago, whatever n is.
        db.run("INSERT INTO accounts (uid, created_at) VALUES (?, ?)", uid, daysAgo(400 - n % 365));
        const auto id = db.lastInsertId();
        if (mcName) {
            // Twelve hexadecimal digits complete the uuid, 36 characters in all: n = 1001 ends in
            // 0000000003e9.
            char uuid[40];
            std::snprintf(uuid, sizeof uuid, "be0c4a7e-0000-4000-8000-%012llx",
                          static_cast<unsigned long long>(n));
            db.run(
                "INSERT INTO minecraft_links (account_id, account_type, mc_uuid, mc_name, linked_at) VALUES "
                "(?, 'main', ?, ?, ?)",
                id, uuid, *mcName, daysAgo(300 - n % 290));
        }
        return id;
    };
    const auto guild = [&](const std::string &name, std::int64_t n, bool withIcon) {
        std::optional<std::string> file;
        // Multiplying by a large odd number sends neighbouring guilds to distant colours, and the
        // mask keeps the lower 24 bits. The shape runs through 0 to 3.
        if (withIcon)
            file = guildicons::store(
                guildIconDir,
                guildicons::drawEmblem(64, static_cast<std::uint32_t>(n * 2654435761u) & 0xFFFFFF,
                                       static_cast<int>(n % 4)),
                "png");
        db.run("INSERT INTO guilds (name, detail, icon_file, visibility, formed_at) VALUES (?, ?, ?, "
               "'public', ?)",
               name, "負荷測定用のギルドです。", file, daysAgo(10 + n % 700));
        // Needed for the score row and as the result, so it is read before the next insert.
        const auto id = db.lastInsertId();
        // Scores spread over the whole range, with ties, so that ordering by id matters too.
        const double total = static_cast<double>((n * 7919) % 200) / 2.0;
        // n = 1 gives 7919 % 200 = 119 and a total of 59.5, and n = 201 gives the same. Totals go
        // from 0 to 99.5 in steps of a half and are unrelated to the five parts.
        db.run(
            "INSERT INTO guild_scores (guild_id, total, size, safety, activity, history, economy, updated_at)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            id, total, static_cast<double>(n % 100), static_cast<double>((n * 3) % 100),
            static_cast<double>((n * 7) % 100), static_cast<double>((n * 11) % 100),
            static_cast<double>((n * 13) % 100), daysAgo(1));
        return id;
    };
    const auto member = [&](std::int64_t guildId, std::int64_t accountId, const char *role,
                            std::int64_t days) {
        db.run("INSERT INTO guild_members (guild_id, account_id, role, joined_at) VALUES (?, ?, ?, ?)",
               guildId, accountId, role, daysAgo(days));
    };

    for (std::int64_t n = 1; n <= 500; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%03lld", static_cast<long long>(n));
        // The last digit picks the first word and the tens digit the second: 123 becomes "金色の商会
        // 123". The words repeat after 100 guilds, so the number is what makes a name unique. Both
        // indices rely on the tables having ten entries.
        const std::string name = std::string(firsts[n % 10]) + seconds[(n / 10) % 10] + " " + number;
        // One guild in three has an icon, 166 of the 500, so lists show both cases.
        const auto id = guild(name, n, n % 3 == 0);
        // The join date stays at least five days after the founding: for n = 301 the guild is 311
        // days old and its master joined 6 days ago.
        member(id, account("bench-master-" + std::string(number), "BenchLead" + std::string(number), n),
               "master", 5 + n % 300);
    }

    // With n = 1000 the remainders come out as 0, so this guild has a total of 0 and stands at the
    // low end of a ranking by score.
    const auto large = guild(largeName, 1000, true);
    for (std::int64_t n = 1; n <= 300; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%03lld", static_cast<long long>(n));
        // Every 25th member has no game account.
        const auto name =
            n % 25 == 0 ? std::nullopt : std::optional<std::string>("BenchMember" + std::string(number));
        // One master, five officers and 294 members.
        const char *role = n == 1 ? "master" : n <= 6 ? "officer" : "member";
        // Adding 1000 keeps the uuids apart from those of the masters. The first joined 399 days
        // ago, the last 100.
        member(large, account("bench-member-" + std::string(number), name, 1000 + n), role, 400 - n);
    }
    return {{"loaded", true}, {"guilds", 501}, {"large_guild_id", large}, {"large_guild_members", 300}};
}
