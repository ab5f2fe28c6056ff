#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class AppDataProvider;

// The user's own profile card. A card loaded earlier in the run shows at once and is replaced
// when the new one arrives.
class ProfileCardScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ProfileCardScreenController)
    Q_PROPERTY(bool hasCard READ hasCard NOTIFY changed)
    Q_PROPERTY(QVariantMap face READ face NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)

public:
    explicit ProfileCardScreen(QObject *parent = nullptr);
    ProfileCardScreen(AppDataProvider *appData, QObject *parent = nullptr);

    bool hasCard() const;
    QVariantMap face() const;
    bool refreshing() const { return _refreshing; }

    // After the first drawing; then pull-to-refresh and F5.
    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh();

    QCoro::Task<> load();

signals:
    void changed();

private:
    AppDataProvider *appData() const;

    QPointer<AppDataProvider> _appData;
    bool _refreshing = false;
    bool _started = false;
};
