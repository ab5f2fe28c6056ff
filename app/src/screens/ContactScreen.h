#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// How to contact the staff: everything goes through the community's Discord server.
class ContactScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ContactScreenController)

public:
    using QObject::QObject;

    // Opens the Discord invitation in the external browser.
    Q_INVOKABLE void openDiscord();
};
