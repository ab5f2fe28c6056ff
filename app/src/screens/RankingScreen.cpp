/*
 * Loads four rankings from ApiService and turns them into rows for QML. load() stores the typed
 * list of one tab, fillRows() converts it into that tab's rows, and the tab's own `changed` tells
 * the view. Keeping the typed lists lets a change of the user's game names rebuild the rows,
 * highlights included, without a new request. An unset list means that none has arrived yet; an
 * empty one is a real answer.
 */
#include "screens/RankingScreen.h"

#include "providers/AuthProvider.h"
#include "services/ApiService.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"
#include "widgets/GuildViews.h"
#include "widgets/PlayerPopup.h"

#include <QVariantMap>
#include <exception>

// The screen is the QObject parent and deletes the tab with itself, which is why the raw `_screen`
// pointer is used without a check.
RankingTab::RankingTab(RankingScreen *screen, int index, QString label, QString emptyText, QString emptyIcon)
    : QObject(screen)
    , _screen(screen)
    , _index(index)
    , _label(std::move(label))
    , _emptyText(std::move(emptyText))
    , _emptyIcon(std::move(emptyIcon))
{}

void RankingTab::refresh()
{
    _screen->refresh(_index);
}

RankingScreen::RankingScreen(QObject *parent)
    : RankingScreen(nullptr, parent)
{}

RankingScreen::RankingScreen(AuthProvider *auth, QObject *parent)
    : QObject(parent)
    , _auth(auth)
{
    const QString noData = QStringLiteral("ランキングデータがありません");
    // tab() and tabLabels() go by position, so the order must follow the `Tab` enum.
    _tabs = {
        new RankingTab(this, Guild, QStringLiteral("ギルド"), QStringLiteral("公開ギルドがまだありません"),
                       QStringLiteral("emoji_events")),
        new RankingTab(this, Point, QStringLiteral("富豪"), noData, QStringLiteral("savings")),
        new RankingTab(this, TextChat, QStringLiteral("チャット"), noData, QStringLiteral("chat")),
        new RankingTab(this, VoiceChat, QStringLiteral("通話"), noData, QStringLiteral("chat")),
    };
    // Taken before connecting, so that onAuthChanged() has names to compare with.
    _ownNames = ownNames();
    if (AuthProvider *a = this->auth())
        connect(a, &AuthProvider::changed, this, &RankingScreen::onAuthChanged);
}

AuthProvider *RankingScreen::auth() const
{
    return _auth ? _auth.data() : AuthProvider::instance();
}

QStringList RankingScreen::ownNames() const
{
    QStringList names;
    const AuthProvider *a = auth();
    if (!a || !a->account())
        return names;
    // Main account first, then sub; one that is not linked or has no name is left out, so the list
    // holds zero to two names.
    for (const auto &link : {a->account()->minecraftMain, a->account()->minecraftSub})
        if (link && !link->mcName.isEmpty())
            names << link->mcName;
    return names;
}

void RankingScreen::onAuthChanged()
{
    // The provider also tells of busy states; the lists are drawn again only when the names
    // change.
    const QStringList names = ownNames();
    if (names == _ownNames)
        return;
    _ownNames = names;
    // Starts at Point because guild rows carry no highlight. A tab whose list has not arrived is
    // left alone and gets no signal.
    for (int i = Point; i < tabCount; ++i) {
        if (fillRows(i))
            emit tab(i)->changed();
    }
}

QStringList RankingScreen::tabLabels() const
{
    QStringList out;
    for (const RankingTab *t : _tabs)
        out << t->label();
    return out;
}

// A tab whose first load failed counts as loaded, so coming back to it does not ask again;
// refresh() does.
void RankingScreen::selectTab(int index)
{
    if (index < 0 || index >= tabCount)
        return;
    if (index != _currentTab) {
        _currentTab = index;
        emit changed();
    }
    // Before start() the tab is only remembered; start() loads the one then on view.
    if (_started && !tab(index)->loaded())
        load(index);
}

void RankingScreen::nextTab()
{
    // From the last tab, (3 + 1) % 4 gives 0.
    selectTab((_currentTab + 1) % tabCount);
}

void RankingScreen::previousTab()
{
    // Adding tabCount keeps the left side from going negative, since % would then give a negative
    // result: from tab 0, (0 + 4 - 1) % 4 gives 3.
    selectTab((_currentTab + tabCount - 1) % tabCount);
}

void RankingScreen::start()
{
    if (_started)
        return;
    _started = true;
    load(_currentTab);
}

