/*
 * Reads album posts from the database as JSON, names and prunes their picture files, and fills the
 * album with sample posts. Single posts and pages share one SELECT and one row converter, so both
 * give the same fields; the viewer decides only the delete and like flags, not which posts are
 * found. Pictures live as files in a directory, while the database keeps their names and
 * positions. Seeding needs the accounts to exist first, and derives pictures, times and likes from
 * each post's place in a fixed table, so a repeat gives the same album relative to the current
 * time.
 */
#include "Posts.h"

#include "Clock.h"
#include "Database.h"
#include "GuildIcons.h"
#include "PostPictures.h"

#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

namespace posts {

namespace {

// The author goes by the main game account, or by the sub one when that is all there is.
constexpr const char *selectPost =
    "SELECT p.id, p.account_id, p.body, p.created_at, coalesce(main.mc_name, sub.mc_name),"
    " coalesce(main.mc_uuid, sub.mc_uuid),"
    " (SELECT count(*) FROM post_likes l WHERE l.post_id = p.id),"
    " EXISTS (SELECT 1 FROM post_likes l WHERE l.post_id = p.id AND l.account_id = ?1)"
    " FROM posts p"
    " LEFT JOIN minecraft_links main ON main.account_id = p.account_id AND main.account_type = 'main'"
    " LEFT JOIN minecraft_links sub ON sub.account_id = p.account_id AND sub.account_type = 'sub'";

// Reads the columns by their position in selectPost, so a change to that list must be made here
// too. st must stand on a row. The pictures are fetched by a second query for each post, while st
// stays open.
Json fromRow(Database &db, const Statement &st, std::int64_t viewer, const std::string &publicBaseUrl)
{
    const auto id = st.integer(0);
    Json images = Json::array();
    {
        auto files = db.prepare("SELECT file FROM post_images WHERE post_id = ? ORDER BY position");
        files.bind(1, id);
        while (files.step())
            images.push_back(imageUrl(publicBaseUrl, files.text(0)));
    }
    // These three may be NULL: a post can be pictures alone, and an author without a linked game
    // account has neither name nor uuid. They become JSON null, so the keys are present either
    // way.
    const auto body = st.optionalText(2);
    const auto name = st.optionalText(4);
    const auto uuid = st.optionalText(5);
    return {{"id", id},
            {"can_delete", st.integer(1) == viewer},
            {"author_mc_name", name ? Json(*name) : Json(nullptr)},
            {"author_mc_uuid", uuid ? Json(*uuid) : Json(nullptr)},
            {"body", body ? Json(*body) : Json(nullptr)},
            {"image_urls", images},
            {"like_count", st.integer(6)},
            {"liked_by_me", st.integer(7) != 0},
            {"created_at", st.text(3)}};
}

} // namespace

// Keeps the directory beside the database and ties it to its name, so two databases in one folder
// do not share pictures: data/game.db gives data/game-post-images.
std::filesystem::path imageDirectoryFor(const std::string &databasePath)
{
    const std::filesystem::path db(databasePath);
    return db.parent_path() / (db.stem().string() + "-post-images");
}

// Joins the parts as they are. A base ending in a slash would give two in a row, and the file name
// is not escaped.
std::string imageUrl(const std::string &publicBaseUrl, const std::string &file)
{
    return publicBaseUrl + "/post-images/" + file;
}

std::optional<Json> object(Database &db, std::int64_t postId, std::int64_t viewer,
                           const std::string &publicBaseUrl)
{
    auto st = db.prepare(std::string(selectPost) + " WHERE p.id = ?2");
    // The viewer comes first because selectPost already uses ?1 for liked_by_me; conditions added
    // to it start at ?2.
    st.bindAll(viewer, postId);
    if (!st.step())
        return std::nullopt;
    return fromRow(db, st, viewer, publicBaseUrl);
}

// Pages count from 1: page 1 skips nothing, page 3 skips 40 rows. An empty author binds NULL to
// ?2, which lets the posts of all accounts through. Equal times are ordered by id, so a post keeps
// a definite place between two pages.
Json page(Database &db, std::optional<std::int64_t> author, std::int64_t page, std::int64_t viewer,
          const std::string &publicBaseUrl)
{
    // One row past the page tells whether another page follows.
    auto st = db.prepare(std::string(selectPost)
                         + " WHERE ?2 IS NULL OR p.account_id = ?2"
                           " ORDER BY p.created_at DESC, p.id DESC LIMIT ?3 OFFSET ?4");
    st.bindAll(viewer, author, pageSize + 1, (page - 1) * pageSize);
    Json list = Json::array();
    bool hasNext = false;
    while (st.step()) {
        // The 21st row only sets the flag and is not converted, which also saves its picture
        // query. With exactly 20 rows left the loop ends by itself and has_next stays false.
        if (static_cast<std::int64_t>(list.size()) == pageSize) {
            hasNext = true;
            break;
        }
        list.push_back(fromRow(db, st, viewer, publicBaseUrl));
    }
    return {{"posts", list}, {"has_next", hasNext}};
}

// A post that does not exist counts 0, the same as one without likes.
std::int64_t likeCount(Database &db, std::int64_t postId)
{
    return db.scalar("SELECT count(*) FROM post_likes WHERE post_id = ?", postId).value_or(0);
}

// Collects the names still in use before anything is removed. A file whose post_images row has not
// been written yet counts as unused, so this must not run between storing a picture and inserting
// its row.
void pruneImages(Database &db, const std::filesystem::path &imageDir)
{
    std::set<std::string> keep;
    auto st = db.prepare("SELECT file FROM post_images");
    while (st.step())
        keep.insert(st.text(0));
    guildicons::removeAllBut(imageDir, keep);
}

namespace {

struct SeedPost
{
    // Looked up among the accounts; the post is left out when no account has this uid.
    const char *uid;
    const char *body;   // nullptr: pictures alone
    // Must not be nullptr, since seed builds a std::string from it. At most maxImages digits,
    // because the variant numbers in seed leave room for four pictures a post.
    const char *scenes; // one digit a picture, see postpictures::draw; "" for text alone
    std::int64_t hoursAgo;
};

// Newest first.
const std::vector<SeedPost> seedPosts = {
    {"seed-sakura", "城下町の拡張、やっと天守閣まで完成しました！\n週末に手伝ってくれたみんな、ありがとう！",
     "1251", 2},
    {"seed-mint", "釣り大会の練習中。夕焼けがきれいすぎて全然釣れない", "0", 5},
    {"seed-kuro", "黒猫商会の倉庫、仕分け機が全部動いた。レッドストーン沼にハマりそう", "46", 8},
    {"seed-guest-1", "はじめて投稿します。よろしくお願いします！", "7", 11},
    {"seed-hana", nullptr, "3", 14},
    {"seed-alex", "明日の共同建築、21時からです。ブロックは拠点のチェストに置いておきます。", "", 18},
    {"seed-tofu", "ダイヤ見つけた！！！\n（溶岩の横で死にかけた）", "44", 22},
    {"seed-momiji_kaede", "紅葉の木を植えてみたけど、どう見ても桜", "2", 26},
    {"seed-dia_captain", "探検隊、今夜は廃坑ツアーです。松明は各自で！", "4", 31},
    {"seed-sakura", "夜の城下町。提灯の明かりを足しました", "3", 36},
    {"seed-yuzu_craft", "畑が広くなりすぎて収穫が終わらない", "66", 40},
    {"seed-neko_trader", "取引掲示板にエリトラ出しました。気になる方はチャットください", "", 45},
    {"seed-mint", nullptr, "5052", 50},
    {"seed-kuro", "サブ垢で資材集め。黙々と掘る時間が好き", "4", 56},
    {"seed-brick_bella", "New build! 和風も洋風も混ぜてみました。", "15", 61},
    {"seed-hana", "花火大会のリハーサル。本番は土曜日！", "30", 66},
    {"seed-alex", "スライムを捕まえてペットにした（できない）", "7", 72},
    {"seed-tofu", "今週の釣果。", "0", 78},
    {"seed-redstone_rei", "研究所の新しい自動かまど、1時間で石を3000個焼けます", "46", 84},
    {"seed-sakura", "", "2222", 90},
    {"seed-momiji_kaede", "雪山の山頂に小屋を建てました。寒いです", "5", 97},
    {"seed-farmer_fumi", "まったり農園、かぼちゃが豊作です", "6", 104},
    {"seed-kuro", "今日のメンテナンス、思ったより早く終わりましたね", "", 111},
    {"seed-hana", "みんなで撮った集合写真！（スライム役: Alexさん）", "1723", 118},
    {"seed-alex", "建築班の新作。駅舎をイメージしています", "15", 126},
    {"seed-dia_captain", "ダイヤ探検隊の戦利品。山分けしました", "4", 134},
    {"seed-mint", "ログインボーナス、今日で100日目でした", "", 142},
    {"seed-yuzu_craft", nullptr, "62", 150},
    {"seed-tofu", "夜釣り。月がきれい", "3", 160},
    {"seed-sakura",
     "さくら組の活動報告です。\n\n"
     "今月は城下町の南側に商店街を作りました。お店は全部で12軒、それぞれメンバーが一軒ずつ内装を担当していま"
     "す。"
     "和菓子屋、呉服屋、茶屋、鍛冶屋など、見て回るだけでも楽しいと思います。\n\n"
     "来月は川沿いに桜並木を植える予定です。苗木が足りないので、余っている方は拠点のチェストに入れてもらえる"
     "と"
     "助かります。\n\n"
     "見学はいつでも歓迎です。ワープ看板は拠点の広場にあります。",
     "2150", 170},
    {"seed-neko_trader", "物流の拠点を増築。トロッコの線路が迷路みたい", "46", 180},
    {"seed-brick_bella", "Sunset from my tower. 最高の景色です", "0", 190},
    {"seed-kuro", "黒猫商会、メンバー募集はしていませんが見学は歓迎です", "1", 200},
    {"seed-hana", "夏祭りの準備中", "613", 212},
    {"seed-alex", "資源ワールドがリセットされたので探検。いきなり渓谷に落ちた", "54", 224},
    {"seed-momiji_kaede", "", "7", 236},
    {"seed-mint", "お茶会しませんか？ 土曜の夜、さくら組の茶屋で", "", 248},
    {"seed-sakura", "桜の苗木を配っています。欲しい方は声をかけてください", "2", 260},
    {"seed-tofu", "地下にきのこ畑を作りました", "4", 274},
    {"seed-dia_captain", "海底神殿攻略部のみなさんと合同探検。スポンジたくさん取れました", "05", 288},
    {"seed-yuzu_craft", "ゆず畑（小麦）", "6", 302},
    {"seed-kuro", nullptr, "3", 316},
    {"seed-redstone_rei", "回路の勉強会、初回は10人も来てくれました。ありがとうございます", "", 330},
    {"seed-hana", "雪山で迷子になった", "55", 346},
    {"seed-alex", "家を建て直しました。前より一回り大きく", "11", 362},
    {"seed-sakura", "天守閣の土台だけでこんなに石を使うとは…", "1", 378},
    {"seed-mint", "釣り名人の称号もらいました！", "0", 394},
    {"seed-neko_trader", "", "4", 410},
    {"seed-momiji_kaede", "はじめての建築コンテスト、参加します", "", 428},
    {"seed-tofu", "豆腐建築から卒業したい", "1", 446},
    {"seed-farmer_fumi", "畑の横に小さな家。スローライフ", "615", 464},
    {"seed-kuro", "商会の看板猫（スライム）", "7", 482},
    {"seed-hana", "花火の試し打ち。昼だとよく見えない", "6", 500},
    {"seed-alex", "サーバー再起動おつかれさまでした！", "", 520},
    {"seed-sakura", "さくら組、結成しました！和風建築が好きな人、一緒に遊びましょう", "2", 540},
    {"seed-brick_bella", "Hello from Builders United!", "5", 560},
    {"seed-mint", "朝焼け", "0", 580},
    {"seed-dia_captain", "洞窟の奥で見つけた地底湖", "5", 600},
    {"seed-yuzu_craft", "ゆずです。畑仕事が好きです。よろしくお願いします", "", 620},
    {"seed-tofu", "はじめまして。豆腐です", "", 640},
};

struct Size
{
    int width, height;
};
// Landscape, portrait and square, as phones and screenshots take them.
const Size seedSizes[] = {{640, 480}, {800, 450}, {480, 640}, {600, 600}, {720, 405}, {540, 720}, {960, 540}};

// Drawing takes a while; a reset draws the same pictures again, so they are kept.
std::string seedPicture(int scene, int width, int height, std::uint32_t variant)
{
    // Held while drawing too, so a second caller waits for the picture instead of drawing it
    // again. The result is copied out before the lock is released. Entries stay until the program
    // ends; the key holds all the arguments of draw, which alone decide the pixels.
    static std::mutex mutex;
    static std::map<std::tuple<int, int, int, std::uint32_t>, std::string> drawn;
    std::lock_guard lock(mutex);
    const auto key = std::make_tuple(scene, width, height, variant);
    auto it = drawn.find(key);
    if (it == drawn.end())
        it = drawn.emplace(key, postpictures::draw(scene, width, height, variant)).first;
    return it->second;
}

} // namespace

void seed(Database &db, const Clock &clock, const std::filesystem::path &imageDir)
{
    const auto now = clock.now();
    std::vector<std::int64_t> likers;
    {
        // The fixed order makes the choice of likers below repeatable.
        auto st = db.prepare("SELECT id FROM accounts WHERE uid LIKE 'seed-%' ORDER BY id");
        while (st.step())
            likers.push_back(st.integer(0));
    }
    // Runs from the oldest post to the newest, so that ids rise with time as in a real album. The
    // test comes before the decrement, which lets the unsigned n reach 0 without wrapping.
    for (size_t n = seedPosts.size(); n-- > 0;) {
        const auto &p = seedPosts[n];
        const auto author = db.scalar("SELECT id FROM accounts WHERE uid = ?", p.uid);
        if (!author)
            continue;
        std::optional<std::string> body;
        // Both nullptr and "" are stored as NULL, so a post without text has one form in the
        // database.
        if (p.body && *p.body)
            body = p.body;
        // The extra 97 seconds a place keep the times off the full hour: entry 1, 5 hours old,
        // lies 18000 + 97 seconds back. Both parts grow down the table, so its order is kept.
        db.run("INSERT INTO posts (account_id, body, created_at) VALUES (?, ?, ?)", *author, body,
               Clock::toIso(now - p.hoursAgo * 3600 - static_cast<std::int64_t>(n) * 97));
        // Read before the pictures are inserted, as those inserts can replace the last id.
        const auto post = db.lastInsertId();
        const std::string scenes = p.scenes;
        for (size_t k = 0; k < scenes.size(); ++k) {
            // Walks through the seven sizes: the four pictures of entry 0 take sizes 0 to 3, and
            // entry 1 begins at size 3.
            const auto size = seedSizes[(n * 3 + k) % std::size(seedSizes)];
            // The variant n * 4 + k differs for each picture of the table, so scenes "2222" in
            // entry 19 gives four different drawings, variants 76 to 79.
            const auto file = guildicons::store(
                imageDir,
                seedPicture(scenes[k] - '0', size.width, size.height, static_cast<std::uint32_t>(n * 4 + k)),
                "png");
            db.run("INSERT INTO post_images (post_id, position, file) VALUES (?, ?, ?)", post,
                   static_cast<std::int64_t>(k), file);
        }
        // Up to a dozen likes each; every ninth post is a favourite of many.
        const size_t likes = std::min(likers.size(), n % 9 == 0 ? 24 + n % 7 : (n * 7 + 3) % 13);
        // Entry 9 aims at 24 + 2 = 26 likes, entry 1 at (7 + 3) % 13 = 10, capped by the number of
        // accounts. With no accounts the count is 0, so the remainder by likers.size() is not
        // reached. Steps of 3 can come round to the same account, with 12 likers at k = 0 and k =
        // 4, hence OR IGNORE. Half the post's age as the time puts a like after its post.
        for (size_t k = 0; k < likes; ++k)
            db.run("INSERT OR IGNORE INTO post_likes (post_id, account_id, liked_at) VALUES (?, ?, ?)", post,
                   likers[(n * 5 + k * 3) % likers.size()], Clock::toIso(now - p.hoursAgo * 3600 / 2));
    }
}

} // namespace posts
