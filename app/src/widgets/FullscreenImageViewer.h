#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

// The full-window picture viewer: one page per address, opened on `initialIndex`, pictures
// through the image cache. `show` pushes it over everything through the navigator.
class FullscreenImageViewer : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(FullscreenImageViewerController)
    Q_PROPERTY(QStringList imageUrls READ imageUrls WRITE setImageUrls NOTIFY changed)
    Q_PROPERTY(int initialIndex READ initialIndex WRITE setInitialIndex NOTIFY changed)
    // The named image cache the pictures are already in (the default cache when empty).
    Q_PROPERTY(QString cache READ cache WRITE setCache NOTIFY changed)
    Q_PROPERTY(QVariantList sources READ sources NOTIFY changed)
    Q_PROPERTY(int startIndex READ startIndex NOTIFY changed)

public:
    static constexpr const char *screenName = "FullscreenImageViewer";

    explicit FullscreenImageViewer(QObject *parent = nullptr);

    // Opens the viewer unless the screen owning `context` is gone or there is nothing to show.
    static void show(const QObject *context, const QStringList &imageUrls, int initialIndex,
                     const QString &cache = {});

    QStringList imageUrls() const { return _urls; }
    void setImageUrls(const QStringList &urls);
    int initialIndex() const { return _initial; }
    void setInitialIndex(int index);
    QString cache() const { return _cache; }
    void setCache(const QString &cache);
    // Image sources for the pages, in order.
    QVariantList sources() const;
    // `initialIndex` within the pages (the first or last page when outside them).
    int startIndex() const;

signals:
    void changed();

private:
    QStringList _urls;
    int _initial = 0;
    QString _cache;
};
