#pragma once

#include "platform/PlatformInterfaces.h"

#include <QList>
#include <QObject>
#include <QUrl>

// A URL launcher that opens nothing: it records every address it is asked to open and answers
// `accept`. A class with Q_OBJECT: list this header in the test's SOURCES.
class RecordingUrlLauncher
    : public QObject
    , public UrlLauncher
{
    Q_OBJECT
    Q_INTERFACES(UrlLauncher)

public:
    QList<QUrl> opened;
    bool accept = true;

    bool openUrl(const QUrl &url, bool) override
    {
        opened << url;
        return accept;
    }
};
