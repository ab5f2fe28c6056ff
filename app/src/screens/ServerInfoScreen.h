#pragma once

#include "models/ServerStatus.h"

#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

class AppDataProvider;

// The home section: the game server's status with who is playing, the announcements of the
// three channels, the feature menu and the picture buttons to the community's pages.
class ServerInfoScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ServerInfoScreenController)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed)
    Q_PROPERTY(QColor dotColor READ dotColor NOTIFY changed)
    Q_PROPERTY(QStringList players READ players NOTIFY changed)
    Q_PROPERTY(bool playersShown READ playersShown NOTIFY changed)
    Q_PROPERTY(bool canTogglePlayers READ canTogglePlayers NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    // No status yet and the last fetch failed: the card says so and how to try again, instead
    // of spinning on.
    Q_PROPERTY(bool statusFailed READ statusFailed NOTIFY changed)
    Q_PROPERTY(QStringList channelLabels READ channelLabels CONSTANT)
    Q_PROPERTY(int selectedTab READ selectedTab WRITE selectTab NOTIFY changed)
    Q_PROPERTY(QUrl banner READ banner NOTIFY changed)
    Q_PROPERTY(bool channelLoaded READ channelLoaded NOTIFY changed)
    // [{title, content, publishedAtLabel}] of the selected channel
    Q_PROPERTY(QVariantList announcements READ announcements NOTIFY changed)
    // [{label, icon, enabled}]
    Q_PROPERTY(QVariantList menuTiles READ menuTiles CONSTANT)
    // [{picture}] in button order
    Q_PROPERTY(QVariantList pictureButtons READ pictureButtons CONSTANT)

public:
    using AnnouncementFetcher = std::function<QCoro::Task<QList<Announcement>>(QString channel)>;

    static constexpr QRgb onlineColor = 0xFF4CAF50;
    static constexpr QRgb offlineColor = 0xFFF44336;

    // The shell's notifier and the backend.
    explicit ServerInfoScreen(QObject *parent = nullptr);
    ServerInfoScreen(AppDataProvider *appData, AnnouncementFetcher fetchAnnouncements,
                     QObject *parent = nullptr);

    bool hasStatus() const;
    bool online() const;
    QString statusLabel() const;
    QColor dotColor() const;
    QStringList players() const;
    bool playersShown() const { return _playersShown && canTogglePlayers(); }
    bool canTogglePlayers() const;
    bool refreshing() const { return _refreshing; }
    bool statusFailed() const { return _statusFailed && !_refreshing && !hasStatus(); }

    static QStringList channelLabels();
    int selectedTab() const { return _selectedTab; }
    void selectTab(int index);
    QUrl banner() const;
    bool channelLoaded() const;
    QVariantList announcements() const;
    bool isLoaded(const QString &channel) const { return _announcements.contains(channel); }

    static QVariantList menuTiles();
    static QVariantList pictureButtons();
    // The wiki's first page.
    static QUrl wikiGuideUrl();

    // After the first frame: the status and the first channel.
    Q_INVOKABLE void start();
    // Pull-to-refresh: the status only.
    Q_INVOKABLE void refresh();
    // A tap on the status card: shows or hides who is playing, only when someone is.
    Q_INVOKABLE void tapStatus();
    // "参加": the join guide in its ordinary form.
    Q_INVOKABLE void openJoinGuide();
    Q_INVOKABLE void openTile(int index);
    Q_INVOKABLE void openPictureButton(int index);
    // The announcement's dialog with its Markdown.
    Q_INVOKABLE void openAnnouncement(int index);

signals:
    void changed();

private:
    AppDataProvider *appData() const;
    QString channelKey(int index) const;
    void loadChannel(const QString &key);
    QCoro::Task<> runRefresh();
    QCoro::Task<> runLoad(QString key);

    QPointer<AppDataProvider> _appData;
    AnnouncementFetcher _fetchAnnouncements;
    bool _refreshing = false;
    bool _statusFailed = false;
    bool _playersShown = false;
    int _selectedTab = 0;
    bool _started = false;
    QHash<QString, QList<Announcement>> _announcements;
    QSet<QString> _inFlight;
};
