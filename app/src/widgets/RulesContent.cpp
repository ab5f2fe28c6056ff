/*
 * Holds the rule texts as constant arrays and builds from them the nested lists and maps that QML
 * reads. `texts` and `section` do the conversion, and `sectionList` fixes the order of the
 * sections. The lists are rebuilt on each call, with no state kept. The two page openers append a
 * fixed path to the site address and hand the result to the platform's launcher.
 */
#include "widgets/RulesContent.h"

#include "constants.h"
#include "platform/Platform.h"

#include <QUrl>
#include <QVariantMap>

namespace {

// The markers ※1 to ※4 inside these texts refer to the rows of `kNotes`; nothing in the code ties
// them together, so renumber both when adding or removing a note.
const char *const kProhibited[] = {
    "チャット欄へのスパム",
    "他プレイヤーへの暴言や誹謗中傷",
    "政治、思想、宗教などの過度な主張",
    "広告や宣伝行為",
    "窃盗行為",
    "故意にサーバーに負荷をかける行為（※1）",
    "他プレイヤーの建築物への荒らし行為",
    "他プレイヤーへの攻撃（※2）",
    "バグ技、グリッヂの使用",
    "チートやハック（※3）を搭載したクライアントの使用",
    "公民良俗に反する建築物の作成及びわいせつなスキンの使用",
    "トラップタワーや村人交易所などの高度な施設（※4）を、他プレイヤーと共同使用すること",
};

// Each row is a marker and its text. Long texts are split into adjacent literals that the compiler
// joins, so a comma between the pieces would break the row.
const char *const kNotes[][2] = {
    {"※1", "モブトラップはトラップタワーワールドに作り、負荷の大きい装置はスポーン地点から離れた場所に設置し"
           "てください。"},
    {"※2", "プレイヤーを狙ったトラップも含みます。"},
    {"※3", "不正なパケットを送信するツール、X-rayなどの不公平なツール、マナーに反するツールを含みます。"},
    {"※4", "アイテムを自動で集める装置や、大量のアイテムや希少なアイテムが手に入る施設は、自分のギルド内での"
           "み共同使用できます（一般的なトラップ、植林場、適正価格の自動販売機、カジノは除きます）。"},
};

// The sixth item spans two literals without a comma between them; adding one would turn it into
// two items.
const char *const kManners[] = {
    "サブアカウントは1つまでにしてください。",
    "エリトラの乱獲や大量の取引はお控えください。",
    "資源ワールド以外での伐採、採掘、探索はお控えください（整地や地形探しは問題ありません）。",
    "荒らし被害が起きたときに、ほかのプレイヤーの不安をあおる発言はお控えください。",
    "身内ネタは全体チャットではなく、グループチャットで楽しんでください。",
    "サバイバル序盤の新規プレイヤーに、ダイヤモンドやポイントなど序盤にふさわしくない贈り物をするのはお控えく"
    "ださい。",
    "引退するときに、アイテムやポイントを安売りしたり配ったりするのはお控えください。",
};

const char *const kRefusals[] = {
    "サブアカウントからのショップへの売却はお断りしています（売却制限の回避はチート行為とみなします）。",
    "ワールドシードの解析や共有はお断りしています。",
    "チャンクローダーの使用は、グリッヂの使用および故意にサーバーに負荷をかける行為とみなします。",
    "ルールに反していなくても、迷惑行為を繰り返す方には対応します。",
    "運営やほかのメンバーを尊重できない方には、退出していただきます。",
    "本サービス内でのすべての権利と最終的な判断は、運営に帰属します。",
};

// Taking the array by reference lets the compiler deduce its length, so items can be added without
// updating a count.
template<std::size_t N> QStringList texts(const char *const (&items)[N])
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromUtf8(item);
    return out;
}

QVariantMap section(const char *icon, const char *heading, const QStringList &items, const char *extra)
{
    return {{QStringLiteral("icon"), QString::fromUtf8(icon)},
            {QStringLiteral("heading"), QString::fromUtf8(heading)},
            {QStringLiteral("items"), items},
            {QStringLiteral("extra"), QString::fromUtf8(extra)}};
}

void open(const QString &address)
{
    // Without a launcher on the platform the request is silently dropped.
    if (UrlLauncher *launcher = Platform::urlLauncher())
        launcher->openUrl(QUrl(address));
}

} // namespace

QVariantList RulesContent::sectionList()
{
    QVariantMap prohibited = section("block", "禁止行為", texts(kProhibited), "notes");
    // Only this section gets a "notes" entry, matching its "notes" extra; readers of the other
    // sections find no such key.
    prohibited.insert(QStringLiteral("notes"), noteList());
    return {prohibited, section("volunteer_activism", "マナー", texts(kManners), "help"),
            section("gavel", "お断り", texts(kRefusals), "")};
}

QVariantList RulesContent::noteList()
{
    QVariantList out;
    for (const auto &note : kNotes)
        out << QVariantMap{{QStringLiteral("marker"), QString::fromUtf8(note[0])},
                           {QStringLiteral("text"), QString::fromUtf8(note[1])}};
    return out;
}

QString RulesContent::officialPageUrl()
{
    // The path brings its own leading slash, so the site address is expected to end without one.
    return QString::fromUtf8(constants::websiteUrl) + QStringLiteral("/rule/");
}

QString RulesContent::helpPageUrl()
{
    return QString::fromUtf8(constants::websiteUrl) + QStringLiteral("/faq/");
}

void RulesContent::openOfficialPage()
{
    open(officialPageUrl());
}

void RulesContent::openHelpPage()
{
    open(helpPageUrl());
}
