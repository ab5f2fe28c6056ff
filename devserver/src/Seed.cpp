#include "Seed.h"

#include "Clock.h"
#include "Database.h"
#include "Json.h"

#include <string>
#include <vector>

namespace {

struct SeedPlayer
{
    const char *uid;
    const char *mcName;
    const char *mcUuid;
};

const std::vector<SeedPlayer> players = {
    {"seed-sakura", "Sakura_mc", "3f1c2a4e-5b6d-4e7f-8a9b-0c1d2e3f4a01"},
    {"seed-kuro", "KuroNeko_zlr", "3f1c2a4e-5b6d-4e7f-8a9b-0c1d2e3f4a02"},
    {"seed-alex", "Alex_builder", "3f1c2a4e-5b6d-4e7f-8a9b-0c1d2e3f4a03"},
    {"seed-mint", "mint_tea", "3f1c2a4e-5b6d-4e7f-8a9b-0c1d2e3f4a04"},
    {"seed-tofu", "Tofu_Miner", "3f1c2a4e-5b6d-4e7f-8a9b-0c1d2e3f4a05"},
    {"seed-hana", "hanabi_0721", "3f1c2a4e-5b6d-4e7f-8a9b-0c1d2e3f4a06"},
};

struct SeedAnnouncement
{
    const char *channel;
    const char *title;
    const char *content;
    std::int64_t daysAgo;
};

const std::vector<SeedAnnouncement> announcementList = {
    {"admin", "定期メンテナンスのお知らせ",
     "## メンテナンス日時\n\n毎週水曜日 **4:00〜6:00** はサーバーを停止します。\n\n- "
     "ワールドのバックアップ\n- プラグインの更新\n\nご協力をお願いします。",
     1},
    {"admin", "ルール改定について",
     "サーバールールを一部改定しました。\n\n1. 他プレイヤーの建築物への無断立ち入りを禁止します\n2. "
     "村人の取引所は共有資源として扱います\n\n詳しくはアプリの **ルール** をご覧ください。",
     6},
    {"admin", "新ワールド公開", "資源ワールドをリセットしました。`/rtp` で新しい土地へどうぞ！", 14},
    {"shop", "ショップ新商品: 羽根エフェクト",
     "ショップに **羽根エフェクト** が登場しました。\n\n| 商品 | 価格 |\n|---|---|\n| 羽根エフェクト | 300 "
     "コイン |\n| 虹色チャット | 500 コイン |",
     2},
    {"shop", "メンバーシップ特典の追加", "メンバーシップ加入者は毎月 **ホーム枠+2** の特典を受け取れます。",
     9},
    {"shop", "年末セール開催中", "全商品 *20% オフ*！ 期間は 12/31 まで。", 20},
    {"event", "建築コンテスト「和の街並み」",
     "### テーマ\n和の街並み\n\n### "
     "期間\n今週末まで\n\n上位3名には限定称号を贈呈します。スクリーンショットを Discord に投稿してください。",
     0},
    {"event", "釣り大会の結果発表", "優勝は **Tofu_Miner** さん！ 釣り上げた魚は 128 匹でした。", 4},
    {"event", "肝試しイベント", "夜の廃坑を探検しよう。参加者全員に *ランタン* をプレゼント。", 30},
};

} // namespace

bool isSeeded(Database &db)
{
    return db.scalar("SELECT 1 FROM meta WHERE key = 'seeded'").has_value();
}

void markSeeded(Database &db)
{
    db.run("INSERT OR REPLACE INTO meta (key, value) VALUES ('seeded', '1')");
    db.run("INSERT OR IGNORE INTO meta (key, value) VALUES ('world_seed', '-4172144997902289642')");
}

