#pragma once

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <variant>

// One conversation of the signed-in player, as the conversation list shows it.
struct ChatConversation
{
    // Null when the other player has unlinked Minecraft: the conversation cannot be opened.
    std::optional<QString> peerMcUuid;
    std::optional<QString> peerMcName;
    QString lastMessage;
    // ISO-8601 text as sent.
    std::optional<QString> lastSentAt;
    qint64 unread = 0;

    static ChatConversation fromJson(const QJsonObject &json);
};

// One direct message. Ids grow with time.
struct ChatMessage
{
    qint64 id = 0;
    qint64 senderAccountId = 0;
    QString body;
    // ISO-8601 text.
    QString sentAt;

    bool operator==(const ChatMessage &) const = default;

    static ChatMessage fromJson(const QJsonObject &json);
};

// "0" for no messages, otherwise count:firstId:lastId of a list ordered oldest first. The
// backend computes the same text over its window.
QString chatFingerprint(const QList<ChatMessage> &messages);

// The backend's window equals the client's.
struct ChatUnchanged
{
    QString fingerprint;
};

// The whole window, oldest first.
struct ChatWindow
{
    QString fingerprint;
    QList<ChatMessage> messages;
    bool hasMore = false;
};

// The difference from the client's window.
struct ChatDelta
{
    QString fingerprint;
    QList<ChatMessage> added; // oldest first
    QSet<qint64> removedIds;

    // The messages of `current` not removed, in their order, then every added one as received.
    // Neither sorts nor drops duplicates: a wrong delta shows as a fingerprint mismatch.
    QList<ChatMessage> applyTo(const QList<ChatMessage> &current) const;
};

// The answer to a window poll.
using ChatFetch = std::variant<ChatUnchanged, ChatWindow, ChatDelta>;

QString fingerprintOf(const ChatFetch &fetch);
// Reads a window poll's answer; a value of the wrong JSON type throws JsonParseError.
ChatFetch chatFetchFromJson(const QJsonObject &reply);
// The message array under `key`: missing or null is empty, every element an object.
QList<ChatMessage> _parseMessages(const QJsonObject &reply, const char *key);

// A page of older messages.
struct ChatHistoryPage
{
    bool hasMore = false;
    QList<ChatMessage> messages; // oldest first

    static ChatHistoryPage fromJson(const QJsonObject &reply);
};
