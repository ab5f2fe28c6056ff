/*
 * Holds a window of messages exchanged with one peer and keeps it current by polling. load() sends
 * the window's first id and the last confirmed fingerprint, and apply() takes the answer as no
 * change, a whole window or a delta. Timer ticks, refreshes, sends, deletions and loading earlier
 * messages all end in load(), which runs one request at a time and repeats if asked meanwhile.
 * Local changes raise _generation, so an answer requested before them is dropped.
 */
#include "screens/ChatRoomScreen.h"

#include "providers/AuthProvider.h"
#include "services/ApiService.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"
#include "utils/DebugLog.h"
#include "utils/Detached.h"
#include "utils/ErrorText.h"
#include "widgets/ChatViewModel.h"
#include "widgets/PlayerPopup.h"

#include <QPointer>
#include <exception>

ChatRoomScreen::ChatRoomScreen(QObject *parent)
    : QObject(parent)
    , _viewModel(new ChatViewModel(this))
    , _input(new ChatInput(this))
{
    // Only the interval is set here; open() starts the timer after the first load.
    _timer.setInterval(defaultPollIntervalMs);
    connect(&_timer, &QTimer::timeout, this, &ChatRoomScreen::tick);
}

ChatRoomScreen::~ChatRoomScreen()
{
    _timer.stop();
}

void ChatRoomScreen::setPeerUuid(const QString &uuid)
{
    if (uuid == _peerUuid)
        return;
    _peerUuid = uuid;
    emit peerChanged();
}

void ChatRoomScreen::setPeerName(const QString &name)
{
    if (name == _peerName)
        return;
    _peerName = name;
    emit peerChanged();
}

void ChatRoomScreen::setPollIntervalMs(int ms)
{
    // A QTimer with interval 0 fires on each pass of the event loop, so zero and negative values
    // are ignored.
    if (ms <= 0 || ms == _timer.interval())
        return;
    _timer.setInterval(ms);
    emit changed();
}

std::optional<qint64> ChatRoomScreen::windowStartId() const
{
    // An empty window has no first message to read. load() passes the missing id on, while
    // runLoadEarlier() stops on it.
    if (_window.isEmpty())
        return std::nullopt;
    return _window.first().id;
}

void ChatRoomScreen::useAccount(ApiService *api, const AuthProvider *auth)
{
    _api = api;
    _auth = auth;
}

ApiService &ChatRoomScreen::api() const
{
    return _api ? *_api : ApiService::instance();
}

qint64 ChatRoomScreen::accountId() const
{
    return _auth ? _auth->accountId() : myAccountId();
}

qint64 ChatRoomScreen::myAccountId()
{
    const AuthProvider *auth = AuthProvider::instance();
    return auth ? auth->accountId() : 0;
}

