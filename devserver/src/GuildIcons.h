#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

class Context;

// Guild icons are files in a directory of the server's own next to the database. Their names
// are made here (random hexadecimal and the picture's type), never taken from a request.
// Album pictures are kept the same way, in a directory of their own.
namespace guildicons {

constexpr size_t maxBytes = 5 * 1024 * 1024;

// "png", "jpg" or "webp" when the bytes start the way such a picture does, whatever the
// sender called it.
std::optional<std::string> imageType(const std::string &bytes);

// The icon directory of the database at `databasePath`.
std::filesystem::path directoryFor(const std::string &databasePath);

// Writes the picture under a new name and returns that name. Throws when the disk refuses.
std::string store(const std::filesystem::path &dir, const std::string &bytes, const std::string &type);
// True for names that store() makes; anything else never reaches the file system.
bool isStoredName(const std::string &name);
std::optional<std::string> read(const std::filesystem::path &dir, const std::string &name);
void remove(const std::filesystem::path &dir, const std::string &name);
// Removes stored icons whose name is not in `keep`; other files are left alone.
void removeAllBut(const std::filesystem::path &dir, const std::set<std::string> &keep);

std::string contentType(const std::string &name);
// Answers with the stored picture `name` (public and cacheable: image views send no token), or
// refuses with 404 when it cannot be read. The caller checks that the picture is in use.
void respond(Context &ctx, const std::filesystem::path &dir, const std::string &name);
std::string url(const std::string &publicBaseUrl, const std::string &name);

// A drawn emblem for seeded guilds: shape 0 circle, 1 diamond, 2 square, 3 triangle, in an
// 0xRRGGBB colour on a pale ground of the same hue.
std::string drawEmblem(int size, std::uint32_t colour, int shape);

// Removes a freshly stored icon unless keep() was called: a refused or failed change leaves
// no file behind.
class Pending
{
public:
    Pending(std::filesystem::path dir, std::string name)
        : _dir(std::move(dir))
        , _name(std::move(name))
    {}
    ~Pending()
    {
        if (!_name.empty())
            remove(_dir, _name);
    }
    Pending(const Pending &) = delete;
    Pending &operator=(const Pending &) = delete;
    void keep() { _name.clear(); }

private:
    std::filesystem::path _dir;
    std::string _name;
};

} // namespace guildicons
