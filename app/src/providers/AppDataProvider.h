#pragma once

#include "utils/QmlSingleton.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Data several screens share: which of the user's two game accounts the point and player pages
// show (kept between runs), and the records later features fetch into it.
class AppDataProvider : public QObject, public QmlSingleton<AppDataProvider>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString selectedAccountType READ selectedAccountType NOTIFY changed)

public:
    using QObject::QObject;

    QString selectedAccountType() const { return _selectedAccountType; }

    // Takes the stored type when it is exactly "main" or "sub"; anything else changes nothing.
    void loadPersisted();
    // Anything but "main" and "sub" is ignored and nothing is stored.
    void selectAccountType(const QString &type);

    static bool isAccountType(const QString &type);

signals:
    void changed();

private:
    QString _selectedAccountType = QStringLiteral("main");
};
