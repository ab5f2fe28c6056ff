#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The form of a new trade request (TradeComposer.qml, shown through Dialogs::show). The
// "欲しいもの（支払い）" fields are the offer side, the "売りたいもの" fields the want side. A
// successful post closes it with the answer true.
class TradeComposer : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(TradeComposerController)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)

public:
    using QObject::QObject;

    bool sending() const { return _sending; }

    // A quantity field's number; text that is not a whole number counts as 0.
    static qint64 parseQuantity(const QString &text);

    // "投稿する": both names (trimmed) and both quantities (above 0) are needed.
    Q_INVOKABLE void submit(const QString &paymentItem, const QString &paymentQty, const QString &goodsItem,
                            const QString &goodsQty, const QString &note);

    QCoro::Task<> _submit(QString paymentItem, QString paymentQty, QString goodsItem, QString goodsQty,
                          QString note);

signals:
    void changed();

private:
    bool _sending = false;
};
