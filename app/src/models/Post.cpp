/*
 * Reads album pages and their posts, and makes the changed copy of a post that a like needs. Every
 * like count set here, read or copied, goes through one clamp, which keeps it within an int. A
 * post is not altered in place by copyWith, so a caller can hold on to the old one.
 */
#include "models/Post.h"

#include "utils/JsonReader.h"

#include <limits>

int clampLikeCount(qint64 count)
{
    // Our own bound: the largest count an int holds, so raising it by a tap cannot overflow.
    constexpr qint64 most = std::numeric_limits<int>::max();
    // Both edges are tested in 64 bits before the cast, which would otherwise drop the high bits:
    // 4294967297 would turn into 1.
    if (count < 0)
        return 0;
    if (count > most)
        return static_cast<int>(most);
    return static_cast<int>(count);
}

QString Post::createdAtLabel() const
{
    if (!createdAt || createdAt->size() < 16)
        return {};
    QString text = *createdAt;
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    if (t >= 0)
        text[t] = QLatin1Char(' ');
    // Sixteen characters reach to the minute; seconds and zone fall away and the time is not
    // converted.
    return text.left(16);
}

Post Post::copyWith(qint64 newLikeCount, bool newLikedByMe) const
{
    Post copy = *this;
    copy.likeCount = clampLikeCount(newLikeCount);
    copy.likedByMe = newLikedByMe;
    return copy;
}

Post Post::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "Post");
    Post p;
    p.id = r.integer("id");
    p.canDelete = r.boolean("can_delete");
    p.authorMcName = r.optString("author_mc_name");
    p.authorMcUuid = r.optString("author_mc_uuid");
    p.body = r.optString("body");
    p.imageUrls = r.texts("image_urls");
    p.likeCount = clampLikeCount(r.integer("like_count"));
    p.likedByMe = r.boolean("liked_by_me");
    p.createdAt = r.optString("created_at");
    return p;
}

PostPage PostPage::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "PostPage");
    PostPage page;
    page.hasNext = r.boolean("has_next");
    for (const QJsonObject &element : r.objects("posts"))
        page.posts << Post::fromJson(element);
    return page;
}
