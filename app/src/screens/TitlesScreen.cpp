/*
 * Loads the player's titles together with those equipped on the profile card, lets taps change the
 * choice locally and sends it on save. load fills _titles and _chosen, and the rows, chips and
 * heading are built from these on each read. The end of a load emits rowsChanged as well as
 * changed, while toggles and saves emit changed alone. _loading and _saving keep the two requests
 * apart: refresh does nothing during a save, and canSave is false during a load.
 */
#include "screens/TitlesScreen.h"

#include "providers/AppDataProvider.h"
#include "services/ApiService.h"
#include "services/MessageBars.h"
#include "utils/DebugLog.h"
#include "utils/ErrorText.h"

#include <QVariantMap>
#include <algorithm>
#include <exception>

TitlesScreen::TitlesScreen(QObject *parent)
    : TitlesScreen(nullptr, parent)
{}

TitlesScreen::TitlesScreen(AppDataProvider *appData, QObject *parent)
    : QObject(parent)
    , _appData(appData)
{}

// Falls back to the shared instance when no provider was passed, or when the passed one has been
// destroyed and the QPointer has become null.
AppDataProvider *TitlesScreen::appData() const
{
    return _appData ? _appData.data() : AppDataProvider::instance();
}

QString TitlesScreen::chosenHeading() const
{
    return QStringLiteral("カードに設定中（%1/%2・タップ順がスロット順）").arg(_chosen.size()).arg(maxChosen);
}

QVariantList TitlesScreen::chips() const
{
    QVariantList out;
    for (qint64 id : _chosen) {
        QString label = QStringLiteral("#") + QString::number(id);
        if (_titles) {
            for (const PlayerTitle &t : *_titles) {
                if (t.id == id) {
                    label = t.name;
                    break;
                }
            }
        }
        out << QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("label"), label}};
    }
    return out;
}

// The ids go out as double, the same type as the ids in rows, so the view can compare the two
// directly.
QVariantList TitlesScreen::chosenIdsForQml() const
{
    QVariantList out;
    for (qint64 id : _chosen)
        out << double(id);
    return out;
}

QList<std::pair<QString, QList<PlayerTitle>>> TitlesScreen::sections(const QList<PlayerTitle> &titles)
{
    // By heading, not by key: every category the app does not know goes under one "その他".
    QList<std::pair<QString, QList<PlayerTitle>>> out;
    for (const PlayerTitle &t : titles) {
        const QString heading = t.categoryHeading();
        // The search through the headings found so far keeps them in first-seen order: titles
        // under A, B, A give A with two titles, then B with one.
        auto it = std::find_if(out.begin(), out.end(), [&](const auto &s) { return s.first == heading; });
        if (it == out.end())
            out.append({heading, {t}});
        else
            it->second.append(t);
    }
    return out;
}

// Flattens the sections into one list. A with two titles and B with one give five rows: heading A,
// its two titles, heading B, its title.
QVariantList TitlesScreen::rows() const
{
    QVariantList out;
    if (!_titles)
        return out;
    for (const auto &[heading, titles] : sections(*_titles)) {
        out << QVariantMap{{QStringLiteral("heading"), heading}};
        for (const PlayerTitle &t : titles) {
            out << QVariantMap{{QStringLiteral("id"), double(t.id)},
                               {QStringLiteral("name"), t.name},
                               {QStringLiteral("dateText"), t.acquiredLabel()}};
        }
    }
    return out;
}

void TitlesScreen::start()
{
    if (_started)
        return;
    _started = true;
    load();
}

void TitlesScreen::refresh()
{
    // A reload while saving would put the card's old choice back under the one being sent.
    if (!_saving)
        load();
}

void TitlesScreen::toggle(double value)
{
    // The id comes back from QML as a double; whole numbers up to 2^53 survive this exactly.
    const qint64 id = qint64(value);
    // Removal comes before the limit check, so a full choice can still be reduced. With 5 and 9
    // chosen, tapping 5 leaves 9 in the first slot, and tapping 7 then gives 9, 7.
    if (_chosen.removeOne(id)) {
        emit changed();
        return;
    }
    if (_chosen.size() >= maxChosen) {
        showInfoSnackBar(this, QStringLiteral("称号は最大2つまで設定できます"));
        return;
    }
    _chosen.append(id);
    emit changed();
}

void TitlesScreen::save()
{
    if (canSave())
        runSave();
}

QCoro::Task<> TitlesScreen::load()
{
    if (_loading)
        co_return;
    QPointer<TitlesScreen> self(this);
    QPointer<AppDataProvider> data(appData());
    _loading = true;
    emit changed();
    try {
        QList<PlayerTitle> titles = co_await ApiService::instance().getMyTitles();
        if (!self)
            co_return;
        QList<EquippedTitle> equipped;
        if (data) {
            co_await data->fetchProfileCard();
            if (!self)
                co_return;
            // The provider may have been destroyed during the await, so data is tested again.
            if (data && data->profileCard())
                equipped = data->profileCard()->equippedTitles;
        } else {
            const ProfileCard card = co_await ApiService::instance().getProfileCard();
            if (!self)
                co_return;
            equipped = card.equippedTitles;
        }
        // Assigned only after both requests, so an exception from either leaves titles and a
        // choice loaded earlier as they were.
        _titles = std::move(titles);
        _chosen.clear();
        // Repeated ids and those past the limit are dropped in order: 4, 4, 8, 15 becomes 4, 8.
        for (const EquippedTitle &e : equipped) {
            if (_chosen.size() < maxChosen && !_chosen.contains(e.titleId))
                _chosen << e.titleId;
        }
        // Set on success alone. After a failed first load the empty list counts as loaded, but
        // canSave stays false.
        _choiceKnown = true;
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
        // The empty state rather than a spinner; titles loaded before stay.
        if (!_titles)
            _titles = QList<PlayerTitle>();
    }
    _loading = false;
    emit rowsChanged();
    emit changed();
}

QCoro::Task<> TitlesScreen::runSave()
{
    QPointer<TitlesScreen> self(this);
    QPointer<AppDataProvider> data(appData());
    // A copy, so taps made while the request runs do not alter the ids being sent.
    const QList<qint64> ids = _chosen;
    _saving = true;
    emit changed();
    bool saved = false;
    try {
        co_await ApiService::instance().updateEquippedTitles(ids);
        if (!self)
            co_return;
        saved = true;
        showInfoSnackBar(this, QStringLiteral("カードに設定する称号を保存しました"));
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
    }
    // The stored profile card follows: the card screen and everything else that shows it then
    // carry the new titles.
    if (saved && data) {
        // This fetch has its own try because the save has already succeeded and been announced; a
        // failure here is only logged.
        try {
            co_await data->fetchProfileCard();
        } catch (...) {
            debugLog(QStringLiteral("[TitlesScreen] profile card not refreshed: ")
                     + errorText(std::current_exception()));
        }
        if (!self)
            co_return;
    }
    // Cleared after the card fetch, not before it, so a refresh in between cannot start a load
    // from the old card.
    _saving = false;
    emit changed();
}
