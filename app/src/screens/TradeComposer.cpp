/*
 * Turns the form's typed texts into one trade request and posts it. Submitting parses both
 * quantities and trims both names, stops with a notice if one of them is unusable, and otherwise
 * marks the form as sending while the request runs. Success answers the open dialog with true;
 * failure shows the error and lifts the mark so that the user can try again.
 */
#include "screens/TradeComposer.h"

#include "services/ApiService.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"
#include "utils/Detached.h"

#include <QPointer>

qint64 TradeComposer::parseQuantity(const QString &text)
{
    // toLongLong also reports failure on overflow. " 12 " gives 12, while "1.5" and an empty text
    // give 0, which _submit then refuses.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}

void TradeComposer::submit(const QString &paymentItem, const QString &paymentQty, const QString &goodsItem,
                           const QString &goodsQty, const QString &note)
{
    startDetached(_submit(paymentItem, paymentQty, goodsItem, goodsQty, note), "TradeComposer");
}

QCoro::Task<> TradeComposer::_submit(QString paymentItem, QString paymentQty, QString goodsItem,
                                     QString goodsQty, QString note)
{
    if (_sending)
        co_return;
    const qint64 offerQty = parseQuantity(paymentQty);
    const qint64 wantQty = parseQuantity(goodsQty);
    const QString offerItem = paymentItem.trimmed();
    const QString wantItem = goodsItem.trimmed();
    if (offerItem.isEmpty() || wantItem.isEmpty() || offerQty <= 0 || wantQty <= 0) {
        showInfoSnackBar(this, QStringLiteral("アイテム名と数量を入力してください"));
        co_return;
    }
    // The form can be destroyed during the request; this pointer then turns null and is checked
    // before members are touched.
    QPointer<TradeComposer> self(this);
    _sending = true;
    emit changed();
    try {
        co_await ApiService::instance().createTrade(offerItem, offerQty, wantItem, wantQty, note.trimmed());
        if (!self)
            co_return;
        // Stays marked as sending: the form is closing.
        Dialogs::instance()->answerCurrent(true);
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
        _sending = false;
        emit changed();
    }
}
