#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The world map section: the community's map site in a web view, without any token.
class MapScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MapScreenController)
    Q_PROPERTY(QUrl pageUrl READ pageUrl CONSTANT)

public:
    using QObject::QObject;

    // The map site's root page.
    static QUrl pageUrl();
};
