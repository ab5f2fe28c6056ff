#pragma once

#include "Json.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class Clock;
class Database;

// The album: posts of up to four pictures and a text, and their likes. Pictures are files in
// a directory of the server's own next to the database, named by the server (as guild icons
// are), never by the sender.
namespace posts {

constexpr size_t maxImages = 4;
constexpr size_t maxImageBytes = 10 * 1024 * 1024;
constexpr size_t maxBodyChars = 1000;
constexpr std::int64_t pageSize = 20;
// A whole upload: four pictures at their limit and the form around them.
constexpr size_t maxUploadBytes = maxImages * maxImageBytes + 1024 * 1024;

// The picture directory of the database at `databasePath`.
std::filesystem::path imageDirectoryFor(const std::string &databasePath);
std::string imageUrl(const std::string &publicBaseUrl, const std::string &file);

// One post as `viewer` sees it, or nothing when there is no such post.
std::optional<Json> object(Database &db, std::int64_t postId, std::int64_t viewer,
                           const std::string &publicBaseUrl);

// Newest first, `pageSize` a page: {"posts": [...], "has_next": bool}. With `author`, only
// that account's posts.
Json page(Database &db, std::optional<std::int64_t> author, std::int64_t page, std::int64_t viewer,
          const std::string &publicBaseUrl);

std::int64_t likeCount(Database &db, std::int64_t postId);

// Picture files that no post names any more (after a reset, a failed write) are removed.
void pruneImages(Database &db, const std::filesystem::path &imageDir);

// Sixty posts of the seeded players, spread over six weeks, with drawn pictures (one to four;
// some posts are text alone) and likes. Needs the seeded accounts. The caller holds the
// transaction.
void seed(Database &db, const Clock &clock, const std::filesystem::path &imageDir);

} // namespace posts
