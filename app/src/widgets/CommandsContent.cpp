/*
 * Holds the command table as compile-time data and converts it for QML. Entries are gathered into
 * groups and groups into sections through spans, which point at the arrays and copy nothing.
 * sectionList walks these three levels and builds matching nested lists of maps. The page address
 * is put together separately and handed to the platform's launcher.
 */
#include "widgets/CommandsContent.h"

#include "constants.h"
#include "platform/Platform.h"

#include <QUrl>
#include <QVariantMap>
#include <array>

namespace commands {
namespace {

// Element type and length are deduced from the entries, so adding one needs no count, but an array
// cannot be left without any. The arrays have static storage, which keeps the spans to them valid
// for the whole run.
constexpr std::array kMustKnow{
    Entry{"/a", "ロビーにテレポートできます。ロビーからはメインワールド、トラップタワーワールド、資源ワールド"
                "に移動できます。"},
};

// Angle brackets mark what the player fills in; they reach the view as part of the text.
constexpr std::array kProtection{
    Entry{"/wg", "土地保護方法を表示。WorldGuardを使用して最大30万ブロック、最大8エリアまで保護可能"},
    Entry{"/rg am <保護名> <プレイヤー名>",
          "保護エリアにメンバーを追加。追加されたメンバーは保護エリア内で活動できるようになります。"},
    Entry{"/rg rm <保護名> <プレイヤー名>", "保護エリアのメンバーを削除"},
    Entry{"/rg remove <保護名>", "既に保護してあるエリアを削除"},
    Entry{"/rg info", "立っている場所の保護情報を取得"},
    Entry{"/rg list", "オーナーまたはメンバーである領域一覧を表示"},
    Entry{"/rg ao <保護名> <プレイヤー名>",
          "自身がオーナーである領域に新しいオーナーを追加（自身はオーナーのまま）"},
    Entry{"/rg ro <保護名> <プレイヤー名>", "オーナーを削除（注意：所有権喪失の可能性）"},
    Entry{"/guild share", "立っている座標の保護地域をギルドメンバー全体と共用にします。"},
    Entry{"/guild unshare", "ギルドメンバーのギルド共用を削除"},
    Entry{"/guild list", "ギルド共有されている保護の一覧を表示"},
};
constexpr std::array kEnderChest{
    Entry{"/ec", "サーバー内どこでもエンダーチェストを開くことができます。"},
};
constexpr std::array kHomes{
    Entry{"/sethome <ホーム名>", "立っている地点を家として登録（最大20箇所）"},
    Entry{"/home <登録済のホーム名>", "登録された地点にテレポート"},
    Entry{"/delhome <登録解除したいホーム名>", "登録した地点を登録解除"},
    Entry{"/homes", "現在登録している地点一覧を表示"},
    Entry{"/phome <プレイヤー名>.<ホーム名>", "一般公開された登録地点にテレポート"},
    Entry{"/edithome <登録したホーム名> privacy",
          "登録した地点を公開ホームに切り替える（再実行で非公開に戻す）"},
};
constexpr std::array kEnd{
    Entry{"/rtp", "資源エンドワールドでランダムな位置にテレポート。1日1回使用可能。"},
};
constexpr std::array kPoses{
    Entry{"/sit", "座ります"},
    Entry{"/lay", "仰向けになります"},
    Entry{"/bellyflop", "うつぶせになります"},
    Entry{"/spin", "スピンします"},
};
// The last entry is a prefix typed before a chat message, so code reading the table cannot count
// on a leading slash.
constexpr std::array kGroupChat{
    Entry{"/group <グループID>", "指定グループに参加。例：「/group zlr」で「zlr」グループに参加。"},
    Entry{"/group", "参加しているグループから退出"},
    Entry{"!<メッセージ>", "グループから退出せず全体チャットにメッセージを送信できます。"},
};
constexpr std::array kShop{
    Entry{"/s", "経済調整チームが運営するショップにアクセス。"},
    Entry{"/sell", "アイテムを入れてアイテムをショップに売却。"},
    Entry{"/d", "現在の所持金を確認"},
    Entry{"/pay <プレイヤー名> <金額>",
          "別プレイヤーに金銭譲渡。ただし、サブアカウント利用による売却制限の回避は禁止。"},
};
constexpr std::array kLeftHand{
    Entry{"/hand", "利き手アイテムを左手に置き換える（統合版のみ）"},
};

// An entry array is shown only once a group here names it, and a group array only once kSections
// does. Each must be defined above the one that refers to it.
constexpr std::array kFirstGroups{
    Group{"", kMustKnow},
};
constexpr std::array kSecondGroups{
    Group{"チェスト／土地の保護", kProtection},
    Group{"どこでもエンダーチェスト", kEnderChest},
    Group{"ホーム登録", kHomes},
    Group{"エンド探索", kEnd},
    Group{"ポーズをとる", kPoses},
    Group{"グループチャット", kGroupChat},
};
constexpr std::array kThirdGroups{
    Group{"ショップ／ポイント", kShop},
    Group{"左手を使う", kLeftHand},
};

// The circled numbers are part of the headings, so moving a section means renumbering them by
// hand.
constexpr std::array kSections{
    Section{"check_circle", "①必ず覚えてほしいコマンド", kFirstGroups},
    Section{"thumb_up", "②使えると便利なコマンド", kSecondGroups},
    Section{"rocket_launch", "③上級者さん向けのコマンド", kThirdGroups},
};

} // namespace

// The returned span views static data, so callers may keep it.
std::span<const Section> sections()
{
    return kSections;
}

} // namespace commands

// The keys are looked up by name in QML, so a renamed key has to change there too. The property is
// CONSTANT and sends no change signal, which fits a table that cannot change while the program
// runs.
QVariantList CommandsContent::sectionList()
{
    QVariantList out;
    for (const auto &section : commands::sections()) {
        QVariantList groups;
        for (const auto &group : section.groups) {
            QVariantList entries;
            // The literals hold Japanese text, so they must be decoded as UTF-8; fromLatin1 would
            // garble them.
            for (const auto &entry : group.entries)
                entries << QVariantMap{{QStringLiteral("command"), QString::fromUtf8(entry.command)},
                                       {QStringLiteral("description"), QString::fromUtf8(entry.description)}};
            groups << QVariantMap{{QStringLiteral("title"), QString::fromUtf8(group.title)},
                                  {QStringLiteral("entries"), entries}};
        }
        out << QVariantMap{{QStringLiteral("icon"), QString::fromUtf8(section.icon)},
                           {QStringLiteral("heading"), QString::fromUtf8(section.heading)},
                           {QStringLiteral("groups"), groups}};
    }
    return out;
}

QString CommandsContent::officialPageUrl()
{
    // The path brings its own slash, so the base address must not end in one.
    return QString::fromUtf8(constants::websiteUrl) + QStringLiteral("/command");
}

void CommandsContent::openOfficialPage()
{
    // Without a launcher on the platform the call does nothing and reports nothing.
    if (UrlLauncher *launcher = Platform::urlLauncher())
        launcher->openUrl(QUrl(officialPageUrl()));
}
