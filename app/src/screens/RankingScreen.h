#pragma once

#include "models/Ranking.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <optional>

class AuthProvider;
class RankingScreen;

// One leaderboard tab: what its list shows. It has its own change signal, so that a load in
// one tab leaves the lists of the others (and where they are scrolled to) alone.
class RankingTab : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the ranking screen")
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString emptyIcon READ emptyIcon CONSTANT)
    Q_PROPERTY(bool guilds READ guilds CONSTANT)
    // False until the first load of the tab has ended, successful or not.
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY changed)
    // Guild tab: GuildList entries {id, name, iconUrl, scoreText, rank, hasRank, scoreRows}.
    // Player tabs: {rank, mcName, mcUuid, valueText, highlighted}. In the order received.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    RankingTab(RankingScreen *screen, int index, QString label, QString emptyText, QString emptyIcon);

    QString label() const { return _label; }
    QString emptyText() const { return _emptyText; }
    QString emptyIcon() const { return _emptyIcon; }
    bool guilds() const { return _index == 0; }
    bool loaded() const { return _rows.has_value(); }
    bool loading() const { return _loading; }
    bool showEmpty() const { return _rows && _rows->isEmpty(); }
    QVariantList rows() const { return _rows.value_or(QVariantList()); }

    // Pull-to-refresh and F5 on this tab.
    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    friend class RankingScreen;

    RankingScreen *_screen;
    int _index;
    QString _label;
    QString _emptyText;
    QString _emptyIcon;
    bool _loading = false;
    std::optional<QVariantList> _rows;
};

// The four leaderboards as tabs: guilds by score, players by points, by text chat and by voice
// chat. A tab loads when it is first shown and keeps its list; pulling it down (or F5) loads
// that tab again. The user's own game accounts are highlighted in the player lists.
class RankingScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RankingScreenController)
    Q_PROPERTY(QStringList tabLabels READ tabLabels CONSTANT)
    Q_PROPERTY(int currentTab READ currentTab WRITE selectTab NOTIFY changed)
    Q_PROPERTY(RankingTab *guildTab READ guildTab CONSTANT)
    Q_PROPERTY(RankingTab *pointTab READ pointTab CONSTANT)
    Q_PROPERTY(RankingTab *textChatTab READ textChatTab CONSTANT)
    Q_PROPERTY(RankingTab *voiceChatTab READ voiceChatTab CONSTANT)

public:
    enum Tab { Guild, Point, TextChat, VoiceChat };
    static constexpr int tabCount = 4;

    // The shell's authentication state decides which rows are the user's own.
    explicit RankingScreen(QObject *parent = nullptr);
    explicit RankingScreen(AuthProvider *auth, QObject *parent = nullptr);

    QStringList tabLabels() const;
    int currentTab() const { return _currentTab; }
    RankingTab *tab(int index) const { return _tabs.at(std::size_t(index)); }
    RankingTab *guildTab() const { return tab(Guild); }
    RankingTab *pointTab() const { return tab(Point); }
    RankingTab *textChatTab() const { return tab(TextChat); }
    RankingTab *voiceChatTab() const { return tab(VoiceChat); }

    const std::optional<QList<GuildRankingEntry>> &guilds() const { return _guilds; }
    const std::optional<QList<PointRankingEntry>> &points() const { return _points; }
    const std::optional<QList<ActivityRankingEntry>> &textChat() const { return _textChat; }
    const std::optional<QList<ActivityRankingEntry>> &voiceChat() const { return _voiceChat; }

    // Shows tab `index`; its list loads the first time it is shown. Out of range: nothing.
    void selectTab(int index);
    // Ctrl+Tab and Ctrl+Shift+Tab: the next or the previous tab, round from the last to the first.
    Q_INVOKABLE void nextTab();
    Q_INVOKABLE void previousTab();
    // The first load of the tab on view, once the screen is drawn.
    Q_INVOKABLE void start();
    // Loads tab `index` again; a load of that tab under way takes no second one.
    Q_INVOKABLE void refresh(int index);
    Q_INVOKABLE void openGuild(double id);
    Q_INVOKABLE void openPlayer(const QString &mcName);

    QCoro::Task<> load(int index);

    // What a row shows: the points followed by " pt", the activity score as a plain number.
    static QString pointsText(qint64 points);
    static QString scoreText(qint64 score);
    static QVariantMap guildRow(const GuildRankingEntry &entry);
    // `ownNames`: the user's main and sub game names; a row with one of them (exactly) is
    // highlighted. Empty names match nothing.
    static QVariantMap playerRow(qint64 rank, const QString &mcName, const QString &mcUuid,
                                 const QString &valueText, const QStringList &ownNames);

signals:
    void changed();

private:
    AuthProvider *auth() const;
    QStringList ownNames() const;
    void onAuthChanged();
    // Puts the stored list of tab `index` into its tab; false when it has none.
    bool fillRows(int index);

    QPointer<AuthProvider> _auth;
    std::array<RankingTab *, tabCount> _tabs{};
    int _currentTab = Guild;
    bool _started = false;
    QStringList _ownNames;
    std::optional<QList<GuildRankingEntry>> _guilds;
    std::optional<QList<PointRankingEntry>> _points;
    std::optional<QList<ActivityRankingEntry>> _textChat;
    std::optional<QList<ActivityRankingEntry>> _voiceChat;
};
