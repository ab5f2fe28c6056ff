/*
 * Draws a player's head as a PNG without storing or fetching any picture. The handler checks the
 * id and size from the path, hashes the id, takes colours from the first seven digest bytes and
 * paints a fixed pattern into an RGB buffer for the encoder. Nothing is kept between requests, so
 * the same id and size give the same pixels.
 */
#include "Areas.h"

#include "../Context.h"
#include "../Png.h"
#include "../Sha256.h"

#include <httplib.h>

#include <array>

// Player head pictures, standing in for the avatar service: an 8 by 8 face whose colours
// follow from the player's id, scaled up to the asked size.
namespace {

using Rgb = std::array<std::uint8_t, 3>;

bool validId(const std::string &id)
{
    if (id.empty() || id.size() > 64)
        return false;
    for (const char c : id) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '-')
            return false;
    }
    return true;
}

void head(Context &ctx)
{
    const auto &id = ctx.param("uuid");
    if (!validId(id))
        throw ApiError::notFound("プレイヤーが見つかりません");
    const auto &sizeText = ctx.param("size");
    int size = 0;
    // Three digits at most keep std::stoi within int; longer or non-digit text leaves size at 0,
    // which the range check below refuses.
    if (sizeText.size() <= 3 && sizeText.find_first_not_of("0123456789") == std::string::npos)
        size = std::stoi(sizeText);
    if (size < 8 || size > 512)
        throw ApiError::validation("大きさは8から512までです");

    // The id is hashed as written, so a change of letter case or dashes gives another face.
    const auto digest = sha256(id);
    const auto byte = [&](size_t i) { return static_cast<std::uint8_t>(digest[i]); };
    static const std::array<Rgb, 4> skins = {
        {{0xf1, 0xc2, 0x9a}, {0xd8, 0xa0, 0x78}, {0xa8, 0x72, 0x4c}, {0x6e, 0x4a, 0x32}}};
    const Rgb skin = skins[byte(0) % skins.size()];
    const Rgb hair = {static_cast<std::uint8_t>(byte(1) / 2), static_cast<std::uint8_t>(byte(2) / 2),
                      static_cast<std::uint8_t>(byte(3) / 2)};
    // The divisors keep each sum within a byte: green tops out at 255 / 3 + 60 = 145, blue at 127
    // + 100 = 227.
    const Rgb eye = {static_cast<std::uint8_t>(byte(4) / 3), static_cast<std::uint8_t>(byte(5) / 3 + 60),
                     static_cast<std::uint8_t>(byte(6) / 2 + 100)};
    const Rgb white = {0xff, 0xff, 0xff};
    const Rgb mouth = {0x7a, 0x3b, 0x2e};
    // h: hair, s: skin, w: eye white, e: iris, m: mouth
    static const char *face[8] = {"hhhhhhhh", "hhhhhhhh", "hssssssh", "ssssssss",
                                  "swessews", "sssmmsss", "ssmssmss", "ssssssss"};

    std::vector<std::uint8_t> rgb(static_cast<size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgb colour = skin;
            // Integer division maps a pixel to its cell: at size 20, y = 7 gives 56 / 20 = 2 and
            // the last row, y = 19, gives 152 / 20 = 7, so the index stays below 8.
            switch (face[y * 8 / size][x * 8 / size]) {
            case 'h':
                colour = hair;
                break;
            case 'w':
                colour = white;
                break;
            case 'e':
                colour = eye;
                break;
            case 'm':
                colour = mouth;
                break;
            default:
                break;
            }
            const size_t at = (static_cast<size_t>(y) * size + x) * 3;
            rgb[at] = colour[0];
            rgb[at + 1] = colour[1];
            rgb[at + 2] = colour[2];
        }
    }
    ctx.res.status = 200;
    ctx.res.set_header("Cache-Control", "public, max-age=86400");
    ctx.res.set_content(encodePng(size, size, rgb), "image/png");
}

} // namespace

void addHeadRoutes(Router &router)
{
    router.add("GET", "/heads/avatar/{uuid}/{size}", Access::Public, head);
}
