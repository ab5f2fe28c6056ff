#pragma once

#include "models/Chat.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The conversations of the signed-in player, a section of the home screen.
class ChatListScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ChatListScreenController)
    // False until the first load has ended.
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // [{peerUuid, title, subtitle, timeText, unread, canOpen}] in the order received.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit ChatListScreen(QObject *parent = nullptr);

    bool loaded() const { return _conversations.has_value(); }
    bool loading() const { return _loading; }
    QVariantList rows() const;
    const std::optional<QList<ChatConversation>> &conversations() const { return _conversations; }

    // "" without a time or with one shorter than 16 characters; else "MM-DD hh:mm".
    static QString _formatSentAt(const std::optional<QString> &sentAt);

    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openRoom(int row);
    Q_INVOKABLE void startNewConversation();

    QCoro::Task<> load();
    QCoro::Task<> runOpenRoom(QString peerUuid, QString name);
    QCoro::Task<> runStartNewConversation();

signals:
    void changed();

private:
    std::optional<QList<ChatConversation>> _conversations;
    bool _loading = false;
    bool _started = false;
};
