/*
 * Turns rows of the trades table into JSON for the trade board and fills that board with sample
 * data. The three readers, object, search and favorites, append their own clauses to one shared
 * SELECT and hand its rows to fromRow, so the column order and the viewer's place at ?1 are a
 * contract between them. Searching compares both sides through searchKey, once for the filter and
 * once for the stored item name. seed works apart from the readers: it writes requests first and
 * then the favourites that point at them.
 */
#include "Trades.h"

#include "Clock.h"
#include "Database.h"

#include <cstdint>
#include <vector>

namespace trades {

namespace {

// The author goes by the main game account, or by the sub one when that is all there is.
constexpr const char *selectTrade =
    "SELECT t.id, t.account_id, coalesce(main.mc_name, sub.mc_name), coalesce(main.mc_uuid, sub.mc_uuid),"
    " t.offer_item, t.offer_qty, t.want_item, t.want_qty, t.note, t.status, t.created_at,"
    " EXISTS (SELECT 1 FROM trade_favorites f WHERE f.trade_id = t.id AND f.account_id = ?1)"
    " FROM trades t"
    " LEFT JOIN minecraft_links main ON main.account_id = t.account_id AND main.account_type = 'main'"
    " LEFT JOIN minecraft_links sub ON sub.account_id = t.account_id AND sub.account_type = 'sub'";

// The column numbers follow selectTrade, so a column added in the middle of that SELECT shifts
// them all. `viewer` is compared with the author's account for is_mine, while is_favorite was
// already worked out in SQL from ?1; both must be given the same account.
Json fromRow(const Statement &st, std::int64_t viewer)
{
    // Keeps SQL NULL as JSON null instead of an empty string. An author with neither a main nor a
    // sub link has null for name and uuid.
    const auto optional = [&](int column) {
        const auto value = st.optionalText(column);
        return value ? Json(*value) : Json(nullptr);
    };
    return {{"id", st.integer(0)},
            {"author_mc_name", optional(2)},
            {"author_mc_uuid", optional(3)},
            {"offer_item", st.text(4)},
            {"offer_qty", st.integer(5)},
            {"want_item", st.text(6)},
            {"want_qty", st.integer(7)},
            {"note", optional(8)},
            {"status", st.text(9)},
            {"is_favorite", st.integer(11) != 0},
            {"is_mine", st.integer(1) == viewer},
            {"created_at", st.text(10)}};
}

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string &out, std::uint32_t cp)
{
    // The ranges decide the byte count: the lead byte takes the top bits and each following byte
    // six more. For U+30C0 the last-but-one branch gives 0xE0|3, 0x80|3 and 0x80|0, which is E3 83
    // 80.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

// Decodes one code point at a time, folds it and encodes it again. The text is expected to be
// UTF-8, as the lead byte alone decides how many bytes belong together.
std::string searchKey(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // A character cut off at the end is copied as it stands, so the loop below does not read
        // past the text.
        if (i + length > text.size()) {
            out.append(text, i, std::string::npos);
            break;
        }
        // Strips the length marker from the lead byte; the loop then adds six bits per following
        // byte. "Ａ" is EF BC A1, so 0xF, 0x3C and 0x21 join to 0xFF21, and the folding below takes
        // off 0xFEE0 to leave 0x41, "A".
        std::uint32_t cp = length == 1 ? c : length == 2 ? c & 0x1Fu : length == 3 ? c & 0x0Fu : c & 0x07u;
        for (size_t k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        i += length;
        if (cp >= 0xFF01 && cp <= 0xFF5E) // full-width forms of the ASCII signs, digits and letters
            cp -= 0xFEE0;
        else if (cp == 0x3000) // ideographic space
            cp = ' ';
        // Must come after the full-width step, so that "Ａ" is already "A" here and ends as "a".
        if (cp >= 'A' && cp <= 'Z')
            cp += 'a' - 'A';
        appendUtf8(out, cp);
    }
    return out;
}

// Finds a request whatever its status, so closed and withdrawn ones are returned too; an unknown
// id gives nullopt.
std::optional<Json> object(Database &db, std::int64_t tradeId, std::int64_t viewer)
{
    auto st = db.prepare(std::string(selectTrade) + " WHERE t.id = ?2");
    st.bindAll(viewer, tradeId);
    if (!st.step())
        return std::nullopt;
    return fromRow(st, viewer);
}

// Since the item filter runs outside SQL, a LIMIT there would count rows that do not match. The
// page is therefore cut in the loop, which walks over the matches of all earlier pages first.
Json search(Database &db, const Search &search, std::int64_t viewer)
{
    // Item names are matched here rather than in SQL, whose letter-case rules know ASCII only.
    const auto offer = searchKey(search.offer);
    const auto want = searchKey(search.want);
    // The id settles the order of requests with equal created_at, which keeps pages from
    // overlapping or losing rows between calls.
    auto st = db.prepare(std::string(selectTrade)
                         + " WHERE (?2 = 0 OR t.status = 'open') AND (?3 IS NULL OR t.account_id = ?3)"
                           " ORDER BY t.created_at DESC, t.id DESC");
    st.bindAll(viewer, search.openOnly, search.author);
    // Counts matches, not rows: page 3 skips 100 of them. A page below 1 gives a negative number,
    // which skips nothing.
    const auto skip = (search.page - 1) * pageSize;
    std::int64_t matched = 0;
    Json list = Json::array();
    bool hasNext = false;
    while (st.step()) {
        if ((!offer.empty() && searchKey(st.text(4)).find(offer) == std::string::npos)
            || (!want.empty() && searchKey(st.text(6)).find(want) == std::string::npos))
            continue;
        if (matched++ < skip)
            continue;
        // The list is full and one more match has turned up, which proves there is a next page
        // without a separate count. That match is left for the next page.
        if (static_cast<std::int64_t>(list.size()) == pageSize) {
            hasNext = true;
            break;
        }
        list.push_back(fromRow(st, viewer));
    }
    return {{"trades", list}, {"has_next", hasNext}};
}

// The inner join to the viewer's own stars reuses ?1, so a single bind serves both it and
// selectTrade. Equal star times fall back to the insertion order, latest first.
Json favorites(Database &db, std::int64_t viewer)
{
    auto st = db.prepare(std::string(selectTrade)
                         + " JOIN trade_favorites mine ON mine.trade_id = t.id AND mine.account_id = ?1"
                           " WHERE t.status = 'open' ORDER BY mine.created_at DESC, mine.rowid DESC");
    st.bind(1, viewer);
    Json list = Json::array();
    while (st.step())
        list.push_back(fromRow(st, viewer));
    return {{"trades", list}};
}

namespace {

// One sample request. The uid must belong to a seeded account, or seed leaves the request out.
struct SeedTrade
{
    const char *uid;
    const char *offerItem;
    std::int64_t offerQty;
    const char *wantItem;
    std::int64_t wantQty;
    // nullptr is stored as NULL, meaning no note.
    const char *note;
    const char *status;
    // Age at the time of seeding, which keeps the samples recent whenever the database is made.
    std::int64_t hoursAgo;
};

// Newest first. What the poster takes in payment, then what is on sale.
const std::vector<SeedTrade> seedTrades = {
    {"seed-sakura", "ダイヤモンド", 8, "桜の苗木", 32, "さくら組の拠点で受け渡しします", "open", 3},
    {"seed-kuro", "1000pt", 1, "シュルカーボックス", 2, "色の指定があればどうぞ", "open", 5},
    {"seed-neko_trader", "エメラルド", 20, "エリトラ", 1, "耐久値ほぼ満タンです", "open", 7},
    {"seed-alex", "diamond", 3, "Oak Log", 64, nullptr, "open", 9},
    {"seed-mint", "500pt", 1, "熱帯魚入りバケツ", 3, "釣り大会の景品の余りです", "open", 12},
    {"seed-tofu", "鉄インゴット", 64, "ダイヤモンドのツルハシ（効率強化V・耐久力III・修繕）", 1,
     "エンチャントの本から付けたものです。\n受け渡しは夜になります。", "open", 15},
    {"seed-hana", "火薬", 32, "花火の星", 16, nullptr, "open", 18},
    {"seed-dia_captain", "2000pt", 1, "ネザライトインゴット", 2, "探検隊の遠征で手に入れました", "open", 22},
    {"seed-guest-1", "パン", 16, "小麦の種", 64, "はじめての取引です", "open", 26},
    {"seed-kuro", "ダイヤモンドブロック", 2, "ビーコン", 1, nullptr, "open", 30},
    {"seed-neko_trader", "3000pt", 1, "不死のトーテム", 2, "黒猫商会の倉庫から出します", "open", 34},
    {"seed-yuzu_craft", "骨粉", 64, "カボチャ", 32, nullptr, "open", 40},
    {"seed-sakura", "エメラルド", 12, "書見台", 4, "図書館の建て替えで余りました", "open", 46},
    {"seed-brick_bella", "Diamond", 10, "Quartz Block", 128, "Delivery at spawn. 日本語OK", "open", 52},
    {"seed-alex", "1500pt", 1, "ガラス", 256, "白・水色の色付きガラスもあります", "open", 60},
    {"seed-redstone_rei", "レッドストーン", 64, "オブザーバー", 16, "回路用にまとめて作りました", "open", 66},
    {"seed-farmer_fumi", "エメラルド", 4, "ニンジン", 128, nullptr, "open", 72},
    {"seed-mint", "金のリンゴ", 2, "エンチャントの本（宝釣りIII）", 1, nullptr, "open", 80},
    {"seed-hana", "800pt", 1, "羊毛（ピンク）", 64, "花火大会の飾りに使った残りです", "open", 90},
    {"seed-tofu", "石炭ブロック", 16, "かまど", 32, nullptr, "open", 100},
    {"seed-kuro", "iron_ingot", 128, "hopper", 20, nullptr, "open", 110},
    {"seed-dia_captain", "エメラルドブロック", 3, "スポンジ", 24, "海底神殿で集めました", "open", 124},
    {"seed-momiji_kaede", "500pt", 1, "赤色のコンクリート", 64, nullptr, "open", 140},
    {"seed-neko_trader", "ダイヤモンド", 64, "シュルカーの殻", 16, "大量取引歓迎", "open", 160},
    {"seed-sakura", "ダイヤモンド", 5, "エリトラ", 1, "取引ありがとうございました", "closed", 180},
    {"seed-kuro", "エメラルド", 30, "ビーコン", 1, nullptr, "closed", 200},
    {"seed-alex", "1000pt", 1, "トウヒの原木", 128, nullptr, "closed", 220},
    {"seed-mint", "Diamond", 4, "Fishing Rod (Luck of the Sea III)", 1, nullptr, "closed", 240},
    {"seed-neko_trader", "5000pt", 1, "ネザースター", 1, "即決で決まりました", "closed", 260},
    {"seed-tofu", "鉄インゴット", 32, "ダイヤモンド", 2, nullptr, "closed", 280},
    {"seed-hana", "火薬", 64, "紙", 64, nullptr, "closed", 300},
    {"seed-yuzu_craft", "エメラルド", 8, "干し草の俵", 32, nullptr, "closed", 330},
    {"seed-sakura", "金インゴット", 16, "提灯", 32, nullptr, "closed", 360},
    {"seed-dia_captain", "3000pt", 1, "ネザライトのツルハシ", 1, nullptr, "closed", 400},
    {"seed-sakura", "1000pt", 1, "竹", 128, "自分で集められたので取り下げます", "withdrawn", 420},
    {"seed-kuro", "ダイヤモンド", 10, "不死のトーテム", 1, nullptr, "withdrawn", 440},
    {"seed-alex", "エメラルド", 5, "本棚", 15, nullptr, "withdrawn", 460},
    {"seed-brick_bella", "2000pt", 1, "Elytra", 1, nullptr, "withdrawn", 500},
    {"seed-redstone_rei", "鉄インゴット", 48, "ピストン", 32, nullptr, "withdrawn", 540},
    {"seed-farmer_fumi", "骨粉", 32, "スイカ", 64, nullptr, "withdrawn", 580},
};

// Who keeps which requests (by their place in the list above) as favourites; finished ones
// among them stay out of the favourites list.
struct SeedFavorite
{
    const char *uid;
    // Zero-based indexes into seedTrades; their order here also sets the order of starring.
    std::vector<size_t> trades;
};
// Inserting or moving a row in seedTrades changes what these numbers refer to. Of those listed, 25
// and 28 are closed and 37 is withdrawn.
const std::vector<SeedFavorite> seedFavorites = {
    {"seed-sakura", {2, 7, 10, 23, 28, 37}},
    {"seed-kuro", {0, 5, 15}},
    {"seed-mint", {2, 6}},
    {"seed-alex", {0, 25}},
};

} // namespace

void seed(Database &db, const Clock &clock)
{
    const auto now = clock.now();
    // Maps a place in seedTrades to its database id; it stays empty for a request that was
    // skipped.
    std::vector<std::optional<std::int64_t>> ids(seedTrades.size());
    // Runs from the end of the list so the oldest request is inserted first and ids grow with
    // creation time. Testing before the decrement lets the unsigned counter stop after index 0.
    for (size_t n = seedTrades.size(); n-- > 0;) {
        const auto &t = seedTrades[n];
        const auto author = db.scalar("SELECT id FROM accounts WHERE uid = ?", t.uid);
        if (!author)
            continue;
        const bool open = std::string(t.status) == "open";
        // Closed and withdrawn requests get a closed_at halfway between creation and now: one made
        // 180 hours ago ended 90 hours ago. Open ones get NULL.
        db.run("INSERT INTO trades (account_id, offer_item, offer_qty, want_item, want_qty, note, status,"
               " created_at, closed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
               *author, t.offerItem, t.offerQty, t.wantItem, t.wantQty,
               t.note ? std::optional<std::string>(t.note) : std::nullopt, t.status,
               Clock::toIso(now - t.hoursAgo * 3600),
               open ? std::nullopt : std::optional(Clock::toIso(now - t.hoursAgo * 3600 / 2)));
        // Has to be read before the next insert replaces it.
        ids[n] = db.lastInsertId();
    }
    for (const auto &f : seedFavorites) {
        const auto account = db.scalar("SELECT id FROM accounts WHERE uid = ?", f.uid);
        // An account that is not there ends the loop at once, so its favourites are passed over.
        for (size_t k = 0; account && k < f.trades.size(); ++k) {
            const auto n = f.trades[k];
            // The star falls half an hour after the request was made, plus a minute per place in
            // the list. The first one of seed-sakura is request 2, 7 hours old, so it was starred
            // 6.5 hours ago. The youngest request is 3 hours old, which keeps these times in the
            // past.
            if (ids[n])
                db.run("INSERT INTO trade_favorites (account_id, trade_id, created_at) VALUES (?, ?, ?)",
                       *account, *ids[n],
                       Clock::toIso(now - seedTrades[n].hoursAgo * 3600 + 1800
                                    + 60 * static_cast<std::int64_t>(k)));
        }
    }
}

} // namespace trades