void seedDatabase(Database &db, const Clock &clock)
{
    const auto now = clock.now();
    const auto daysAgo = [&](std::int64_t days) { return Clock::toIso(now - days * 86400); };

    markSeeded(db);

    Json online = Json::array();
    for (size_t i = 0; i < 4; ++i)
        online.push_back(players[i].mcName);
    db.run(
        "INSERT OR REPLACE INTO server_status (id, status, online_count, players) VALUES (1, 'online', ?, ?)",
        static_cast<std::int64_t>(online.size()), dumpJson(online));

    for (const auto &a : announcementList)
        db.run("INSERT INTO announcements (channel, title, content, published_at) VALUES (?, ?, ?, ?)",
               a.channel, a.title, a.content, daysAgo(a.daysAgo));

    std::vector<std::int64_t> ids;
    for (size_t i = 0; i < players.size(); ++i) {
        const auto &p = players[i];
        const auto since = daysAgo(static_cast<std::int64_t>(200 - i * 20));
        db.run("INSERT INTO accounts (uid, created_at) VALUES (?, ?)", p.uid, since);
        const auto id = db.lastInsertId();
        ids.push_back(id);
        db.run("INSERT INTO account_providers (account_id, position, provider) VALUES (?, 0, 'google')", id);
        db.run("INSERT INTO minecraft_links (account_id, account_type, mc_uuid, mc_name, linked_at) VALUES "
               "(?, 'main', ?, ?, ?)",
               id, p.mcUuid, p.mcName, since);
        db.run("INSERT INTO devices (account_id, udid, platform, first_seen, last_seen) VALUES (?, ?, "
               "'windows', ?, ?)",
               id, "fp-" + std::string(32 - std::to_string(id).size(), '0') + std::to_string(id), since,
               daysAgo(static_cast<std::int64_t>(i)));
        for (std::int64_t day = 0; day < 5; ++day)
            db.run("INSERT INTO point_transactions (account_id, target, amount, reason, occurred_at) VALUES "
                   "(?, 'main', ?, ?, ?)",
                   id, static_cast<std::int64_t>(50 + 30 * i + 10 * day), "ログインボーナス", daysAgo(day));
    }

    const std::vector<std::pair<const char *, const char *>> titles = {
        {"建築王", "建築コンテストの優勝者"}, {"釣り名人", "釣り大会の優勝者"},
        {"古参", "サーバー開始から参加"},     {"商人", "取引掲示板で10回取引"},
        {"冒険家", "全バイオームを訪問"},     {"夜更かし", "深夜に100時間プレイ"},
    };
    std::vector<std::int64_t> titleIds;
    for (const auto &[name, description] : titles) {
        db.run("INSERT INTO titles (name, description) VALUES (?, ?)", name, description);
        titleIds.push_back(db.lastInsertId());
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        for (size_t t = 0; t <= i % 3 + 1; ++t) {
            db.run("INSERT INTO account_titles (account_id, title_id, acquired_at) VALUES (?, ?, ?)", ids[i],
                   titleIds[(i + t) % titleIds.size()], daysAgo(static_cast<std::int64_t>(10 + t)));
        }
        db.run("INSERT INTO equipped_titles (account_id, slot, title_id) VALUES (?, 1, ?)", ids[i],
               titleIds[i % titleIds.size()]);
    }

    db.run("INSERT INTO guilds (name, detail, board, visibility, formed_at) VALUES (?, ?, ?, 'public', ?)",
           "さくら組", "和風建築が好きな人の集まりです。毎週末に共同建築をしています。",
           "## 今週の予定\n- 土曜 21時: 城下町の拡張", daysAgo(120));
    const auto sakura = db.lastInsertId();
    db.run("INSERT INTO guilds (name, detail, visibility, formed_at) VALUES (?, ?, 'private', ?)", "黒猫商会",
           "取引と物流のギルド。", daysAgo(40));
    const auto kuro = db.lastInsertId();
    const auto member = [&](std::int64_t guild, size_t who, const char *role) {
        db.run("INSERT INTO guild_members (guild_id, account_id, role, joined_at) VALUES (?, ?, ?, ?)", guild,
               ids[who], role, daysAgo(static_cast<std::int64_t>(100 - who * 10)));
    };
    member(sakura, 0, "master");
    member(sakura, 2, "officer");
    member(sakura, 3, "member");
    member(sakura, 5, "member");
    member(kuro, 1, "master");
    member(kuro, 4, "member");

    db.run("INSERT INTO subscriptions (account_id, product_id, product_name, price_coins, target, "
           "expires_at, auto_renew)"
           " VALUES (?, 1, 'メンバーシップ', 500, 'main', ?, 1)",
           ids[0], Clock::toIso(now + 20 * 86400));
}
