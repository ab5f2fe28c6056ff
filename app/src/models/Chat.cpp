/*
 * Parses chat replies and works out the message list that follows from them. chatFetchFromJson()
 * sorts a reply into one of three kinds: nothing changed, a whole window of messages, or a delta
 * that ChatDelta::applyTo() merges into the current list. Each kind carries the backend's
 * fingerprint, while chatFingerprint() computes one from a local list.
 */
#include "models/Chat.h"

#include "utils/JsonReader.h"

ChatConversation ChatConversation::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "ChatConversation");
    ChatConversation c;
    c.peerMcUuid = r.optString("peer_mc_uuid");
    c.peerMcName = r.optString("peer_mc_name");
    c.lastMessage = r.string("last_message");
    c.lastSentAt = r.optString("last_sent_at");
    c.unread = r.integer("unread");
    return c;
}

ChatMessage ChatMessage::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "ChatMessage");
    ChatMessage m;
    m.id = r.integer("id");
    m.senderAccountId = r.integer("sender_account_id");
    m.body = r.string("body");
    m.sentAt = r.string("sent_at");
    return m;
}

QString chatFingerprint(const QList<ChatMessage> &messages)
{
    if (messages.isEmpty())
        return QStringLiteral("0");
    // Built from the count, the first id and the last id: messages 5, 6 and 9 give "3:5:9".
    return QStringLiteral("%1:%2:%3").arg(messages.size()).arg(messages.first().id).arg(messages.last().id);
}

QList<ChatMessage> ChatDelta::applyTo(const QList<ChatMessage> &current) const
{
    QList<ChatMessage> out;
    out.reserve(current.size() + added.size());
    for (const ChatMessage &m : current) {
        if (!removedIds.contains(m.id))
            out << m;
    }
    // Added messages go to the end unsorted and without a duplicate check. With 1, 2, 3 current, 1
    // removed and 4 added, the result is 2, 3, 4.
    out << added;
    return out;
}

QString fingerprintOf(const ChatFetch &fetch)
{
    // Each alternative of the variant needs a fingerprint member of the same type, or this stops
    // compiling.
    return std::visit([](const auto &kind) { return kind.fingerprint; }, fetch);
}

QList<ChatMessage> _parseMessages(const QJsonObject &reply, const char *key)
{
    QList<ChatMessage> out;
    for (const QJsonObject &element : JsonReader(reply, "ChatMessages").objects(key))
        out << ChatMessage::fromJson(element);
    return out;
}

ChatFetch chatFetchFromJson(const QJsonObject &reply)
{
    const JsonReader r(reply, "ChatFetch");
    const QString fingerprint = r.string("fingerprint");
    // Tested first, so it wins over any messages in the reply. Only a JSON true counts; 1 or
    // "true" falls through to the other kinds.
    if (reply.value(QLatin1String("unchanged")) == QJsonValue(true))
        return ChatUnchanged{fingerprint};
    // The presence of the key decides, so an empty "messages" array is still a window and not a
    // delta.
    if (reply.contains(QLatin1String("messages"))) {
        return ChatWindow{fingerprint, _parseMessages(reply, "messages"),
                          reply.value(QLatin1String("has_more")) == QJsonValue(true)};
    }
    ChatDelta delta{fingerprint, _parseMessages(reply, "added"), {}};
    for (const QJsonValue &id : r.array("removed_ids")) {
        // An id that is not an integer is skipped, and the rest of the delta still applies.
        if (JsonReader::isInteger(id))
            delta.removedIds.insert(qint64(id.toDouble()));
    }
    return delta;
}

ChatHistoryPage ChatHistoryPage::fromJson(const QJsonObject &reply)
{
    ChatHistoryPage page;
    // A missing has_more means there are no older pages to ask for.
    page.hasMore = reply.value(QLatin1String("has_more")) == QJsonValue(true);
    page.messages = _parseMessages(reply, "messages");
    return page;
}
