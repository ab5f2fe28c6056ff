#pragma once

#include "models/GiftCode.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Redeeming gift codes, with the redemption history of the account.
class GiftCodeScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(GiftCodeScreenController)
    // The field's text: blanks never stay in it, and it holds at most 64 characters.
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(int codeLimit READ codeLimit CONSTANT)
    // True until the first history request has ended, whether or not it worked.
    Q_PROPERTY(bool firstLoad READ firstLoad NOTIFY changed)
    Q_PROPERTY(bool redeeming READ redeeming NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    // [{itemLabel, detailLabel, granted}] in the order received.
    Q_PROPERTY(QVariantList history READ history NOTIFY changed)

public:
    static constexpr int maxCodeLength = 64;

    explicit GiftCodeScreen(QObject *parent = nullptr);

    QString code() const { return _code; }
    void setCode(const QString &code);
    static int codeLimit() { return maxCodeLength; }
    bool firstLoad() const { return _firstLoad; }
    bool redeeming() const { return _redeeming; }
    bool refreshing() const { return _refreshing; }
    QVariantList history() const;
    const QList<GiftCodeHistoryEntry> &entries() const { return _history; }

    // Every white-space character dropped, then cut to 64 characters.
    static QString cleanCode(const QString &text);

    // The first history load, once the screen is on view.
    Q_INVOKABLE void start();
    // Pull-to-refresh and F5.
    Q_INVOKABLE void refresh();
    // "引き換える" and Enter in the field; nothing while a redemption runs.
    Q_INVOKABLE void redeem();

    QCoro::Task<> loadHistory();
    QCoro::Task<> runRedeem();

signals:
    void changed();

private:
    QString _code;
    QList<GiftCodeHistoryEntry> _history;
    bool _firstLoad = true;
    bool _redeeming = false;
    bool _refreshing = false;
    bool _started = false;
};
