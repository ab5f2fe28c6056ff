#include "Areas.h"

#include "../Context.h"

// Stand-ins for the community's web pages (website, guide book, world map) and the outside
// pages the app opens in a browser (Discord invitation, web billing), so that every link
// of the application leads somewhere on this machine.
namespace {

std::string page(const std::string &title, const std::string &body)
{
    return "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><title>"
           + htmlEscape(title)
           + "</title><style>body{font-family:sans-serif;margin:2em;max-width:44em;line-height:1.6}"
             "nav a{margin-right:1em}</style></head><body>"
           + body + "</body></html>";
}

struct SitePage
{
    const char *path;
    const char *title;
    const char *text;
};

const SitePage sitePages[] = {
    {"", "Zeloraサーバー 公式サイト",
     "Zeloraサーバーへようこそ。建築、冒険、交易を楽しむマイクラコミュニティです。"},
    {"rule", "サーバールール",
     "1. 他のプレイヤーを尊重しましょう。2. 他人の建築物を壊さない。3. チートや不正な改造は禁止です。"},
    {"faq", "よくある質問", "Q. 参加するには？ A. アプリの「参加」ボタンから参加方法をご覧ください。"},
    {"command", "コマンド一覧", "/home: ホームへ移動 / /rtp: ランダムテレポート / /link: 連携コードを表示"},
    {"donation_terms.html", "寄付に関する規約",
     "寄付はサーバーの運営費に充てられます。付与されたコインの払い戻しはできません。"},
    {"vellix_policy.html", "プライバシーポリシー",
     "本アプリは、サービス提供に必要な範囲でのみ利用者の情報を取り扱います。"},
};

std::string trimSlashes(std::string path)
{
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

void website(Context &ctx)
{
    const auto path = trimSlashes(ctx.param("path"));
    std::string nav = "<nav>";
    for (const auto &p : sitePages)
        nav += "<a href=\"/site/" + std::string(p.path) + "\">" + htmlEscape(p.title) + "</a>";
    nav += "</nav>";
    for (const auto &p : sitePages) {
        if (path == p.path) {
            ctx.html(200, page(p.title, nav + "<h1>" + htmlEscape(p.title) + "</h1><p>" + htmlEscape(p.text)
                                            + "</p>"));
            return;
        }
    }
    ctx.html(404, page("ページが見つかりません",
                       nav + "<h1>ページが見つかりません</h1><p>" + htmlEscape(path) + "</p>"));
}

void wiki(Context &ctx)
{
    auto path = trimSlashes(ctx.param("path"));
    std::string title = path.rfind("docs/", 0) == 0 ? path.substr(5) : path;
    if (title.empty())
        title = "ガイドブック";
    ctx.html(200,
             page(title, "<nav><a href=\"/wiki/docs/はじめに\">はじめに</a><a "
                         "href=\"/wiki/docs/建築のコツ\">建築のコツ</a>"
                         "<a href=\"/wiki/docs/経済システム\">経済システム</a></nav><h1>"
                             + htmlEscape(title)
                             + "</h1><p>Zeloraサーバーのガイドブックです（ローカル開発用の内容）。</p>"));
}

// A drawn world map with the spawn and the guild towns; nothing is fetched after the page.
void worldMap(Context &ctx)
{
    const std::string body = R"(<h1>ワールドマップ</h1><canvas id="map" width="640" height="420"
style="width:100%;border:1px solid #999;background:#3f76c8"></canvas><script>
const c = document.getElementById('map').getContext('2d');
let seed = 7;
const rnd = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
for (let i = 0; i < 140; ++i) {
  c.fillStyle = ['#5aa34a', '#6fb85b', '#d9c27a', '#8a8f94'][Math.floor(rnd() * 4)];
  c.beginPath(); c.arc(120 + rnd() * 400, 80 + rnd() * 260, 10 + rnd() * 30, 0, 7); c.fill();
}
const marks = [['スポーン', 320, 210], ['さくら組の城下町', 220, 150], ['黒猫商会の港', 450, 290]];
c.font = '14px sans-serif';
for (const [name, x, y] of marks) {
  c.fillStyle = '#d33'; c.beginPath(); c.arc(x, y, 5, 0, 7); c.fill();
  c.fillStyle = '#fff'; c.fillText(name, x + 8, y + 4);
}
</script>)";
    ctx.html(200, page("ワールドマップ", body));
}

void discordInvite(Context &ctx)
{
    ctx.html(
        200,
        page("Discordへの招待",
             "<h1>Zeloraサーバー "
             "Discord</h1><p>ローカル開発用の招待ページです。本番ではDiscordの招待リンクが開きます。</p>"));
}

void discordChannel(Context &ctx)
{
    ctx.html(200, page("Discordチャンネル",
                       "<h1>#ゲーム内チャット</h1><p>ローカル開発用のチャンネルページです。</p>"));
}

void billing(Context &ctx)
{
    const auto uid = ctx.param("uid");
    std::string who = uid.empty() ? "（サインインしていません）" : uid;
    ctx.html(
        200,
        page(
            "ZLRコインのチャージ",
            "<h1>ZLRコインのチャージ</h1><p>ローカル開発用のWeb Billingページです。支払いは行われません。</p>"
            "<p>アカウント: <code>"
                + htmlEscape(who) + "</code></p>"));
}

} // namespace

void addSiteRoutes(Router &router)
{
    router.add("GET", "/site/{*path}", Access::Public, website, ErrorStyle::Html);
    router.add("GET", "/wiki/{*path}", Access::Public, wiki, ErrorStyle::Html);
    router.add("GET", "/map/{*path}", Access::Public, worldMap, ErrorStyle::Html);
    router.add("GET", "/dev/discord-invite", Access::Dev, discordInvite, ErrorStyle::Html);
    router.add("GET", "/dev/discord-channel", Access::Dev, discordChannel, ErrorStyle::Html);
    router.add("GET", "/dev/billing/{*uid}", Access::Dev, billing, ErrorStyle::Html);
}
