/*
 * Stores posts with their pictures, pages through them, and handles likes, deletion and delivery
 * of the picture files. A post lives in two places: rows in the database and files in
 * postImageDir. The order of steps keeps them together: create writes files before rows, and
 * deletePost removes rows before files, so a committed post_images row has had its file written
 * first. image consults those rows before it answers, so the database decides which files can be
 * fetched.
 */
#include "Areas.h"

#include "../AuthorFilter.h"
#include "../Context.h"
#include "../GuildIcons.h"
#include "../Posts.h"
#include "../Text.h"

#include <httplib.h>

#include <list>

// The album: posting pictures with a text, the feed in its three views (everyone, mine, one
// player's), likes and deleting. The pictures are served from here too.
namespace {

const std::string imagesPart = "images[]";

const std::string &baseUrl(Context &ctx)
{
    return ctx.services.settings.publicBaseUrl;
}

void list(Context &ctx)
{
    const auto page = ctx.pageQuery();
    const auto author = authorFilter(ctx);
    // A filter that matches nobody is answered here as an empty last page, without running the
    // feed query.
    if (author.nobody)
        ctx.ok({{"posts", Json::array()}, {"has_next", false}});
    else
        ctx.ok(posts::page(ctx.db, author.account, page, ctx.accountId, baseUrl(ctx)));
}

// The pictures in the order they were sent, each checked by its first bytes.
std::vector<std::pair<const std::string *, std::string>> checkedImages(Context &ctx)
{
    // The pointers lead into ctx.req.files, so no picture is copied, but the result must not
    // outlive the request. The type strings stay empty until the second loop fills them.
    std::vector<std::pair<const std::string *, std::string>> images;
    const auto [first, last] = ctx.req.files.equal_range(imagesPart);
    for (auto it = first; it != last; ++it)
        images.emplace_back(&it->second.content, std::string());
    if (images.size() > posts::maxImages)
        throw ApiError::validation("画像は" + std::to_string(posts::maxImages) + "枚までです");
    for (auto &[bytes, type] : images) {
        if (bytes->size() > posts::maxImageBytes)
            throw ApiError::validation("画像は1枚" + std::to_string(posts::maxImageBytes / (1024 * 1024))
                                       + "MBまでです");
        const auto sniffed = guildicons::imageType(*bytes);
        if (!sniffed)
            throw ApiError::validation("画像は PNG、JPEG、WebP のいずれかにしてください");
        type = *sniffed;
    }
    return images;
}

void create(Context &ctx)
{
    if (!ctx.isForm())
        throw ApiError::validation("multipart/form-data で送ってください");
    // An unknown part name fails the whole request, so a misspelt field is reported instead of
    // silently dropped from the post.
    for (const auto &[name, part] : ctx.req.files) {
        if (name != "body" && name != imagesPart)
            throw ApiError::validation("送信内容に不明な項目 " + name + " があります");
    }
    const auto *bodyPart = ctx.formPart("body");
    // A missing body part counts as empty text, which is accepted as long as at least one picture
    // comes with it.
    const auto body = text::checked(bodyPart ? *bodyPart : std::string(), "本文", posts::maxBodyChars, true);
    const auto images = checkedImages(ctx);
    if (body.empty() && images.empty())
        throw ApiError::validation("本文または画像を指定してください");

    const auto &dir = ctx.services.postImageDir;
    // Each guard is added right after its file is stored, so a failure at the third picture finds
    // the first two already guarded. A list builds the guards in place and never moves them as it
    // grows.
    std::list<guildicons::Pending> pending;
    std::vector<std::string> files;
    for (const auto &[bytes, type] : images) {
        files.push_back(guildicons::store(dir, *bytes, type));
        pending.emplace_back(dir, files.back());
    }
    Transaction tx(ctx.db);
    ctx.db.run("INSERT INTO posts (account_id, body, created_at) VALUES (?, ?, ?)", ctx.accountId,
               body.empty() ? std::nullopt : std::optional(body), ctx.clock.nowIso());
    const auto postId = ctx.db.lastInsertId();
    // Positions start at 0 and follow the sending order: three pictures get 0, 1 and 2.
    for (size_t k = 0; k < files.size(); ++k)
        ctx.db.run("INSERT INTO post_images (post_id, position, file) VALUES (?, ?, ?)", postId,
                   static_cast<std::int64_t>(k), files[k]);
    tx.commit();
    // Must stay after the commit: an exception up to that point leaves the guards without keep().
    for (auto &file : pending)
        file.keep();
    ctx.ok(*posts::object(ctx.db, postId, ctx.accountId, baseUrl(ctx)));
}

std::int64_t existingPost(Context &ctx)
{
    const auto id = ctx.idParam("id");
    if (!ctx.db.scalar("SELECT 1 FROM posts WHERE id = ?", id))
        throw ApiError::notFound("投稿が見つかりません");
    return id;
}

// Liking twice counts once; taking back a like that was never given changes nothing.
void like(Context &ctx, bool liked)
{
    const auto postId = existingPost(ctx);
    if (liked)
        ctx.db.run("INSERT OR IGNORE INTO post_likes (post_id, account_id, liked_at) VALUES (?, ?, ?)",
                   postId, ctx.accountId, ctx.clock.nowIso());
    else
        ctx.db.run("DELETE FROM post_likes WHERE post_id = ? AND account_id = ?", postId, ctx.accountId);
    // Counted after the change, so the answer already reflects the caller's own like.
    ctx.ok({{"like_count", posts::likeCount(ctx.db, postId)}});
}

// Only the author deletes; the pictures and likes go with the post.
void deletePost(Context &ctx)
{
    const auto postId = existingPost(ctx);
    if (ctx.db.scalar("SELECT account_id FROM posts WHERE id = ?", postId) != ctx.accountId)
        throw ApiError::forbidden("自分の投稿だけ削除できます");
    std::vector<std::string> files;
    {
        // The names must be read before the delete, because the picture rows go with the post.
        auto st = ctx.db.prepare("SELECT file FROM post_images WHERE post_id = ?");
        st.bind(1, postId);
        while (st.step())
            files.push_back(st.text(0));
    }
    Transaction tx(ctx.db);
    ctx.db.run("DELETE FROM posts WHERE id = ?", postId);
    tx.commit();
    // Files go last: if the commit throws, the surviving rows still have their pictures.
    for (const auto &file : files)
        guildicons::remove(ctx.services.postImageDir, file);
    ctx.ok(Json::object());
}

// Public like guild icons: image views send no token. Only pictures of a post are served.
void image(Context &ctx)
{
    const auto &name = ctx.param("file");
    // The name's form is checked first, so a malformed name never reaches the query or the
    // directory.
    if (!guildicons::isStoredName(name) || !ctx.db.scalar("SELECT 1 FROM post_images WHERE file = ?", name))
        throw ApiError::notFound("画像が見つかりません");
    guildicons::respond(ctx, ctx.services.postImageDir, name);
}

} // namespace

void addPostRoutes(Router &router)
{
    router.add("GET", "/posts", Access::Account, list);
    router.add("POST", "/posts", Access::Account, create).maxBodyBytes = posts::maxUploadBytes;
    router.add("DELETE", "/posts/{id}", Access::Account, deletePost);
    router.add("POST", "/posts/{id}/like", Access::Account, [](Context &ctx) { like(ctx, true); });
    router.add("DELETE", "/posts/{id}/like", Access::Account, [](Context &ctx) { like(ctx, false); });
    router.add("GET", "/post-images/{file}", Access::Public, image);
}
