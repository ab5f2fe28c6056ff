#pragma once

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class AuthProvider;
struct Account;

// Everything tied to the signed-in account: sign-in methods, the two game accounts, Discord
// and the devices. Drawn from the authentication state alone and redrawn at each of its
// changes; there is no busy flag, so the buttons stay usable while an operation runs.
class AccountLinkScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(AccountLinkScreenController)
    // False while the state has no account record: the view shows only a progress indicator.
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY changed)
    // A pull-to-refresh reload is running.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    // [{key, heading, rows}] in screen order; rows are described at sections().
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    // A Google or Apple link waits for the user in the system browser; it can be cancelled.
    Q_PROPERTY(bool waitingForBrowser READ waitingForBrowser NOTIFY browserWaitChanged)

public:
    static constexpr QRgb linkedRgb = 0xFF4CAF50;
    static constexpr QRgb warningRgb = 0xFFFF9800;
    static constexpr int deviceIdLength = 24;

    // Without a provider it uses the shell's AuthProvider.
    explicit AccountLinkScreen(QObject *parent = nullptr);
    explicit AccountLinkScreen(AuthProvider *auth, QObject *parent = nullptr);
    // Closing the screen ends a browser wait it started.
    ~AccountLinkScreen() override;

    bool hasAccount() const { return _hasAccount; }
    bool refreshing() const { return _refreshing; }
    bool waitingForBrowser() const { return _browserLinks > 0; }

    // The sections, each {key, heading, rows}; keys "signIn", "minecraft", "discord",
    // "devices" and, only with earlier devices, "pastDevices". A row is
    // {kind, target, icon, muted, title, line, mark, markColor, action, compact}:
    //  kind    "anonymous", "provider", "minecraft", "discord" or "device";
    //  target  the short name, the account type, or empty;
    //  icon    a Material icon name; muted draws it grey;
    //  mark    "linked" (green check), "warning" (orange) or empty, drawn in markColor;
    //  action  "link", "unlink" or empty: the row's button.
    QVariantList sections() const { return _sections; }

    // The device identifier as a row shows it: whole up to 24 characters, else its first 24
    // and "…".
    static QString deviceLabel(const QString &udid);
    // The date of a link: the first 10 characters of `linked_at`, "-" without one.
    static QString linkDateLabel(const std::optional<QString> &linkedAt);

    // Pull-to-refresh: the account record again.
    Q_INVOKABLE void refresh();
    // "連携する" of a sign-in method: "google", "apple" or "email".
    Q_INVOKABLE void linkProvider(const QString &shortName);
    // "連携する" of a game account: the join guide in its ordinary form.
    Q_INVOKABLE void linkMinecraft();
    // "解除" of a game account ("main" or "sub"), after a confirmation.
    Q_INVOKABLE void confirmUnlink(const QString &accountType);
    // "連携する" of Discord: the authorisation page in the browser, then a check.
    Q_INVOKABLE void startDiscordLink();
    // "解除" of Discord, after a confirmation.
    Q_INVOKABLE void confirmDiscordUnlink();
    // The button of a row from sections(): the matching operation above.
    Q_INVOKABLE void activate(const QVariantMap &row);
    // Ends the browser wait of a Google or Apple link at once; the cancelled link shows no
    // error.
    Q_INVOKABLE void cancelBrowserWait();

signals:
    // The rows or the account's presence changed; the state's busy steps that change
    // nothing on the screen are not passed on, so the list is not rebuilt under a press.
    void changed();
    void refreshingChanged();
    void browserWaitChanged();

private:
    const Account *account() const;
    void update();
    QVariantList buildSections() const;
    void setRefreshing(bool refreshing);
    QVariantList signInRows(const Account &account) const;
    QVariantList minecraftRows(const Account &account) const;
    QVariantList discordRows(const Account &account) const;
    static QVariantList deviceRows(const Account &account, bool past);

    QCoro::Task<> runRefresh();
    QCoro::Task<> runLink(QString shortName);
    // Both unlink steps: the confirmation, then `unlink`, then one message bar.
    using UnlinkAction = std::function<QCoro::Task<>(AuthProvider &)>;
    QCoro::Task<> runUnlink(QString title, QString text, UnlinkAction unlink);
    QCoro::Task<> runDiscordLink();

    QPointer<AuthProvider> _auth;
    bool _hasAccount = false;
    QVariantList _sections;
    bool _refreshing = false;
    // Browser links running, and a count of cancels that tells a link it was cancelled.
    int _browserLinks = 0;
    quint64 _cancels = 0;
};