QDateTime ChatRoomScreen::timeOf(const ChatMessage &message)
{
    QDateTime t = QDateTime::fromString(message.sentAt, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(message.sentAt, Qt::ISODate);
    // A time that neither format can read becomes the current time, so the view model is never
    // handed an invalid one.
    return t.isValid() ? t : QDateTime::currentDateTime();
}

const ChatMessage *ChatRoomScreen::messageById(qint64 id) const
{
    // The result points into _window and dangles once the window is replaced, so it must not be
    // kept across a co_await.
    for (const ChatMessage &m : _window) {
        if (m.id == id)
            return &m;
    }
    return nullptr;
}

void ChatRoomScreen::showWindow()
{
    const qint64 me = accountId();
    QList<ChatViewMessage> rows;
    rows.reserve(_window.size());
    for (const ChatMessage &m : _window)
        rows << ChatViewMessage{m.id, m.senderAccountId == me, m.body, timeOf(m)};
    _viewModel->setMessages(std::move(rows));
    emit changed();
}

QCoro::Task<> ChatRoomScreen::openWithPlayer(QObject *context, QString name)
{
    // The lookup can outlast the screen that asked for it; with that screen gone, neither the room
    // nor an error is shown.
    QPointer<QObject> screen(context);
    try {
        const PlayerInfo player = co_await ApiService::instance().getPlayer(name);
        if (!screen)
            co_return;
        Navigator::instance()->open(
            QStringLiteral("ChatRoomScreen"),
            {{QStringLiteral("peerUuid"), player.mcUuid}, {QStringLiteral("peerName"), player.mcName}});
    } catch (...) {
        if (screen)
            showErrorSnackBar(screen, std::current_exception());
    }
}

void ChatRoomScreen::start()
{
    if (_started)
        return;
    _started = true;
    startDetached(open(), "ChatRoom");
}

QCoro::Task<> ChatRoomScreen::open()
{
    QPointer<ChatRoomScreen> self(this);
    // load() catches request errors itself, so polling starts even when the first load fails.
    co_await load();
    if (self)
        _timer.start();
}

void ChatRoomScreen::tick()
{
    startDetached(load(), "ChatRoom");
}

void ChatRoomScreen::refresh()
{
    startDetached(load(), "ChatRoom");
}

QCoro::Task<> ChatRoomScreen::load()
{
    // Requests made during a fetch collapse into one: three ticks while an answer is on its way
    // cause a single further poll.
    if (_fetching) {
        _reloadPending = true;
        co_return;
    }
    QPointer<ChatRoomScreen> self(this);
    _fetching = true;
    // One poll after another while a re-run is asked for: a tick, a local change or a delta
    // that did not add up while the previous one was on its way.
    for (;;) {
        // Taken before the request leaves, to be compared with the value when the answer arrives.
        // If it was 4 and a finished send has made it 5, the answer may lack that message, so it
        // is dropped and the loop polls again.
        const int generation = _generation;
        try {
            const std::optional<qint64> start = windowStartId();
            const std::optional<QString> known = _knownFingerprint;
            const ChatFetch fetch = co_await api().getChatMessages(_peerUuid, start, known);
            if (!self)
                co_return;
            if (_generation != generation)
                _reloadPending = true;
            else
                apply(fetch);
        } catch (...) {
            if (!self)
                co_return;
            debugLog(QStringLiteral("[ChatRoom] メッセージ取得に失敗（表示は維持）: ")
                     + errorText(std::current_exception()));
            // Ends the loading state after a failed first load too. The window is left alone and
            // the next tick tries again.
            if (_loading) {
                _loading = false;
                emit changed();
            }
        }
        if (!_reloadPending)
            break;
        // Cleared before the next pass, so that a request arriving during that pass counts anew.
        _reloadPending = false;
    }
    // The earlier exits skip this only when the screen is gone; any other way out has to pass
    // here, or later polls would all return at the top.
    _fetching = false;
}

void ChatRoomScreen::apply(const ChatFetch &fetch)
{
    if (std::holds_alternative<ChatUnchanged>(fetch))
        return;
    if (const auto *window = std::get_if<ChatWindow>(&fetch)) {
        _window = window->messages;
        _knownFingerprint = window->fingerprint;
        _hasMore = window->hasMore;
        _loading = false;
        showWindow();
        return;
    }
    const auto &delta = std::get<ChatDelta>(fetch);
    QList<ChatMessage> next = delta.applyTo(_window);
    // Must be computed before `next` is moved into _window, as its content cannot be relied on
    // afterwards.
    const bool matches = chatFingerprint(next) == delta.fingerprint;
    _window = std::move(next);
    // A mismatch leaves no fingerprint, so the following poll does not claim a known state.
    // _reloadPending below makes load() run that poll at once instead of at the next tick; the
    // merged rows are shown until then.
    _knownFingerprint = matches ? std::optional<QString>(delta.fingerprint) : std::nullopt;
    _loading = false;
    showWindow();
    if (!matches) {
        debugLog(QStringLiteral("[ChatRoom] 差分適用が不整合。全量で取り直します"));
        _reloadPending = true;
    }
}

void ChatRoomScreen::loadEarlier()
{
    if (canLoadEarlier() && !_loadingEarlier)
        startDetached(runLoadEarlier(), "ChatRoom");
}

QCoro::Task<> ChatRoomScreen::runLoadEarlier()
{
    const std::optional<qint64> start = windowStartId();
    if (!start)
        co_return;
    QPointer<ChatRoomScreen> self(this);
    _loadingEarlier = true;
    emit changed();
    try {
        const ChatHistoryPage page = co_await api().getChatHistory(_peerUuid, *start);
        if (!self)
            co_return;
        _loadingEarlier = false;
        // An empty page means the beginning has been reached. The window is unchanged, so a
        // running poll stays valid and _generation is not raised.
        if (page.messages.isEmpty()) {
            _hasMore = false;
            emit changed();
            co_return;
        }
        // A poll already on its way asked from the old first id. With a window from 50 and a page
        // of 30 to 49, its answer could cut the window back to 50, so it has to be dropped.
        ++_generation;
        _window = page.messages + _window;
        _hasMore = page.hasMore;
        // The fingerprint described the shorter window and no longer fits the extended one.
        _knownFingerprint.reset();
        showWindow();
        // If a poll is running, this returns at once and leaves the repeat to that poll's loop.
        co_await load();
    } catch (...) {
        if (!self)
            co_return;
        debugLog(QStringLiteral("[ChatRoom] 過去メッセージの取得に失敗: ")
                 + errorText(std::current_exception()));
        _loadingEarlier = false;
        emit changed();
    }
}

void ChatRoomScreen::send(const QString &text)
{
    startDetached(runSend(text), "ChatRoom");
}

QCoro::Task<> ChatRoomScreen::runSend(QString text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return;
    // A second message is not queued behind the first; its text goes back to the input field.
    if (_sending) {
        restoreInput(text);
        co_return;
    }
    QPointer<ChatRoomScreen> self(this);
    _sending = true;
    emit changed();
    try {
        co_await api().sendChatMessage(_peerUuid, trimmed);
    } catch (...) {
        if (!self)
            co_return;
        // The untrimmed text is put back, just as it was typed. Control then goes on below, so a
        // failed send also clears _sending and polls.
        restoreInput(text);
        showErrorSnackBar(this, std::current_exception());
    }
    if (!self)
        co_return;
    _sending = false;
    // Raised before load(), so that a poll begun before the send ended cannot overwrite the window
    // with an older state.
    ++_generation;
    emit changed();
    co_await load();
}

void ChatRoomScreen::restoreInput(const QString &text)
{
    // What the user has typed since stays; the text that did not go out goes in front of it
    // on its own line, so neither is lost.
    const QString typed = _input->text();
    _input->restore(typed.isEmpty() ? text : text + QLatin1Char('\n') + typed);
}

bool ChatRoomScreen::canDelete(double messageId) const
{
    // Ids arrive from QML as doubles, which hold whole numbers exactly up to 2^53.
    const ChatMessage *m = messageById(qint64(messageId));
    return m && m->senderAccountId == accountId();
}

void ChatRoomScreen::confirmDelete(double messageId)
{
    if (canDelete(messageId))
        startDetached(runDelete(qint64(messageId)), "ChatRoom");
}

QCoro::Task<> ChatRoomScreen::runDelete(qint64 messageId)
{
    const ChatMessage *m = messageById(messageId);
    // Ownership is tested again when the coroutine starts. `m` is not used after the dialog, since
    // polls go on while it is open and can replace the window.
    if (!m || m->senderAccountId != accountId())
        co_return;
    QPointer<ChatRoomScreen> self(this);
    const bool yes = co_await Dialogs::instance()->confirm(
        QStringLiteral("メッセージを削除"), QStringLiteral("このメッセージを削除しますか？"),
        QStringLiteral("削除"), QStringLiteral("キャンセル"), true);
    if (!self || !yes)
        co_return;
    try {
        co_await api().deleteChatMessage(messageId);
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
        // Nothing was changed locally, so a failed deletion needs no reload.
        co_return;
    }
    if (!self)
        co_return;
    // The row is not removed here; it goes when the poll brings the new state, and an answer
    // requested before the deletion is dropped.
    ++_generation;
    co_await load();
}

void ChatRoomScreen::openPeer()
{
    PlayerPopup::show(this, _peerName);
}
