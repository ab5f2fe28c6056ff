/*
 * Tests the album of posts from end to end: multipart uploads, stored pictures, paging, likes,
 * deletion and the seeded content, along with the PNG encoder. The helpers at the top build form
 * parts and picture bytes, good and bad. Inflater and decodePackedPng form a small decoder that
 * checks both encodePngPacked and the pictures the server seeds. The Posts fixture uploads over
 * HTTP, reads back through the feed and also lists the image directory on disk, so tests can
 * compare what the server answers with what it keeps.
 */
#include "CommunityFixture.h"

#include "GuildIcons.h"
#include "Png.h"
#include "Posts.h"

#include <array>
#include <functional>
#include <set>

namespace {

// Picture addresses start with this fixed origin whatever port the fixture's server listens on, so
// picturePath cuts it off before a request.
const std::string base = "http://127.0.0.1:8790";

using Items = httplib::MultipartFormDataItems;

// The empty file name and type make this a plain form field rather than a file.
httplib::MultipartFormData text(const std::string &name, const std::string &value)
{
    return {name, value, "", ""};
}

// File name and type are free to contradict the bytes, which the tests use to show that neither is
// believed.
httplib::MultipartFormData image(const std::string &bytes, const std::string &filename = "photo.png",
                                 const std::string &type = "image/png")
{
    return {"images[]", bytes, filename, type};
}

// A flat grey square. Different shades give different file bytes, so tests can tell pictures apart
// after a round trip.
std::string png(std::uint8_t shade, int size = 4)
{
    return encodePng(size, size, std::vector<std::uint8_t>(static_cast<size_t>(size) * size * 3, shade));
}

// Starts the way a JPEG file does; the server looks no further.
std::string jpeg(const std::string &rest = "jpeg body")
{
    return std::string("\xFF\xD8\xFF\xE0", 4) + rest;
}

std::string webp(const std::string &rest = "webp body")
{
    // The explicit length of 16 is needed because of the zero bytes: without it the string would
    // end after "RIFF" and the 0x10.
    return std::string("RIFF\x10\x00\x00\x00WEBPVP8 ", 16) + rest;
}

// A picture of exactly `bytes` bytes.
std::string pictureOfSize(size_t bytes)
{
    // Zero bytes after a real PNG keep its signature at the front. The size asked for must not be
    // below that of the small PNG, or resize would cut into it.
    auto picture = png(0x80);
    picture.resize(bytes, '\0');
    return picture;
}

std::string repeat(const std::string &piece, size_t times)
{
    // Counts pieces, not bytes: 1000 times "あ" is 1000 code points but 3000 bytes in UTF-8.
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Reads back what encodePngPacked writes: one block of fixed Huffman codes, rows filtered by
// "none", "sub" or "up". Empty when the stream does not hold together.
struct Inflater
{
    // Held by reference, so the string must outlive the Inflater; do not pass a temporary.
    const std::string &in;
    // Position in bits from the start of the stream. After inflate it stands just behind the end
    // code, where decodePackedPng goes on to find the checksum.
    size_t bit = 0;

    // Takes plain numbers with the lowest bit first, starting at the lowest bit of each byte. Zero
    // bits give 0 and move nothing; reading past the end throws.
    std::uint32_t bits(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++bit) {
            if (bit / 8 >= in.size())
                throw std::out_of_range("deflate stream ends early");
            value |= ((static_cast<unsigned char>(in[bit / 8]) >> (bit % 8)) & 1u) << i;
        }
        return value;
    }
    // Huffman codes come most significant bit first.
    std::uint32_t code(int length)
    {
        // The bits 1, 1, 0 in stream order give 6 here, while bits(3) would make 3 of them.
        std::uint32_t value = 0;
        for (int i = 0; i < length; ++i)
            value = (value << 1) | bits(1);
        return value;
    }
    // Decodes one symbol of the fixed Huffman table by trying 7, then 8, then 9 bits. This works
    // because no short code is the beginning of a longer one.
    int symbol()
    {
        auto c = code(7);
        if (c <= 23)
            return 256 + static_cast<int>(c);
        // The 7-bit value was at least 24, so the 8-bit one is at least 0x30. Up to 0xBF these are
        // the literals 0 to 143.
        c = (c << 1) | code(1);
        if (c >= 0x30 && c <= 0xBF)
            return static_cast<int>(c - 0x30);
        if (c >= 0xC0 && c <= 0xC7)
            return 280 + static_cast<int>(c - 0xC0);
        // Only 0xC8 to 0xFF are left, so nine bits give 0x190 to 0x1FF, the literals 144 to 255.
        c = (c << 1) | code(1);
        return 144 + static_cast<int>(c - 0x190);
    }
    std::optional<std::string> inflate()
    {
        // Indexed by symbol minus 257. Symbol 266 is entry 9: base 13 and one extra bit, so a
        // length of 13 or 14.
        static const std::array<int, 29> lengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const std::array<int, 29> lengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static const std::array<int, 30> distanceBase = {
            1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        std::string out;
        bit = 16; // zlib header
        // One bit marks the final block and two give its type, where 1 means fixed codes. Anything
        // else is refused, as this reader handles a single block of that type.
        const bool last = bits(1);
        if (!last || bits(2) != 1)
            return std::nullopt;
        while (true) {
            const int s = symbol();
            if (s < 256) {
                out.push_back(static_cast<char>(s));
                continue;
            }
            if (s == 256)
                break;
            // symbol() can also yield 286 and 287, which have no entry in the length tables.
            if (s > 285)
                return std::nullopt;
            const auto length = lengthBase[s - 257] + static_cast<int>(bits(lengthExtra[s - 257]));
            const auto d = code(5);
            // Five bits reach 31, but the table ends at entry 29.
            if (d >= distanceBase.size())
                return std::nullopt;
            // The extra bits grow by one every two codes: code 10 has base 33 and 10 / 2 - 1 = 4
            // extra bits, so it covers 33 to 48.
            const auto distance =
                static_cast<size_t>(distanceBase[d]) + bits(d < 4 ? 0 : static_cast<int>(d / 2 - 1));
            // A match may not reach back before the first byte; the subtraction below would wrap
            // around.
            if (distance > out.size())
                return std::nullopt;
            // Copied byte by byte because a match may overlap its own output: distance 3 with
            // length 258 repeats the last pixel 86 times.
            for (int i = 0; i < length; ++i)
                out.push_back(out[out.size() - distance]);
        }
        return out;
    }
};

// Most significant byte first, as PNG and the zlib checksum store numbers: 00 00 01 2C gives 300.
std::uint32_t read32(const std::string &data, size_t at)
{
    std::uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(data[at + i]);
    return v;
}

struct Picture
{
    std::uint32_t width = 0, height = 0;
    // Rows from the top down, three bytes per pixel and no padding, so the size is width * height
    // * 3.
    std::vector<std::uint8_t> rgb;
};

// Collects the IDAT chunks, inflates them, compares the checksum and undoes the row filters. It
// takes every picture as 8-bit RGB: the colour type in IHDR and the chunk CRCs are not looked at.
std::optional<Picture> decodePackedPng(const std::string &png)
{
    if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return std::nullopt;
    Picture picture;
    std::string idat;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so even an empty one
    // takes 12 bytes.
    for (size_t at = 8; at + 12 <= png.size();) {
        const auto length = read32(png, at);
        if (at + 12 + length > png.size())
            return std::nullopt;
        const auto type = png.substr(at + 4, 4);
        if (type == "IHDR") {
            picture.width = read32(png, at + 8);
            picture.height = read32(png, at + 12);
        } else if (type == "IDAT") {
            // The compressed stream may be split over several IDAT chunks and only makes sense
            // once joined.
            idat += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    Inflater inflater{idat};
    const auto raw = inflater.inflate();
    const size_t stride = static_cast<size_t>(picture.width) * 3;
    // Each row has a filter byte in front of its pixels: a picture of one pixel unpacks to 4
    // bytes.
    if (!raw || raw->size() != picture.height * (stride + 1))
        return std::nullopt;
    // Adler-32 over the unpacked bytes, filter bytes included: a is their running sum starting
    // from 1, b the sum of all values of a.
    std::uint32_t a = 1, b = 0;
    for (const char c : *raw) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    // The checksum starts at the next whole byte: with 77 bits read, (77 + 7) / 8 gives byte 10.
    if (read32(idat, (inflater.bit + 7) / 8) != ((b << 16) | a))
        return std::nullopt;
    picture.rgb.resize(picture.height * stride);
    for (size_t y = 0; y < picture.height; ++y) {
        const auto filter = (*raw)[y * (stride + 1)];
        // "Sub" adds the same channel of the pixel to the left, three bytes back, and "up" the
        // byte above. Both need values already restored, so rows and bytes must be done in order.
        // At the left or top edge the missing neighbour counts as zero, and sums wrap at 256.
        for (size_t x = 0; x < stride; ++x) {
            auto value = static_cast<std::uint8_t>((*raw)[y * (stride + 1) + 1 + x]);
            if (filter == 1 && x >= 3)
                value = static_cast<std::uint8_t>(value + picture.rgb[y * stride + x - 3]);
            else if (filter == 2 && y > 0)
                value = static_cast<std::uint8_t>(value + picture.rgb[(y - 1) * stride + x]);
            else if (filter != 0 && filter != 1 && filter != 2)
                return std::nullopt;
            picture.rgb[y * stride + x] = value;
        }
    }
    return picture;
}

} // namespace

TEST(PackedPng, DecodesToThePixelsDrawn)
{
    struct Row
    {
        const char *name;
        int width, height;
        // Called for each channel of each pixel, so a row describes a whole picture by one
        // formula.
        std::function<std::uint8_t(int x, int y, int channel)> pixel;
    };
    // The cases aim at different parts of the encoder. A flat row of 300 pixels is 900 bytes, well
    // over the longest match of 258.
    const std::vector<Row> rows = {
        {"one pixel", 1, 1, [](int, int, int c) { return static_cast<std::uint8_t>(40 + c); }},
        {"flat, runs longer than a match", 300, 40, [](int, int, int) { return std::uint8_t{7}; }},
        {"rows repeating the one above", 90, 60,
         [](int x, int, int c) { return static_cast<std::uint8_t>(x * 3 + c); }},
        {"stripes and noise", 123, 77,
         [](int x, int y, int c) {
             // Patches of 9 by 5 pixels alternate between flat 200 and noise. Pixel (9, 1) is in a
             // noisy patch, and its first channel is 279 % 251 = 28.
             return static_cast<std::uint8_t>((x / 9 + y / 5) % 2 ? (x * y * 31 + c) % 251 : 200);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint8_t> rgb;
        for (int y = 0; y < row.height; ++y)
            for (int x = 0; x < row.width; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb.push_back(row.pixel(x, y, c));
        const auto packed = encodePngPacked(row.width, row.height, rgb);
        const auto decoded = decodePackedPng(packed);
        // Must stop the test here, since the lines below dereference the result.
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->width, static_cast<std::uint32_t>(row.width));
        EXPECT_EQ(decoded->height, static_cast<std::uint32_t>(row.height));
        EXPECT_EQ(decoded->rgb, rgb);
    }
}

class Posts : public CommunityTest
{
protected:
    // Sends the parts as a multipart form. If no answer arrives, it records a failure and returns
    // an empty Reply.
    Reply upload(const std::string &token, const Items &items)
    {
        httplib::Client client("127.0.0.1", port);
        // Uploads in these tests reach 40 MB, so reading and writing get 30 seconds each.
        client.set_read_timeout(30, 0);
        client.set_write_timeout(30, 0);
        const auto result = client.Post("/posts", {{"Authorization", "Bearer " + token}}, items);
        Reply reply;
        if (!result) {
            ADD_FAILURE() << "POST /posts failed: " << httplib::to_string(result.error());
            return reply;
        }
        reply.status = result->status;
        reply.body = result->body;
        reply.headers = result->headers;
        // With exceptions off, a body that is not JSON becomes a discarded value instead of ending
        // the test with a parse error.
        reply.json = Json::parse(result->body, nullptr, false);
        return reply;
    }

    // Posts a text alone and answers the post's id.
    std::int64_t say(const std::string &token, const std::string &body)
    {
        const auto reply = upload(token, {text("body", body)});
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json.value("id", std::int64_t{0});
    }

    Json feed(const std::string &token, const std::string &query = "page=1")
    {
        // The query is passed on as it is; an empty one asks for the feed without any parameters.
        const auto reply = get("/posts?" + query, token);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json;
    }

    // Keeps the order served, so comparing the result also checks the sorting.
    static std::vector<std::int64_t> ids(const Json &page)
    {
        std::vector<std::int64_t> out;
        for (const auto &p : page["posts"])
            out.push_back(p["id"].get<std::int64_t>());
        return out;
    }

    // A picture's path on this server, from its public address.
    static std::string picturePath(const Json &url)
    {
        const auto text = url.get<std::string>();
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix check.
        EXPECT_EQ(text.rfind(base + "/post-images/", 0), 0u) << text;
        // The leading slash stays, so the result can go straight to get(). The minimum keeps
        // substr from throwing when the address is shorter than base.
        return text.substr(std::min(text.size(), base.size()));
    }

    std::set<std::string> pictureFiles() const
    {
        std::set<std::string> files;
        std::error_code ec;
        const auto dir = posts::imageDirectoryFor(dbPath.string());
        // A directory that does not exist sets ec and gives an empty set, so "no pictures" holds
        // whether or not the server has created it.
        for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            files.insert(it->path().filename().string());
        return files;
    }

    // Repeats one like or unlike and answers the count reported after each request, so {1, 1}
    // shows that the second like changed nothing. A missing count shows up as -1.
    std::vector<std::int64_t> likeCounts(const std::string &token, std::int64_t postId, bool liked, int times)
    {
        std::vector<std::int64_t> counts;
        for (int i = 0; i < times; ++i) {
            const auto reply =
                request(liked ? "POST" : "DELETE", "/posts/" + std::to_string(postId) + "/like", token, "");
            EXPECT_EQ(reply.status, 200) << reply.body;
            counts.push_back(reply.json.value("like_count", std::int64_t{-1}));
        }
        return counts;
    }
};

TEST_F(Posts, APostKeepsItsPicturesInTheOrderSentAndServesThem)
{
    const auto token = player("poster", "Poster_mc");
    const std::vector<std::pair<std::string, std::string>> sent = {
        {webp(), "image/webp"}, {png(0x20), "image/png"}, {jpeg(), "image/jpeg"}, {png(0x90), "image/png"}};
    // The type each part claims and its file name are not believed: the bytes decide, and the
    // server names the file.
    const auto created = upload(
        token, {text("body", " \xE3\x80\x80夕焼けの海\n二枚目は朝 "),
                image(sent[0].first, "../../a.png", "image/png"), image(sent[1].first, "b.jpg", "image/jpeg"),
                image(sent[2].first, "c"), image(sent[3].first, "d.gif", "image/gif")});
    ASSERT_EQ(created.status, 200) << created.body;
    // From here on this name hides the fixture's post() method within the test.
    const auto &post = created.json;
    ASSERT_EQ(post["image_urls"].size(), 4u);
    // The server picks the id, addresses and time, so those are taken from its own reply.
    // Comparing whole objects also catches an unexpected extra field. The blanks around the text,
    // one of them the ideographic space, must be gone, while the line break inside stays.
    const Json expected = {{"id", post["id"]},
                           {"can_delete", true},
                           {"author_mc_name", "Poster_mc"},
                           {"author_mc_uuid", uuidOf(token)},
                           {"body", "夕焼けの海\n二枚目は朝"},
                           {"image_urls", post["image_urls"]},
                           {"like_count", 0},
                           {"liked_by_me", false},
                           {"created_at", post["created_at"]}};
    EXPECT_EQ(post, expected);
    EXPECT_EQ(post["created_at"].get<std::string>().size(), 20u);
    EXPECT_EQ(feed(token)["posts"], Json::array({post}));

    for (size_t k = 0; k < sent.size(); ++k) {
        SCOPED_TRACE(k);
        const auto served = get(picturePath(post["image_urls"][k])); // no token: image views send none
        ASSERT_EQ(served.status, 200);
        // The bytes come back exactly as sent, so pictures may not be re-encoded on the way.
        EXPECT_EQ(served.body, sent[k].first);
        EXPECT_EQ(served.header("Content-Type"), sent[k].second);
    }
    const auto files = pictureFiles();
    EXPECT_EQ(files.size(), 4u);
    for (const auto &file : files)
        EXPECT_TRUE(guildicons::isStoredName(file)) << "server-made names only: " << file;

    // Pictures alone: the post has no text.
    const auto silent = upload(token, {text("body", ""), image(png(0x33))});
    ASSERT_EQ(silent.status, 200) << silent.body;
    // An empty text is answered as null, not as an empty string.
    EXPECT_EQ(silent.json["body"], nullptr);
    EXPECT_EQ(silent.json["image_urls"].size(), 1u);
    // A text alone.
    const auto words = upload(token, {text("body", "text only")});
    ASSERT_EQ(words.status, 200) << words.body;
    EXPECT_EQ(words.json["image_urls"], Json::array());

    // The first name is well formed but has no file; the second hides a slash as %2F to climb out
    // of the directory. Both get the same 404.
    expectError(get("/post-images/0123456789abcdef0123456789abcdef.png"), 404, "not_found");
    expectError(get("/post-images/..%2Fdata.sqlite"), 404, "not_found");
}

TEST_F(Posts, RefusedUploadsKeepNothing)
{
    const auto token = player("careful", "Careful_mc");
    const auto ok = png(0x44);
    struct Row
    {
        const char *name;
        Items items;
    };
    // Each row breaks one rule. The row with a good picture beside a bad one matters for the disk:
    // the good one must not stay behind when the whole upload is refused.
    const std::vector<Row> rows = {
        {"neither text nor picture", {text("body", "")}},
        {"blanks only", {text("body", " \n\xE3\x80\x80 ")}},
        {"no parts at all", {}},
        {"1001 characters", {text("body", repeat("あ", 1001))}},
        {"control character", {text("body", "hello\x01")}},
        {"not UTF-8", {text("body", "caf\xE9")}},
        {"text twice", {text("body", "one"), text("body", "two")}},
        {"five pictures", {text("body", "x"), image(ok), image(ok), image(ok), image(ok), image(ok)}},
        {"GIF", {image("GIF89a\x01\x00\x01\x00", "a.gif", "image/gif")}},
        {"text called a PNG", {image("just words")}},
        {"empty file", {image("")}},
        {"PNG signature cut short", {image(ok.substr(0, 6))}},
        {"picture over 10 MB", {image(pictureOfSize(10 * 1024 * 1024 + 1))}},
        {"good picture beside a bad one", {image(ok), image("BM bitmap", "b.bmp", "image/bmp")}},
        {"pictures under another name", {text("body", "x"), {"images", ok, "a.png", "image/png"}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        expectError(upload(token, row.items), 400, "validation");
    }
    expectError(post("/posts", token, {{"body", "JSON is not a form"}}), 400, "validation");
    // Checked once after all the rows, so anything a refused upload left behind shows here. This
    // has to come before the uploads below that succeed.
    EXPECT_EQ(feed(token)["posts"], Json::array());
    EXPECT_TRUE(pictureFiles().empty());

    // The limits themselves pass: 1000 code points, and four pictures of 10 MB each (more
    // than other requests may carry).
    const auto longest = upload(token, {text("body", repeat("あ", 1000))});
    ASSERT_EQ(longest.status, 200) << longest.body;
    EXPECT_EQ(longest.json["body"], repeat("あ", 1000));
    const auto largest = pictureOfSize(10 * 1024 * 1024);
    const auto full = upload(token, {image(largest), image(largest), image(largest), image(largest)});
    ASSERT_EQ(full.status, 200) << full.body;
    ASSERT_EQ(full.json["image_urls"].size(), 4u);
    // Only the size is compared, for the last of the four pictures.
    EXPECT_EQ(get(picturePath(full.json["image_urls"][3])).body.size(), largest.size());

    // Other routes keep their own limit.
    expectError(request("POST", "/trades", token, std::string(DevServer::maxRequestBytes + 1, ' ')), 413,
                "validation");
}

TEST_F(Posts, FeedPagesByTwentyNewestFirstForEveryoneMineOrOnePlayer)
{
    const auto alice = player("alice", "Alice_mc");
    const auto bob = player("bob", "Bob_mc");
    const auto subOnly = player("carol", "Carol_alt", "sub");
    std::vector<std::int64_t> all, alices, bobs;
    for (int i = 0; i < 45; ++i) {
        // Bob writes posts 0, 9, 18, 27 and 36, Alice the other 40. That gives her two exactly
        // full pages and him a single short one.
        const bool byAlice = i % 9 != 0;
        const auto id = say(byAlice ? alice : bob, "post " + std::to_string(i));
        // Inserted at the front, because the feed lists the newest first.
        all.insert(all.begin(), id);
        (byAlice ? alices : bobs).insert((byAlice ? alices : bobs).begin(), id);
    }
    ASSERT_EQ(bobs.size(), 5u);
    // Both ends are clamped to the size: from 40 with a count of 20, the 45 posts give the last 5.
    const auto slice = [](const std::vector<std::int64_t> &v, size_t from, size_t count) {
        return std::vector<std::int64_t>(v.begin() + static_cast<std::ptrdiff_t>(std::min(from, v.size())),
                                         v.begin()
                                             + static_cast<std::ptrdiff_t>(std::min(from + count, v.size())));
    };

    struct Row
    {
        const char *query;
        std::vector<std::int64_t> expected;
        bool hasNext;
    };
    // All of these are asked as Bob. "mine=1" wins over a name, names match in any letter case, an
    // empty name filters nothing, and a page past the end is empty rather than an error.
    const std::vector<Row> rows = {
        {"", slice(all, 0, 20), true},
        {"page=1", slice(all, 0, 20), true},
        {"page=2", slice(all, 20, 20), true},
        {"page=3", slice(all, 40, 20), false},
        {"page=4", {}, false},
        {"page=1&mc_name=Alice_mc", slice(alices, 0, 20), true},
        {"page=2&mc_name=alice_MC", slice(alices, 20, 20), false}, // exactly two pages
        {"page=1&mine=1", slice(bobs, 0, 20), false},
        {"page=1&mine=1&mc_name=Alice_mc", bobs, false},
        {"page=1&mine=0&mc_name=Alice_mc", slice(alices, 0, 20), true},
        {"page=1&mc_name=", slice(all, 0, 20), true},
        {"page=1&mc_name=Nobody_here", {}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.query);
        const auto page = feed(bob, row.query);
        EXPECT_EQ(ids(page), row.expected);
        EXPECT_EQ(page["has_next"], row.hasNext);
    }
    EXPECT_EQ(ids(feed(alice, "page=2&mine=1")), slice(alices, 20, 20)) << "40 posts: two full pages";

    for (const char *bad : {"page=0", "page=-1", "page=x", "page=1&mine=yes"}) {
        SCOPED_TRACE(bad);
        expectError(get(std::string("/posts?") + bad, bob), 400, "validation");
    }

    // Authors go by their main game account, else the sub one; one with none has no name.
    const auto fromSub = say(subOnly, "only a sub account");
    const auto fromNobody = say(signIn("dave"), "no game account at all");
    const auto newest = feed(bob)["posts"];
    EXPECT_EQ(newest[0]["id"], fromNobody);
    EXPECT_EQ(newest[0]["author_mc_name"], nullptr);
    EXPECT_EQ(newest[0]["author_mc_uuid"], nullptr);
    EXPECT_EQ(newest[1]["id"], fromSub);
    EXPECT_EQ(newest[1]["author_mc_name"], "Carol_alt");
    EXPECT_EQ(newest[1]["author_mc_uuid"], uuidOf(subOnly, "sub"));
    EXPECT_EQ(ids(feed(bob, "mc_name=carol_alt")), std::vector<std::int64_t>{fromSub});
    // Bob is the viewer. This page reaches back to post 27, so it holds two of his own, 36 and 27,
    // besides posts he may not delete.
    for (const auto &p : newest)
        EXPECT_EQ(p["can_delete"], p["author_mc_name"] == "Bob_mc") << p;
}

TEST_F(Posts, ALikeCountsOncePerPlayer)
{
    const auto alice = player("alice", "Alice_mc");
    const auto bob = player("bob", "Bob_mc");
    const auto carol = player("carol", "Carol_mc");
    const auto postId = say(alice, "like me");
    const auto other = say(alice, "another");

    EXPECT_EQ(likeCounts(bob, postId, true, 2), (std::vector<std::int64_t>{1, 1}));
    EXPECT_EQ(likeCounts(carol, postId, true, 1), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(likeCounts(alice, postId, true, 1), (std::vector<std::int64_t>{3}))
        << "authors may like their own";
    const auto liked = [&](const std::string &token) {
        // Kept in a variable because the loop refers into it; a temporary could be gone before the
        // first step.
        const auto page = feed(token);
        for (const auto &p : page["posts"]) {
            if (p["id"] == postId)
                return std::make_pair(p["like_count"].get<std::int64_t>(), p["liked_by_me"].get<bool>());
        }
        // A post missing from the page gives a count of -1, which matches none of the expected
        // pairs.
        return std::make_pair(std::int64_t{-1}, false);
    };
    EXPECT_EQ(liked(bob), std::make_pair(std::int64_t{3}, true));
    EXPECT_EQ(liked(signIn("stranger")), std::make_pair(std::int64_t{3}, false));

    // The first unlike takes the count from 3 to 2, and the second finds nothing to take back.
    EXPECT_EQ(likeCounts(bob, postId, false, 2), (std::vector<std::int64_t>{2, 2}));
    EXPECT_EQ(liked(bob), std::make_pair(std::int64_t{2}, false));
    EXPECT_EQ(likeCounts(bob, other, false, 1), (std::vector<std::int64_t>{0})) << "never below zero";

    for (const char *method : {"POST", "DELETE"}) {
        SCOPED_TRACE(method);
        expectError(request(method, "/posts/999999/like", bob, ""), 404, "not_found");
        // An id that is not a number is treated as an unknown post, not as a validation error.
        expectError(request(method, "/posts/abc/like", bob, ""), 404, "not_found");
    }
}

TEST_F(Posts, OnlyTheAuthorDeletesAndThePicturesGoWithThePost)
{
    const auto alice = player("alice", "Alice_mc");
    const auto bob = player("bob", "Bob_mc");
    const auto created = upload(alice, {text("body", "two pictures"), image(png(1)), image(jpeg())});
    ASSERT_EQ(created.status, 200) << created.body;
    const auto id = std::to_string(created.json["id"].get<std::int64_t>());
    // Taken from the creation reply, so the addresses can still be tried once the post is gone.
    const auto urls = created.json["image_urls"];
    // The like makes sure that deletion is tried on a post that has one.
    ASSERT_EQ(likeCounts(bob, created.json["id"].get<std::int64_t>(), true, 1), std::vector<std::int64_t>{1});
    EXPECT_EQ(feed(bob)["posts"][0]["can_delete"], false);
    EXPECT_EQ(feed(alice)["posts"][0]["can_delete"], true);

    expectError(request("DELETE", "/posts/" + id, bob, ""), 403, "forbidden");
    // The refused request must leave both the post and its pictures in place.
    EXPECT_EQ(feed(bob)["posts"].size(), 1u);
    EXPECT_EQ(get(picturePath(urls[0])).status, 200);

    const auto removed = request("DELETE", "/posts/" + id, alice, "");
    ASSERT_EQ(removed.status, 200) << removed.body;
    EXPECT_EQ(removed.json, Json::object());
    EXPECT_EQ(feed(alice)["posts"], Json::array());
    EXPECT_TRUE(pictureFiles().empty());
    for (const auto &url : urls)
        expectError(get(picturePath(url)), 404, "not_found");
    // Deleting twice is not a silent success: the second request finds no post.
    expectError(request("DELETE", "/posts/" + id, alice, ""), 404, "not_found");
    expectError(request("POST", "/posts/" + id + "/like", bob, ""), 404, "not_found");
    expectError(request("DELETE", "/posts/nonsense", alice, ""), 404, "not_found");
}

TEST_F(Posts, SeededAlbumHasSixtyPostsWithDrawnPictures)
{
    ASSERT_EQ(post("/dev/reset", {}, {{"seed", true}}).status, 200);
    const auto sakura = makeToken("seed-sakura");
    std::vector<Json> all;
    for (int page = 1; page <= 3; ++page) {
        const auto reply = feed(sakura, "page=" + std::to_string(page));
        EXPECT_EQ(reply["posts"].size(), 20u);
        // Pages 1 and 2 promise more and page 3 does not, so the seed holds exactly 60 posts.
        EXPECT_EQ(reply["has_next"], page < 3);
        for (const auto &p : reply["posts"])
            all.push_back(p);
    }
    std::set<size_t> pictureCounts;
    std::set<std::string> authors;
    size_t textOnly = 0, picturesOnly = 0, unnamed = 0, liked = 0, pictures = 0;
    for (const auto &p : all) {
        const auto count = p["image_urls"].size();
        pictureCounts.insert(count);
        pictures += count;
        // Each comparison adds 1 when it holds and 0 when it does not.
        textOnly += count == 0;
        picturesOnly += p["body"].is_null();
        // A post may lack text or pictures, but not both.
        EXPECT_TRUE(count > 0 || p["body"].is_string()) << p;
        unnamed += p["author_mc_name"].is_null();
        if (p["author_mc_name"].is_string())
            authors.insert(p["author_mc_name"].get<std::string>());
        liked += p["like_count"].get<std::int64_t>() > 0;
        EXPECT_EQ(p["can_delete"], p["author_mc_name"] == "Sakura_mc");
    }
    EXPECT_EQ(pictureCounts, (std::set<size_t>{0, 1, 2, 3, 4}));
    EXPECT_GE(textOnly, 5u);
    EXPECT_GE(picturesOnly, 3u);
    EXPECT_EQ(unnamed, 1u);
    EXPECT_GE(authors.size(), 10u);
    EXPECT_GT(liked, 40u);
    // One file per picture in the feed, with none missing and none left over.
    EXPECT_EQ(pictureFiles().size(), pictures);

    // Every picture is a real PNG, and they come in more than one shape.
    std::set<std::pair<std::uint32_t, std::uint32_t>> shapes;
    // Decodes the pictures of every fifth post, 12 of the 60, as a sample.
    for (size_t k = 0; k < all.size(); k += 5) {
        for (const auto &url : all[k]["image_urls"]) {
            const auto served = get(picturePath(url));
            ASSERT_EQ(served.header("Content-Type"), "image/png");
            const auto picture = decodePackedPng(served.body);
            ASSERT_TRUE(picture.has_value()) << url;
            shapes.insert({picture->width, picture->height});
            // More than one byte value must occur, so a blank grey picture fails.
            EXPECT_NE(std::set<std::uint8_t>(picture->rgb.begin(), picture->rgb.end()).size(), 1u);
        }
    }
    EXPECT_GE(shapes.size(), 3u);

    const auto own = feed(sakura, "mine=1");
    EXPECT_GE(own["posts"].size(), 5u);
    for (const auto &p : own["posts"])
        EXPECT_EQ(p["author_mc_name"], "Sakura_mc");

    // A reset keeps only the pictures of the new seed.
    const auto before = pictureFiles();
    ASSERT_EQ(post("/dev/reset", {}, {{"seed", true}}).status, 200);
    const auto after = pictureFiles();
    EXPECT_EQ(after.size(), before.size());
    // The same number of files but no common name shows that the old ones were removed and the new
    // ones named afresh.
    for (const auto &name : after)
        EXPECT_EQ(before.count(name), 0u) << name;
    ASSERT_EQ(post("/dev/reset", {}, {{"seed", false}}).status, 200);
    EXPECT_TRUE(pictureFiles().empty());
}

TEST_F(Posts, EveryAlbumEndpointNeedsAValidTokenOfAnAccountInGoodStanding)
{
    // The list is kept by hand, so a new album route needs a line here. Picture addresses are left
    // out because they are served without a token.
    expectTokenChecks({{"GET", "/posts?page=1"},
                       {"POST", "/posts"},
                       {"DELETE", "/posts/1"},
                       {"POST", "/posts/1/like"},
                       {"DELETE", "/posts/1/like"}});
}
