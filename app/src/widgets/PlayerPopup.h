#pragma once

#include "models/ProfileCard.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The pop-up that opens from a player's head or name: the player's profile card and the ways
// to reach the player. `show` opens it; the dialog's view creates this controller, which loads
// the card and answers the dialog with the action chosen.
class PlayerPopup : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PlayerPopupController)
    Q_PROPERTY(QString playerName READ playerName WRITE setPlayerName NOTIFY changed)
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantMap face READ face NOTIFY changed)
    Q_PROPERTY(bool showGuild READ showGuild NOTIFY changed)
    // Screens of the application that the actions lead to, while some are still to come.
    Q_PROPERTY(bool chatAvailable READ chatAvailable CONSTANT)
    Q_PROPERTY(bool tradesAvailable READ tradesAvailable CONSTANT)
    Q_PROPERTY(bool albumAvailable READ albumAvailable CONSTANT)

public:
    enum State { Loading, Failed, Loaded };
    Q_ENUM(State)

    static constexpr bool chatScreenExists = true;
    static constexpr bool tradeScreenExists = true;
    static constexpr bool albumScreenExists = true;

    explicit PlayerPopup(QObject *parent = nullptr);

    // Opens the pop-up of `name` for the screen of `context`; what the user picks in it opens
    // once the pop-up has closed.
    static void show(QObject *context, QString name);
    static QCoro::Task<> run(QObject *context, QString name);

    QString playerName() const { return _playerName; }
    void setPlayerName(const QString &name);
    State state() const { return _state; }
    QString errorText() const { return _errorText; }
    QVariantMap face() const;
    bool showGuild() const { return _card && _card->guildId().has_value(); }
    static bool chatAvailable() { return chatScreenExists; }
    static bool tradesAvailable() { return tradeScreenExists; }
    static bool albumAvailable() { return albumScreenExists; }
    // The card's own name when it has one: every action that takes a name uses it.
    QString actionName() const;

    // Loads the card; the view calls it once it is complete.
    Q_INVOKABLE void start();
    // Looks the player up; the conversation opens once the pop-up has closed. A failure is
    // reported and the pop-up stays.
    Q_INVOKABLE void openChat();
    Q_INVOKABLE void openGuild();
    Q_INVOKABLE void openTrades();
    Q_INVOKABLE void openAlbum();
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    QCoro::Task<> load();
    QCoro::Task<> runOpenChat();
    void answer(const QVariantMap &action);

    QString _playerName;
    State _state = Loading;
    QString _errorText;
    std::optional<PlayerProfileCard> _card;
    bool _started = false;
    bool _lookingUp = false;
};
