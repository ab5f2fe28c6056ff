#pragma once

#include "models/Chat.h"
#include "widgets/ChatViewModel.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <optional>

class ApiService;
class AuthProvider;

// One conversation, kept in step with the backend by a poll every 15 seconds. The backend
// and this screen share a fingerprint of the window, so an unchanged window costs one small
// answer and a changed one comes as a difference that is checked before it is kept.
class ChatRoomScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ChatRoomScreenController)
    Q_PROPERTY(QString peerUuid READ peerUuid WRITE setPeerUuid NOTIFY peerChanged)
    Q_PROPERTY(QString peerName READ peerName WRITE setPeerName NOTIFY peerChanged)
    // No window has been shown yet.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool canLoadEarlier READ canLoadEarlier NOTIFY changed)
    Q_PROPERTY(bool loadingEarlier READ loadingEarlier NOTIFY changed)
    Q_PROPERTY(ChatViewModel *messages READ viewModel CONSTANT)
    Q_PROPERTY(ChatInput *input READ input CONSTANT)
    Q_PROPERTY(int pollIntervalMs READ pollIntervalMs WRITE setPollIntervalMs NOTIFY changed)

public:
    static constexpr int defaultPollIntervalMs = 15000;
    // Older messages are offered while the window holds fewer than this.
    static constexpr int windowLimit = 200;

    explicit ChatRoomScreen(QObject *parent = nullptr);
    ~ChatRoomScreen() override;

    QString peerUuid() const { return _peerUuid; }
    void setPeerUuid(const QString &uuid);
    QString peerName() const { return _peerName; }
    void setPeerName(const QString &name);
    bool loading() const { return _loading; }
    bool sending() const { return _sending; }
    bool fetching() const { return _fetching; }
    bool reloadPending() const { return _reloadPending; }
    bool hasMore() const { return _hasMore; }
    bool loadingEarlier() const { return _loadingEarlier; }
    int generation() const { return _generation; }
    const std::optional<QString> &knownFingerprint() const { return _knownFingerprint; }
    const QList<ChatMessage> &window() const { return _window; }
    bool canLoadEarlier() const { return _hasMore && _window.size() < windowLimit && !_loading; }
    ChatViewModel *viewModel() const { return _viewModel; }
    ChatInput *input() const { return _input; }
    int pollIntervalMs() const { return _timer.interval(); }
    void setPollIntervalMs(int ms);
    bool pollTimerActive() const { return _timer.isActive(); }

    // The client and the signed-in user this screen speaks for, by default the shared ones; a
    // second screen in the same process can stand for another user. Both outlive the screen.
    void useAccount(ApiService *api, const AuthProvider *auth);

    std::optional<qint64> windowStartId() const;
    static qint64 myAccountId();
    // The account id of the user this screen speaks for.
    qint64 accountId() const;
    // The time a message is shown at: `sent_at` read as ISO-8601, else now.
    static QDateTime timeOf(const ChatMessage &message);

    // Looks `name` up and opens the conversation with that player; a failure is reported on
    // `context`'s screen. Nothing opens once `context` is gone.
    static QCoro::Task<> openWithPlayer(QObject *context, QString name);

    // Opening: the first poll, then the timer.
    Q_INVOKABLE void start();
    // A poll now (F5).
    Q_INVOKABLE void refresh();
    // What the view hands over: the typed text (the view has emptied its input already).
    Q_INVOKABLE void send(const QString &text);
    Q_INVOKABLE void loadEarlier();
    // A long press (or right click, or the menu key) on a message.
    Q_INVOKABLE void confirmDelete(double messageId);
    // Own messages can be deleted; the view offers "削除" only for those.
    Q_INVOKABLE bool canDelete(double messageId) const;
    Q_INVOKABLE void openPeer();

    QCoro::Task<> open();
    QCoro::Task<> load();
    QCoro::Task<> runLoadEarlier();
    QCoro::Task<> runSend(QString text);
    QCoro::Task<> runDelete(qint64 messageId);
    // The timer's tick.
    void tick();

signals:
    void changed();
    void peerChanged();

private:
    ApiService &api() const;
    void apply(const ChatFetch &fetch);
    void restoreInput(const QString &text);
    void showWindow();
    const ChatMessage *messageById(qint64 id) const;

    QString _peerUuid;
    QString _peerName;
    ApiService *_api = nullptr;
    const AuthProvider *_auth = nullptr;
    ChatViewModel *_viewModel;
    ChatInput *_input;
    QTimer _timer;
    QList<ChatMessage> _window;
    std::optional<QString> _knownFingerprint;
    bool _loading = true;
    bool _fetching = false;
    bool _reloadPending = false;
    bool _sending = false;
    bool _hasMore = false;
    bool _loadingEarlier = false;
    bool _started = false;
    int _generation = 0;
};
