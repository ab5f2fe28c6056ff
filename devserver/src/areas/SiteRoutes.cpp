/*
 * Builds small HTML pages in memory and serves them without touching the database. The website and
 * the publisher's site are tables of SitePage entries: serve picks the entry by path, pageText
 * turns its text into markup, and page wraps the result in the common document. The guide book,
 * map, Discord and billing handlers put together their own body and pass it to page as well.
 */
#include "Areas.h"

#include "../Context.h"

#include <algorithm>

// Stand-ins for the community's web pages (website, guide book, world map) and the outside
// pages the app opens in a browser (Discord invitation, web billing), so that every link
// of the application leads somewhere on this machine.
namespace {

// Escapes the title but inserts the body as it stands, so callers must escape whatever they put
// into it that does not come from the source code, as wiki and billing do.
std::string page(const std::string &title, const std::string &body)
{
    return "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><title>"
           + htmlEscape(title)
           + "</title><style>body{font-family:sans-serif;margin:2em;max-width:44em;line-height:1.6}"
             "nav a{margin-right:1em}</style></head><body>"
           + body + "</body></html>";
}

// A page's text: one paragraph per line; a line starting with "## " is a heading.
struct SitePage
{
    // Relative to the site's prefix; the empty path is the front page. It must not end in a slash,
    // because serve strips trailing slashes from the request before comparing, and an entry such
    // as "rule/" would never match.
    const char *path;
    // Shown in three places: the navigation link, the browser title and the page's heading.
    const char *title;
    const char *text;
};

// The order here is the order of the navigation links. Adjacent string literals join into one, so
// a paragraph ends at "\n" and not where the source line ends: the text under article 2 of the
// donation terms spans two literals but is one paragraph.
const SitePage sitePages[] = {
    {"", "Zeloraサーバー 公式サイト",
     "Zeloraサーバーへようこそ。建築、冒険、交易を楽しむマイクラコミュニティです。"},
    {"rule", "サーバールール",
     "1. 他のプレイヤーを尊重しましょう。2. 他人の建築物を壊さない。3. チートや不正な改造は禁止です。"},
    {"faq", "よくある質問", "Q. 参加するには？ A. アプリの「参加」ボタンから参加方法をご覧ください。"},
    {"command", "コマンド一覧", "/home: ホームへ移動 / /rtp: ランダムテレポート / /link: 連携コードを表示"},
    {"donation_terms.html", "寄付に関する規約",
     "この規約は、Zeloraサーバー（以下「当サーバー」）への寄付について定めるものです。\n"
     "## 第1条（寄付の性質）\n"
     "寄付は当サーバーの運営を支援するための任意の支払いであり、商品やサービスの対価ではありません。\n"
     "## 第2条（ZLRコイン）\n"
     "寄付へのお礼として、寄付額に応じたZLRコインをアカウントに付与します。"
     "ZLRコインは当サーバーの特典との交換にのみ使え、現金や他のサービスのポイントには交換できません。\n"
     "## 第3条（返金）\n"
     "寄付の完了後は、法令で定める場合を除き、返金や付与したコインの払い戻しには応じられません。\n"
     "## 第4条（未成年の方の寄付）\n"
     "未成年の方は、保護者の同意を得たうえで寄付してください。\n"
     "## 第5条（規約の変更）\n"
     "当サーバーは、必要に応じてこの規約を変更することがあります。変更後の規約はこのページに掲載した時点から"
     "効力を持ちます。\n"
     "（ローカル開発用の代替ページです。）"},
    {"vellix_policy.html", "プライバシーポリシー",
     "本アプリは、サービス提供に必要な範囲でのみ利用者の情報を取り扱います。"},
};

// The publisher's website, which holds the application's privacy policy.
const SitePage publisherPages[] = {
    {"", "Zelora desktop 提供元",
     "Zelora desktop の提供元のウェブサイトです（ローカル開発用の代替ページ）。"},
    {"vellix_policy.html", "プライバシーポリシー",
     "Zelora desktop の提供元（以下「当社」）は、Zelora "
     "desktop（以下「本アプリ」）における利用者の情報を、以下のとおり取り扱います。\n"
     "## 1. 取得する情報\n"
     "本アプリは、ログインに使うアカウントの識別子とメールアドレス、連携したマイクラアカウントとDiscordアカウ"
     "ントの情報、"
     "端末ごとに作成する識別子、および利用者が投稿した文章と画像を取得します。\n"
     "## 2. 利用目的\n"
     "取得した情報は、ログインと本人確認、コミュニティ機能の提供、不正利用の防止、お問い合わせへの対応のため"
     "に利用します。\n"
     "## 3. 第三者への提供\n"
     "法令に基づく場合を除き、利用者の同意なく個人情報を第三者に提供することはありません。"
     "決済は外部の決済事業者が行い、当社はカード番号などの決済情報を保持しません。\n"
     "## 4. 情報の管理\n"
     "当社は、取得した情報への不正なアクセス、漏えい、改ざんを防ぐため、適切な安全管理措置を講じます。\n"
     "## 5. 開示・削除の請求\n"
     "利用者は、自身の情報の開示、訂正、削除を求めることができます。アプリの「お問い合わせ」からご連絡くださ"
     "い。\n"
     "## 6. 改定\n"
     "本ポリシーは必要に応じて改定します。改定後の内容はこのページに掲載した時点から適用されます。\n"
     "（ローカル開発用の代替ページです。）"},
};

// Makes "/site/rule/" and "/site/rule" the same page. Slashes at the front or in the middle stay,
// and a path of nothing but slashes becomes empty, which selects the front page.
std::string trimSlashes(std::string path)
{
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// Splits at newlines and skips empty lines. For "## A\nB" (6 characters) the first round takes 0
// to 4 and emits the heading "A"; the next starts at 5, finds no newline, takes "B" up to 6 and
// sets start to 7, which ends the loop.
std::string pageText(const std::string &text)
{
    std::string html;
    size_t start = 0;
    while (start <= text.size()) {
        // find returns npos on the last line; min turns that into the text's length, so start =
        // end + 1 passes the end instead of wrapping round to 0.
        const auto end = std::min(text.find('\n', start), text.size());
        const auto line = text.substr(start, end - start);
        // Searching backwards from position 0 can match only at the very start, so a "## " later
        // in the line stays ordinary text.
        if (line.rfind("## ", 0) == 0)
            html += "<h2>" + htmlEscape(line.substr(3)) + "</h2>";
        else if (!line.empty())
            html += "<p>" + htmlEscape(line) + "</p>";
        start = end + 1;
    }
    return html;
}

// Serves one of `pages` under `prefix`, with a navigation bar across all of them.
template<size_t N> void serve(Context &ctx, const std::string &prefix, const SitePage (&pages)[N])
{
    // The array's size is deduced, so a new table entry joins both the navigation and the lookup
    // without further changes. The prefix must end in a slash and agree with the registered route,
    // since links are formed by appending the entry's path to it.
    const auto path = trimSlashes(ctx.param("path"));
    std::string nav = "<nav>";
    for (const auto &p : pages)
        nav += "<a href=\"" + prefix + p.path + "\">" + htmlEscape(p.title) + "</a>";
    nav += "</nav>";
    for (const auto &p : pages) {
        if (path == p.path) {
            ctx.html(200, page(p.title, nav + "<h1>" + htmlEscape(p.title) + "</h1>" + pageText(p.text)));
            return;
        }
    }
    // The navigation is kept on the 404 page, so a visitor can go on from a dead link. The path
    // comes from the request and is escaped before it is shown.
    ctx.html(404, page("ページが見つかりません",
                       nav + "<h1>ページが見つかりません</h1><p>" + htmlEscape(path) + "</p>"));
}

void website(Context &ctx)
{
    serve(ctx, "/site/", sitePages);
}

void publisherSite(Context &ctx)
{
    serve(ctx, "/publisher/", publisherPages);
}

void wiki(Context &ctx)
{
    // There is no table of articles: whatever path is asked for gets status 200 with the same
    // text, and the path itself, less a leading "docs/", becomes the title. "docs/はじめに" is headed
    // "はじめに"; an empty path gets the default title.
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
    // The generator starts from a fixed seed, so each load draws the same map. Centres lie within
    // x 120 to 520 and y 80 to 340 with radii below 40, so the blobs span at most 80 to 560 by 40
    // to 380 and stay inside the 640 by 420 canvas. An arc to 7 radians exceeds a full turn and
    // closes the circle.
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
    // Taken from the address and only displayed; no account is looked up. An empty value shows the
    // notice that nobody is signed in.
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
    router.add("GET", "/publisher/{*path}", Access::Public, publisherSite, ErrorStyle::Html);
    router.add("GET", "/wiki/{*path}", Access::Public, wiki, ErrorStyle::Html);
    router.add("GET", "/map/{*path}", Access::Public, worldMap, ErrorStyle::Html);
    router.add("GET", "/dev/discord-invite", Access::DevPage, discordInvite, ErrorStyle::Html);
    router.add("GET", "/dev/discord-channel", Access::DevPage, discordChannel, ErrorStyle::Html);
    router.add("GET", "/dev/billing/{*uid}", Access::DevPage, billing, ErrorStyle::Html);
}
