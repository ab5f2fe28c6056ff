/*
 * Stores pictures as files under random names, serves them over HTTP and draws simple emblems. The
 * name ties it together: store() builds it from random hex digits and a type, and read(), remove()
 * and removeAllBut() act only on names of that shape. The type in the name later selects the
 * content type. store() takes the type on trust from its caller; imageType() can derive it from
 * the leading bytes.
 */
#include "GuildIcons.h"

#include "Context.h"
#include "Png.h"

#include <httplib.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace guildicons {

namespace {
constexpr size_t nameDigits = 32;
const char *hexDigits = "0123456789abcdef";

bool startsWith(const std::string &bytes, size_t at, std::string_view magic)
{
    return bytes.size() >= at + magic.size() && bytes.compare(at, magic.size(), magic) == 0;
}

std::string extension(const std::string &name)
{
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}
} // namespace

std::optional<std::string> imageType(const std::string &bytes)
{
    if (startsWith(bytes, 0, std::string_view("\x89PNG\r\n\x1a\n", 8)))
        return "png";
    if (startsWith(bytes, 0, "\xFF\xD8\xFF"))
        return "jpg";
    // Bytes 4 to 7 hold the RIFF size, which varies, so they are skipped.
    if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP"))
        return "webp";
    return std::nullopt;
}

std::filesystem::path directoryFor(const std::string &databasePath)
{
    const std::filesystem::path db(databasePath);
    // The directory sits beside the database: "data/dev.db" gives "data/dev-guild-icons".
    return db.parent_path() / (db.stem().string() + "-guild-icons");
}

bool isStoredName(const std::string &name)
{
    const auto type = extension(name);
    if (name.size() != nameDigits + 1 + type.size() || (type != "png" && type != "jpg" && type != "webp"))
        return false;
    // The first character that is not a hex digit must be the dot at index 32. This also rules out
    // slashes and "..", so a stored name cannot lead out of its directory.
    return name.find_first_not_of(hexDigits) == nameDigits && name[nameDigits] == '.';
}

std::string store(const std::filesystem::path &dir, const std::string &bytes, const std::string &type)
{
    std::filesystem::create_directories(dir);
    const auto name = randomToken(nameDigits, hexDigits) + "." + type;
    // Written aside and renamed, so that a reader never sees half a picture.
    const auto part = dir / (name + ".part");
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a full disk shows in the stream state before the rename.
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(part, ec);
            throw std::runtime_error("cannot write a picture file");
        }
    }
    // Both paths are in one directory, so the rename stays on one file system.
    std::filesystem::rename(part, dir / name);
    return name;
}

std::optional<std::string> read(const std::filesystem::path &dir, const std::string &name)
{
    if (!isStoredName(name))
        return std::nullopt;
    std::ifstream in(dir / name, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void remove(const std::filesystem::path &dir, const std::string &name)
{
    if (!isStoredName(name))
        return;
    // With an error code, a file that is already gone does not throw.
    std::error_code ec;
    std::filesystem::remove(dir / name, ec);
}

void removeAllBut(const std::filesystem::path &dir, const std::set<std::string> &keep)
{
    std::error_code ec;
    // Names are collected first, so that files are not deleted under a running directory iterator.
    // A missing directory yields an empty list.
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    for (const auto &name : names) {
        // Leftovers of an interrupted write go too.
        const bool part =
            name.size() > 5 && name.ends_with(".part") && isStoredName(name.substr(0, name.size() - 5));
        // Files with other kinds of names are left alone.
        if (part || (isStoredName(name) && !keep.count(name)))
            std::filesystem::remove(dir / name, ec);
    }
}

std::string contentType(const std::string &name)
{
    const auto type = extension(name);
    if (type == "jpg")
        return "image/jpeg";
    if (type == "webp")
        return "image/webp";
    return "image/png";
}

void respond(Context &ctx, const std::filesystem::path &dir, const std::string &name)
{
    const auto bytes = read(dir, name);
    if (!bytes)
        throw ApiError::notFound("画像が見つかりません");
    ctx.res.status = 200;
    // A day of caching is fine because store() draws a new random name for each picture.
    ctx.res.set_header("Cache-Control", "public, max-age=86400");
    ctx.res.set_content(*bytes, contentType(name));
}

std::string url(const std::string &publicBaseUrl, const std::string &name)
{
    return publicBaseUrl + "/guild-icons/" + name;
}

std::string drawEmblem(int size, std::uint32_t colour, int shape)
{
    const std::uint8_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    // Moves a channel four fifths of the way to white: 100 becomes 100 + 155 * 4 / 5 = 224, and
    // 255 stays.
    const auto pale = [](std::uint8_t c) { return static_cast<std::uint8_t>(c + (255 - c) * 4 / 5); };
    std::vector<std::uint8_t> rgb(static_cast<size_t>(size) * size * 3);
    const double half = size / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Centre of the pixel, from -1 to 1 across the picture.
            const double u = (x + 0.5 - half) / half;
            // With size 4, row 0 gives (0.5 - 2) / 2 = -0.75 and row 3 gives 0.75. v grows
            // downwards.
            const double v = (y + 0.5 - half) / half;
            bool inside = false;
            // Shapes repeat every four, so 5 draws the same as 1.
            switch (shape % 4) {
            case 0:
                // A disc with a radius of about 0.77.
                inside = u * u + v * v <= 0.6;
                break;
            case 1:
                inside = std::abs(u) + std::abs(v) <= 0.85;
                break;
            case 2:
                inside = std::abs(u) <= 0.65 && std::abs(v) <= 0.65;
                break;
            default:
                // A triangle with its tip at v = -0.7, widening to a half width of 0.78 at v =
                // 0.6.
                inside = v >= -0.7 && v <= 0.6 && std::abs(u) <= (v + 0.7) * 0.6;
                break;
            }
            // Rows follow each other with three bytes per pixel: size 4, x 2, y 1 gives (4 + 2) *
            // 3 = 18.
            const size_t at = (static_cast<size_t>(y) * size + x) * 3;
            rgb[at] = inside ? r : pale(r);
            rgb[at + 1] = inside ? g : pale(g);
            rgb[at + 2] = inside ? b : pale(b);
        }
    }
    return encodePng(size, size, rgb);
}

} // namespace guildicons
