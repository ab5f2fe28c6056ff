/*
 * Checks what the server offers to callers without a token: generated player heads and HTML pages.
 * decodeStoredPng is a small reader for the uncompressed PNGs that encodePng produces; it is first
 * proved against known pixels and then used to measure the heads served over HTTP. The page test
 * is a table of path, status and expected text.
 */
#include "ServerFixture.h"

#include "Png.h"

#include <cstring>

namespace {

// Reads four bytes with the highest first, as PNG stores its numbers: 00 00 00 A0 gives 160. The
// caller must make sure that at + 4 lies within the data. The cast keeps bytes from 0x80 up from
// being sign-extended.
std::uint32_t read32(const std::string &data, size_t at)
{
    std::uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(data[at + i]);
    return v;
}

struct DecodedPng
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string rows; // filter byte + RGB per row
};

// Reads back what encodePng writes: chunk framing and stored deflate blocks.
std::optional<DecodedPng> decodeStoredPng(const std::string &png)
{
    if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return std::nullopt;
    DecodedPng out;
    std::string idat;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence 12 bytes besides
    // the data. The CRC is stepped over without being compared.
    for (size_t at = 8; at + 12 <= png.size();) {
        const auto length = read32(png, at);
        const auto type = png.substr(at + 4, 4);
        if (at + 12 + length > png.size())
            return std::nullopt;
        if (type == "IHDR") {
            out.width = read32(png, at + 8);
            out.height = read32(png, at + 12);
        } else if (type == "IDAT") {
            // Image data may be spread over several IDAT chunks that form one stream, so they are
            // joined before any block is read.
            idat += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    // Starts at 2 to skip the zlib header. Each stored block then has a flag byte, whose lowest
    // bit marks the last block, and two little-endian 16-bit numbers, the length and its
    // complement.
    for (size_t at = 2; at + 5 <= idat.size();) {
        const bool last = idat[at] & 1;
        const size_t len =
            static_cast<unsigned char>(idat[at + 1]) | (static_cast<unsigned char>(idat[at + 2]) << 8);
        const size_t nlen =
            static_cast<unsigned char>(idat[at + 3]) | (static_cast<unsigned char>(idat[at + 4]) << 8);
        // The second number must be the first with all bits flipped: a length of 5 comes with
        // 0xFFFA. A mismatch means that the block is damaged or not a stored one.
        if ((len ^ 0xFFFF) != nlen)
            return std::nullopt;
        out.rows += idat.substr(at + 5, len);
        at += 5 + len;
        if (last)
            break;
    }
    return out;
}

} // namespace

TEST(Png, StoresPixelsRowByRow)
{
    // Larger than one stored block, so the block chaining is exercised.
    const int w = 160, h = 150;
    std::vector<std::uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    // Neighbouring rows get different bytes, so swapped rows are noticed: row 0 starts with 0, and
    // row 1 starts at index 480 with 3360 mod 256 = 32.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>(i * 7);
    const auto decoded = decodeStoredPng(encodePng(w, h, rgb));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, static_cast<std::uint32_t>(w));
    EXPECT_EQ(decoded->height, static_cast<std::uint32_t>(h));
    // Each row is 160 * 3 + 1 = 481 bytes, 72150 in all, which exceeds the 65535 bytes that one
    // stored block can hold.
    ASSERT_EQ(decoded->rows.size(), static_cast<size_t>(h) * (w * 3 + 1));
    for (int y = 0; y < h; ++y) {
        const auto row = decoded->rows.substr(static_cast<size_t>(y) * (w * 3 + 1), w * 3 + 1);
        ASSERT_EQ(row[0], '\0');
        ASSERT_EQ(std::memcmp(row.data() + 1, rgb.data() + static_cast<size_t>(y) * w * 3,
                              static_cast<size_t>(w) * 3),
                  0)
            << y;
    }
}

using Pages = ServerTest;

TEST_F(Pages, PlayerHeadsArePicturesOfTheAskedSize)
{
    const auto head = get("/heads/avatar/3f1c2a4e-5b6d-4e7f-8a9b-0c1d2e3f4a01/128");
    ASSERT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Content-Type"), "image/png");
    const auto decoded = decodeStoredPng(head.body);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, 128u);
    EXPECT_EQ(decoded->height, 128u);
    EXPECT_EQ(get("/heads/avatar/3f1c2a4e-5b6d-4e7f-8a9b-0c1d2e3f4a01/128").body, head.body)
        << "the same player, the same face";
    // The two ids differ in their last digit alone, and that must be enough to change the picture.
    EXPECT_NE(get("/heads/avatar/3f1c2a4e-5b6d-4e7f-8a9b-0c1d2e3f4a02/128").body, head.body);

    expectError(get("/heads/avatar/not-a-uuid!/128"), 404, "not_found");
    // "12a" must not pass as 12. The player "abc" draws the 400 for the size here, not the 404
    // that the malformed id above gets.
    for (const char *size : {"0", "7", "513", "12a", "99999"}) {
        SCOPED_TRACE(size);
        expectError(get(std::string("/heads/avatar/abc/") + size), 400, "validation");
    }
}

TEST_F(Pages, WebPagesAnswerWithoutAToken)
{
    struct Row
    {
        const char *path;
        int status;
        const char *contains;
    };
    // A path appears twice where two texts are expected on its page, as a row holds just one. The
    // encoded script tag checks that the not-found page escapes the path it repeats.
    const std::vector<Row> rows = {
        {"/site", 200, "公式サイト"},
        {"/site/", 200, "公式サイト"},
        {"/site/rule/", 200, "サーバールール"},
        {"/site/faq/", 200, "よくある質問"},
        {"/site/command", 200, "コマンド一覧"},
        {"/site/donation_terms.html", 200, "寄付に関する規約"},
        {"/site/donation_terms.html", 200, "<h2>第3条（返金）</h2>"},
        {"/publisher/vellix_policy.html", 200, "<h1>プライバシーポリシー</h1>"},
        {"/publisher/vellix_policy.html", 200, "<h2>3. 第三者への提供</h2>"},
        {"/publisher/", 200, "vellix_policy.html"},
        {"/publisher/other.html", 404, "ページが見つかりません"},
        {"/site/no-such-page", 404, "ページが見つかりません"},
        {"/site/%3Cscript%3E", 404, "&lt;script&gt;"},
        {"/wiki/docs/%E3%81%AF%E3%81%98%E3%82%81%E3%81%AB", 200, "<h1>はじめに</h1>"},
        {"/map", 200, "<canvas"},
        {"/map/", 200, "<canvas"},
        {"/dev/billing/some%20uid", 200, "some uid"},
        {"/dev/discord-invite", 200, "Discord"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path);
        const auto reply = get(row.path);
        EXPECT_EQ(reply.status, row.status);
        EXPECT_NE(reply.header("Content-Type").find("text/html"), std::string::npos);
        EXPECT_NE(reply.body.find(row.contains), std::string::npos) << reply.body;
    }
}
