#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The ban notice: the only page a banned account sees for the rest of the run.
class BanWarningApp : public QObject
{
    Q_OBJECT
    // The view of the same name creates it; QML knows the controller by this name.
    QML_NAMED_ELEMENT(BanWarningAppController)

public:
    using QObject::QObject;

    // Opens the community's Discord invitation in the external browser; the page stays as it is.
    Q_INVOKABLE void contactDiscord();
};
