/*
 * Sends the typed code to ApiService and lists earlier redemptions. redeem() and refresh() only
 * check their flags, then start coroutines that store the results in members and emit the single
 * changed() signal. A successful redemption empties the field, reloads the history and then awaits
 * the result dialog. Both coroutines can outlive the screen, so after an await they check a
 * QPointer before they touch members.
 */
#include "screens/GiftCodeScreen.h"

#include "services/ApiService.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"

#include <QPointer>
#include <QVariantMap>

GiftCodeScreen::GiftCodeScreen(QObject *parent)
    : QObject(parent)
{}

// "AB 12" becomes "AB12". If 70 characters remain and the 64th is a high surrogate, the cut keeps
// 63, otherwise 64.
QString GiftCodeScreen::cleanCode(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            out += c;
    }
    // Never half of a surrogate pair at the cut.
    if (out.size() > maxCodeLength)
        out.truncate(out.at(maxCodeLength - 1).isHighSurrogate() ? maxCodeLength - 1 : maxCodeLength);
    return out;
}

void GiftCodeScreen::setCode(const QString &code)
{
    const QString cleaned = cleanCode(code);
    // Told also when the cleaned text equals the stored one, so the field drops what it showed.
    _code = cleaned;
    emit changed();
}

QVariantList GiftCodeScreen::history() const
{
    QVariantList out;
    for (const GiftCodeHistoryEntry &e : _history) {
        out << QVariantMap{{QStringLiteral("itemLabel"), e.itemLabel()},
                           {QStringLiteral("detailLabel"), e.detailLabel()},
                           {QStringLiteral("granted"), e.mcGranted}};
    }
    return out;
}

void GiftCodeScreen::start()
{
    // Later calls do nothing, even when the first load failed; refresh() is the way to try again.
    if (_started)
        return;
    _started = true;
    loadHistory();
}

void GiftCodeScreen::refresh()
{
    if (!_refreshing)
        loadHistory();
}

QCoro::Task<> GiftCodeScreen::loadHistory()
{
    QPointer<GiftCodeScreen> self(this);
    _refreshing = true;
    emit changed();
    try {
        GiftCodeHistory history = co_await ApiService::instance().getGiftCodeHistory();
        if (!self)
            co_return;
        // Skipped when the request throws, so the list received before stays on view.
        _history = std::move(history.history);
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
    }
    _firstLoad = false;
    _refreshing = false;
    emit changed();
}

void GiftCodeScreen::redeem()
{
    if (!_redeeming)
        runRedeem();
}

QCoro::Task<> GiftCodeScreen::runRedeem()
{
    QPointer<GiftCodeScreen> self(this);
    // A copy taken before the request, so typing in the meantime does not alter what is sent.
    const QString code = _code.trimmed();
    if (code.isEmpty()) {
        showInfoSnackBar(this, QStringLiteral("ギフトコードを入力してください"));
        co_return;
    }
    _redeeming = true;
    emit changed();
    try {
        const GiftCodeResult result = co_await ApiService::instance().redeemGiftCode(code);
        if (!self)
            co_return;
        _code.clear();
        emit changed();
        // loadHistory() reports a failed request itself, so the result dialog still follows when
        // only the reload fails.
        co_await loadHistory();
        if (!self)
            co_return;
        QVariantMap args;
        args.insert(QStringLiteral("itemLabel"), result.itemLabel());
        args.insert(QStringLiteral("description"), result.description.value_or(QString()));
        args.insert(QStringLiteral("granted"), result.granted);
        co_await Dialogs::instance()->show(QStringLiteral("GiftCodeResultDialog"), args);
    } catch (...) {
        if (!self)
            co_return;
        // The field keeps the code, to be corrected or sent again.
        showErrorSnackBar(this, std::current_exception());
    }
    if (!self)
        co_return;
    _redeeming = false;
    emit changed();
}
