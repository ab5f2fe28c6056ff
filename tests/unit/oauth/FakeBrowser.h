#pragma once

// Stands in for the system browser behind the URL launcher: when the app opens an address it
// runs a scripted behaviour, by default "load the page and follow its redirects".

#include "platform/PlatformInterfaces.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <functional>

struct BrowserPage
{
    int status = 0;
    QByteArray body;
    QUrl url;
    bool done = false;
};

class FakeBrowser
    : public QObject
    , public UrlLauncher
{
    Q_OBJECT
    Q_INTERFACES(UrlLauncher)

public:
    QList<QUrl> opened;
    bool refuse = false;
    // Runs on the event loop after openUrl returns; default: visit().
    std::function<void(const QUrl &)> behaviour;
    // Every page the browser ended on, in order.
    QList<BrowserPage *> pages;

    ~FakeBrowser() override { qDeleteAll(pages); }

    bool openUrl(const QUrl &url, bool = false) override
    {
        opened << url;
        if (refuse)
            return false;
        QTimer::singleShot(0, this, [this, url] {
            if (behaviour)
                behaviour(url);
            else
                visit(url);
        });
        return true;
    }

    // Loads the address, following redirects, like a browser tab.
    BrowserPage *visit(const QUrl &url)
    {
        auto *page = new BrowserPage;
        pages << page;
        QNetworkReply *reply = _network.get(QNetworkRequest(url));
        connect(reply, &QNetworkReply::finished, this, [reply, page] {
            page->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            page->body = reply->readAll();
            page->url = reply->url();
            page->done = true;
            reply->deleteLater();
        });
        return page;
    }

    BrowserPage *lastPage() const { return pages.isEmpty() ? nullptr : pages.last(); }

private:
    QNetworkAccessManager _network;
};
