#include "Seed.h"

#include "Clock.h"
#include "Database.h"
#include "Json.h"

#include <optional>
#include <string>
#include <vector>

namespace {

struct SeedPlayer
{
    const char *uid;
    const char *mcName;
    const char *mcUuid;
    std::int64_t coins;
};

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
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + base.size()))
        text.replace(at, marker.size(), base);
    return text;
}

// A stable device identifier in the client's form: "fp-" and 32 hexadecimal digits.
std::string deviceId(std::int64_t number)
{
    const auto digits = std::to_string(number);
    return "fp-" + std::string(32 - digits.size(), '0') + digits;
}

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

void seedDatabase(Database &db, const Clock &clock, const std::string &publicBaseUrl)
{
    const auto now = clock.now();
    const auto daysAgo = [&](std::int64_t days) { return Clock::toIso(now - days * 86400); };
    const auto secondsAgo = [&](std::int64_t seconds) { return Clock::toIso(now - seconds); };

    markSeeded(db);

    Json online = Json::array();
    for (size_t i = 0; i < 4; ++i)
        online.push_back(players[i].mcName);
    db.run(
        "INSERT OR REPLACE INTO server_status (id, status, online_count, players) VALUES (1, 'online', ?, ?)",
        static_cast<std::int64_t>(online.size()), dumpJson(online));

    for (const auto &a : announcementList)
        db.run("INSERT INTO announcements (channel, title, content, published_at) VALUES (?, ?, ?, ?)",
               a.channel, a.title, withBase(a.content, publicBaseUrl), daysAgo(a.daysAgo));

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
        const auto since = daysAgo(200 - n * 20);
        db.run("INSERT INTO accounts (uid, created_at, coins) VALUES (?, ?, ?)", p.uid, since, p.coins);
        const auto id = db.lastInsertId();
        ids.push_back(id);
        db.run("INSERT INTO account_providers (account_id, position, provider) VALUES (?, 0, 'google')", id);
        db.run("INSERT INTO minecraft_links (account_id, account_type, mc_uuid, mc_name, linked_at) VALUES "
               "(?, 'main', ?, ?, ?)",
               id, p.mcUuid, p.mcName, since);

        // The computer in use now; every other player also has one not seen for weeks.
        device(id, deviceId(id), "windows", since, daysAgo(n));
        if (i % 2 == 0)
            device(id, deviceId(100 + id), "windows", since, daysAgo(45 + 10 * n));

        // Daily login bonuses (the first player has more than one page of them), a purchase
        // and a sale in the shop.
        const std::int64_t bonusDays = i == 0 ? 30 : 5;
        for (std::int64_t day = 0; day < bonusDays; ++day)
            book(id, "main", 50 + 30 * n + 10 * (day % 5), "ログインボーナス", daysAgo(day));
        book(id, "main", -(100 + 20 * n), "ダイヤモンドを購入", secondsAgo(2 * 86400 + 3 * 3600), "purchase");
        book(id, "main", 40 + 10 * n, "小麦を売却", secondsAgo(3 * 86400 + 5 * 3600), "sale");
    }

    // Points sent between players show on both sides.
    const auto transfer = [&](size_t from, size_t to, std::int64_t amount, std::int64_t ago) {
        const auto at = secondsAgo(ago);
        book(ids[from], "main", -amount, "プレイヤーへ送金", at, "sent", &players[to]);
        book(ids[to], "main", amount, "プレイヤーから受け取り", at, "received", &players[from]);
    };
    transfer(0, 1, 200, 86400 + 7200);
    transfer(2, 0, 150, 5 * 3600);
    transfer(3, 4, 80, 2 * 86400);
    transfer(5, 3, 30, 6 * 3600);

    // One player has a second game account with its own balance.
    db.run("INSERT INTO minecraft_links (account_id, account_type, mc_uuid, mc_name, linked_at) VALUES "
           "(?, 'sub', ?, ?, ?)",
           ids[1], kuroSub.mcUuid, kuroSub.mcName, daysAgo(30));
    for (std::int64_t day = 0; day < 3; ++day)
        book(ids[1], "sub", 30, "ログインボーナス", daysAgo(day));
    book(ids[1], "main", -60, "プレイヤーへ送金", secondsAgo(4 * 3600), "sent", &kuroSub);
    book(ids[1], "sub", 60, "プレイヤーから受け取り", secondsAgo(4 * 3600), "received", &players[1]);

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
