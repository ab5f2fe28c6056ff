// Direct chat: the conversation list, window polls, history pages, sending and deleting.

#include "services/ApiService.h"
#include "utils/JsonReader.h"

QCoro::Task<QList<ChatConversation>> ApiService::getConversations()
{
    const QJsonObject reply = co_await _get(QStringLiteral("/chat/conversations"));
    QList<ChatConversation> out;
    for (const QJsonObject &element : JsonReader(reply, "ChatConversations").objects("conversations"))
        out << ChatConversation::fromJson(element);
    co_return out;
}

QCoro::Task<ChatFetch> ApiService::getChatMessages(QString peerUuid, std::optional<qint64> fromId,
                                                   std::optional<QString> known)
{
    Pairs query{{QStringLiteral("peer_mc_uuid"), peerUuid}};
    if (fromId)
        query.append({QStringLiteral("from_id"), QString::number(*fromId)});
    if (known)
        query.append({QStringLiteral("known"), *known});
    const QJsonObject reply = co_await _get(QStringLiteral("/chat/messages"), query);
    co_return chatFetchFromJson(reply);
}

QCoro::Task<ChatHistoryPage> ApiService::getChatHistory(QString peerUuid, qint64 beforeId)
{
    const Pairs query{{QStringLiteral("peer_mc_uuid"), peerUuid},
                      {QStringLiteral("before_id"), QString::number(beforeId)}};
    const QJsonObject reply = co_await _get(QStringLiteral("/chat/messages/history"), query);
    co_return ChatHistoryPage::fromJson(reply);
}

QCoro::Task<qint64> ApiService::sendChatMessage(QString peerUuid, QString text)
{
    OrderedJsonObject body;
    body.insert(QStringLiteral("to_mc_uuid"), peerUuid);
    body.insert(QStringLiteral("body"), text);
    const QJsonObject reply = co_await _post(QStringLiteral("/chat/messages"), body);
    // The message is stored once the answer is a success: an id of another type must not make
    // the send look failed (the text would come back and be sent twice).
    const QJsonValue id = reply.value(QLatin1String("id"));
    co_return JsonReader::isInteger(id) ? qint64(id.toDouble()) : 0;
}

QCoro::Task<> ApiService::deleteChatMessage(qint64 messageId)
{
    co_await _delete(QStringLiteral("/chat/messages/") + QString::number(messageId));
}
