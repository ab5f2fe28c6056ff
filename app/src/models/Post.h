#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A like count as the album shows and keeps it: never below 0, never beyond what an int holds
// (2147483647). Counts outside that range, from the backend or from a tap, stop at the edge.
int clampLikeCount(qint64 count);

// One post of the photo album.
struct Post
{
    qint64 id = 0;
    // The backend decides whether the signed-in user may delete it.
    bool canDelete = false;
    // Null when the author has unlinked Minecraft.
    std::optional<QString> authorMcName;
    std::optional<QString> authorMcUuid;
    std::optional<QString> body;
    QStringList imageUrls;
    int likeCount = 0;
    bool likedByMe = false;
    // ISO-8601 text as sent.
    std::optional<QString> createdAt;

    // "2025-04-01 09:30" from "2025-04-01T09:30:00Z" (first "T" to a space, first 16
    // characters, as written); empty when the time is missing or shorter than that.
    QString createdAtLabel() const;

    // The same post with another like count (kept in range) and liked flag.
    Post copyWith(qint64 newLikeCount, bool newLikedByMe) const;

    static Post fromJson(const QJsonObject &json);
};

// One page of the album, newest first.
struct PostPage
{
    bool hasNext = false;
    QList<Post> posts;

    static PostPage fromJson(const QJsonObject &json);
};
