/*
 * Fetches the player's conversations, turns them into rows for the view, and leads from a row or a
 * typed player name into a chat room. load() is what fills the list: the first start(), refresh()
 * and the return from a room go through it. The coroutines run detached and can outlive the
 * screen, so each holds a QPointer to it and tests that after a wait before it touches members
 * again.
 */
#include "screens/ChatListScreen.h"

#include "services/ApiService.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"
#include "utils/DebugLog.h"
#include "utils/Detached.h"
#include "utils/ErrorText.h"

#include <QPointer>
#include <QVariantMap>
#include <exception>

ChatListScreen::ChatListScreen(QObject *parent)
    : QObject(parent)
{}

QString ChatListScreen::_formatSentAt(const std::optional<QString> &sentAt)
{
    // "YYYY-MM-DDThh:mm" is 16 characters, so anything this long has the full 11 characters that
    // are cut out below.
    if (!sentAt || sentAt->size() < 16)
        return QString();
    QString text = *sentAt;
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    if (t >= 0)
        text[t] = QLatin1Char(' ');
    // "2024-03-05T09:07:00Z" gives "03-05 09:07". The text is only cut, with no time zone
    // conversion.
    return text.mid(5, 11);
}

QVariantList ChatListScreen::rows() const
{
    QVariantList out;
    if (!_conversations)
        return out;
    for (const ChatConversation &c : *_conversations) {
        out << QVariantMap{
            {QStringLiteral("peerUuid"), c.peerMcUuid.value_or(QString())},
            {QStringLiteral("title"), c.peerMcName.value_or(QStringLiteral("（連携解除済み）"))},
            {QStringLiteral("subtitle"), c.lastMessage},
            {QStringLiteral("timeText"), _formatSentAt(c.lastSentAt)},
            {QStringLiteral("unread"), double(c.unread)},
            {QStringLiteral("canOpen"), c.peerMcUuid.has_value()}};
    }
    return out;
}

void ChatListScreen::start()
{
    if (_started)
        return;
    _started = true;
    startDetached(load(), "ChatList");
}

void ChatListScreen::refresh()
{
    startDetached(load(), "ChatList");
}

QCoro::Task<> ChatListScreen::load()
{
    QPointer<ChatListScreen> self(this);
    _loading = true;
    emit changed();
    try {
        QList<ChatConversation> list = co_await ApiService::instance().getConversations();
        if (!self)
            co_return;
        _conversations = std::move(list);
    } catch (...) {
        if (!self)
            co_return;
        debugLog(QStringLiteral("[ChatList] 会話一覧取得失敗: ") + errorText(std::current_exception()));
        // An earlier list stays on screen after a failed reload. A failed first load stores an
        // empty list, so loaded() still turns true and the view does not wait forever.
        if (!_conversations)
            _conversations = QList<ChatConversation>();
    }
    _loading = false;
    emit changed();
}

void ChatListScreen::openRoom(int row)
{
    // The index comes from the view and may be older than the current list, so it is checked
    // against the list as it is now.
    if (!_conversations || row < 0 || row >= _conversations->size())
        return;
    const ChatConversation &c = _conversations->at(row);
    if (!c.peerMcUuid)
        return;
    // The coroutine takes its strings by value, because a reload can replace the list and leave
    // `c` dangling while the room is open.
    startDetached(runOpenRoom(*c.peerMcUuid, c.peerMcName.value_or(QStringLiteral("プレイヤー"))),
                  "ChatList");
}

QCoro::Task<> ChatListScreen::runOpenRoom(QString peerUuid, QString name)
{
    QPointer<ChatListScreen> self(this);
    QVariantMap args{{QStringLiteral("peerUuid"), peerUuid}, {QStringLiteral("peerName"), name}};
    co_await Navigator::instance()->push(QStringLiteral("ChatRoomScreen"), args);
    if (self)
        co_await load();
}

void ChatListScreen::startNewConversation()
{
    startDetached(runStartNewConversation(), "ChatList");
}

QCoro::Task<> ChatListScreen::runStartNewConversation()
{
    QPointer<ChatListScreen> self(this);
    const std::optional<QString> name = co_await Dialogs::instance()->prompt(
        QStringLiteral("新しいメッセージ"), QStringLiteral("相手のマイクラ名"), {}, QStringLiteral("開始"),
        QStringLiteral("キャンセル"), 0, false);
    // A dismissed prompt and an empty name both end here without a message.
    if (!self || !name || name->isEmpty())
        co_return;
    try {
        const PlayerInfo player = co_await ApiService::instance().getPlayer(*name);
        if (!self)
            co_return;
        // load() handles its own failures, so a failed reload after the room does not reach the
        // error bar below.
        co_await runOpenRoom(player.mcUuid, player.mcName);
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}
