#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// A web page under a title, opened by other screens with the page's address.
class WebViewScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(WebViewScreenController)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY changed)
    // What the view loads: the address when it is an absolute http(s) one, else empty.
    Q_PROPERTY(QUrl pageUrl READ pageUrl NOTIFY changed)
    Q_PROPERTY(bool hasPage READ hasPage NOTIFY changed)

public:
    using QObject::QObject;

    QString address() const { return _address; }
    void setAddress(const QString &address);
    QUrl pageUrl() const { return _pageUrl; }
    bool hasPage() const { return !_pageUrl.isEmpty(); }

    static QUrl webPageUrl(const QString &address);

    // "再試行" on a refused address: checks it again (and says again why it is refused).
    Q_INVOKABLE void retry();

signals:
    void changed();

private:
    void check();

    QString _address;
    QUrl _pageUrl;
};