void RankingScreen::refresh(int index)
{
    if (index >= 0 && index < tabCount)
        load(index);
}

QCoro::Task<> RankingScreen::load(int index)
{
    // The array access in tab() throws on a bad index, so callers check the range first.
    RankingTab *t = tab(index);
    if (t->_loading)
        co_return;
    QPointer<RankingScreen> self(this);
    t->_loading = true;
    emit t->changed();
    try {
        ApiService &api = ApiService::instance();
        switch (index) {
        case Guild: {
            QList<GuildRankingEntry> list = co_await api.getGuildRanking();
            // With the screen gone, its child `t` is gone as well, so neither may be touched after
            // this point.
            if (!self)
                co_return;
            _guilds = std::move(list);
            break;
        }
        case Point: {
            QList<PointRankingEntry> list = co_await api.getPointRanking();
            if (!self)
                co_return;
            _points = std::move(list);
            break;
        }
        case TextChat: {
            QList<ActivityRankingEntry> list = co_await api.getTcRanking();
            if (!self)
                co_return;
            _textChat = std::move(list);
            break;
        }
        default: {
            QList<ActivityRankingEntry> list = co_await api.getVcRanking();
            if (!self)
                co_return;
            _voiceChat = std::move(list);
            break;
        }
        }
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
        // A list never loaded shows its empty text instead of spinning on; one loaded before
        // stays as it was.
        if (!t->_rows)
            t->_rows = QVariantList();
    }
    t->_loading = false;
    // After a failure this rebuilds the rows from the earlier list or, with no list stored,
    // returns false and leaves the empty rows set above.
    fillRows(index);
    emit t->changed();
}

bool RankingScreen::fillRows(int index)
{
    RankingTab *t = tab(index);
    QVariantList rows;
    switch (index) {
    case Guild:
        if (!_guilds)
            return false;
        for (const GuildRankingEntry &e : *_guilds)
            rows << guildRow(e);
        break;
    case Point:
        if (!_points)
            return false;
        for (const PointRankingEntry &e : *_points)
            rows << playerRow(e.rank, e.mcName, e.mcUuid, pointsText(e.points), _ownNames);
        break;
    default: {
        // The default branch serves both chat tabs, whose entries have the same type.
        const auto &list = index == TextChat ? _textChat : _voiceChat;
        if (!list)
            return false;
        for (const ActivityRankingEntry &e : *list)
            rows << playerRow(e.rank, e.mcName, e.mcUuid, scoreText(e.score), _ownNames);
        break;
    }
    }
    t->_rows = std::move(rows);
    return true;
}

void RankingScreen::openGuild(double id)
{
    // The id comes from QML as a double and is passed on as a whole number.
    Navigator::instance()->open(QStringLiteral("GuildDetailScreen"),
                                {{QStringLiteral("guildId"), qint64(id)}});
}

void RankingScreen::openPlayer(const QString &mcName)
{
    if (!mcName.isEmpty())
        PlayerPopup::show(this, mcName);
}

QString RankingScreen::pointsText(qint64 points)
{
    return QString::number(points) + QStringLiteral(" pt");
}

QString RankingScreen::scoreText(qint64 score)
{
    return QString::number(score);
}

QVariantMap RankingScreen::guildRow(const GuildRankingEntry &e)
{
    QVariantMap row{
        {QStringLiteral("id"), e.guildId},
        {QStringLiteral("name"), e.name},
        {QStringLiteral("iconUrl"), e.iconUrl.value_or(QString())},
        {QStringLiteral("scoreText"), GuildLabels::total(e.score)},
        {QStringLiteral("rank"), e.rank},
        {QStringLiteral("hasRank"), true},
    };
    // Without `scores` the key is absent rather than empty.
    if (e.scores)
        row.insert(QStringLiteral("scoreRows"), GuildViews::scoreRows(*e.scores));
    return row;
}

QVariantMap RankingScreen::playerRow(qint64 rank, const QString &mcName, const QString &mcUuid,
                                     const QString &valueText, const QStringList &ownNames)
{
    // The name match is case-sensitive: with "Abc" among the own names, a row for "abc" stays
    // plain.
    return {
        {QStringLiteral("rank"), rank},
        {QStringLiteral("mcName"), mcName},
        {QStringLiteral("mcUuid"), mcUuid},
        {QStringLiteral("valueText"), valueText},
        {QStringLiteral("highlighted"), !mcName.isEmpty() && ownNames.contains(mcName)},
    };
}
