#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class AppDataProvider;
class AuthProvider;
class SubscriptionProvider;
class ThemeProvider;

// The user's own page: the game account in use with its head, name and point balance, saving
// an anonymous account, the way to every personal feature, the appearance settings and
// signing out.
class PlayerScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PlayerScreenController)
    Q_PROPERTY(bool showSaveCard READ showSaveCard NOTIFY changed)
    Q_PROPERTY(QString accountType READ accountType NOTIFY changed)
    Q_PROPERTY(int accountTypeIndex READ accountTypeIndex NOTIFY changed)
    Q_PROPERTY(bool linked READ linked NOTIFY changed)
    Q_PROPERTY(QString mcName READ mcName NOTIFY changed)
    Q_PROPERTY(QString mcUuid READ mcUuid NOTIFY changed)
    Q_PROPERTY(QString accountLabel READ accountLabel NOTIFY changed)
    Q_PROPERTY(bool hasBalance READ hasBalance NOTIFY changed)
    Q_PROPERTY(QString balanceLabel READ balanceLabel NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    // [{title, icon, enabled}]
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    // [{id, label, color, selected}]
    Q_PROPERTY(QVariantList themes READ themes NOTIFY changed)
    Q_PROPERTY(QStringList modeLabels READ modeLabels CONSTANT)
    Q_PROPERTY(int modeIndex READ modeIndex NOTIFY changed)

public:
    using BalanceFetcher = std::function<QCoro::Task<qint64>(QString accountType)>;

    struct Dependencies
    {
        AuthProvider *auth = nullptr;
        AppDataProvider *appData = nullptr;
        SubscriptionProvider *subscription = nullptr;
        ThemeProvider *theme = nullptr;
        BalanceFetcher fetchBalance;
    };

    // The shell's notifiers and the points service.
    explicit PlayerScreen(QObject *parent = nullptr);
    explicit PlayerScreen(Dependencies deps, QObject *parent = nullptr);

    bool showSaveCard() const;
    QString accountType() const;
    int accountTypeIndex() const;
    bool linked() const;
    QString mcName() const;
    QString mcUuid() const;
    QString accountLabel() const;
    bool hasBalance() const;
    QString balanceLabel() const;
    std::optional<qint64> balance() const { return hasBalance() ? _balance : std::nullopt; }
    bool refreshing() const { return _refreshing; }
    static QVariantList rows();
    QVariantList themes() const;
    static QStringList modeLabels();
    int modeIndex() const;

    // Pull-to-refresh: the account, then the membership.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void saveWithGoogle();
    Q_INVOKABLE void saveWithApple();
    Q_INVOKABLE void saveWithEmail();
    // The "メイン" / "サブ" selector: 0 or 1.
    Q_INVOKABLE void selectAccountType(int index);
    Q_INVOKABLE void openRow(int index);
    // The account's head: the player pop-up of the linked name.
    Q_INVOKABLE void openPlayer();
    Q_INVOKABLE void selectTheme(const QString &id);
    // The mode selector: 0 follows the system, 1 light, 2 dark.
    Q_INVOKABLE void selectMode(int index);
    // The title bar's sign-out button.
    Q_INVOKABLE void confirmSignOut();

signals:
    void changed();

private:
    AuthProvider *auth() const;
    AppDataProvider *appData() const;
    SubscriptionProvider *subscription() const;
    ThemeProvider *theme() const;
    // Schedules a balance load when the selected type is not the one last loaded.
    void onDrawn();
    QCoro::Task<> loadPoints(QString accountType);
    QCoro::Task<> runRefresh();
    QCoro::Task<> runSave(QString provider);
    QCoro::Task<> runSignOut();

    QPointer<AuthProvider> _auth;
    QPointer<AppDataProvider> _appData;
    QPointer<SubscriptionProvider> _subscription;
    QPointer<ThemeProvider> _theme;
    BalanceFetcher _fetchBalance;
    std::optional<qint64> _balance;
    // The type of the last load, started or finished.
    std::optional<QString> _loadedType;
    bool _loadScheduled = false;
    bool _refreshing = false;
};
