#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class PurchasesProvider;

// One fixed donation amount offered on the donation screen (one coin per yen).
struct DonationTier
{
    QString identifier;
    qint64 yen = 0;

    // "¥1,000"
    QString yenLabel() const;
    // "1,000コイン"
    QString coinLabel() const;
    // The card's line under the amount: "1,000コインを付与".
    QString coinLine() const;
};

// The donation page: the coin balance, why donations are asked for, the five amounts (each
// opens the same web billing page in the browser) and the legal pages.
class DonationScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DonationScreenController)
    // The banner: the balance label and " コイン".
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(bool storeAvailable READ storeAvailable CONSTANT)
    Q_PROPERTY(QString explanation READ explanation CONSTANT)
    Q_PROPERTY(QString notes READ notes CONSTANT)
    // [{identifier, yenLabel, coinLine}] in display order
    Q_PROPERTY(QVariantList tiers READ tiersForQml CONSTANT)

public:
    // Tests may build the screen without the store (its button then shows disabled).
    static constexpr bool storeScreenExists = true;

    // The shell's coin notifier.
    explicit DonationScreen(QObject *parent = nullptr);
    DonationScreen(PurchasesProvider *purchases, bool storeAvailable, QObject *parent = nullptr);

    QString balanceText() const;
    bool refreshing() const { return _refreshing; }
    bool storeAvailable() const { return _storeAvailable; }
    static QString explanation();
    static QString notes();

    static QList<DonationTier> tiers();
    // Decimal digits with "," between groups of three from the right.
    static QString _groupedYen(qint64 yen);
    // The publisher's privacy policy and the community's donation terms.
    static QUrl privacyPolicyUrl();
    static QUrl donationTermsUrl();

    // When the page is shown: the balance is asked for again.
    Q_INVOKABLE void open();
    // Pull-to-refresh.
    Q_INVOKABLE void refresh();
    // Any tier card or its button: the web billing page, the same for every amount.
    Q_INVOKABLE void openBilling();
    // "特典ストアを開く": the balance is asked for again once the user comes back.
    Q_INVOKABLE void openStore();
    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void openDonationTerms();

signals:
    void changed();

private:
    PurchasesProvider *purchases() const;
    static QVariantList tiersForQml();
    QCoro::Task<> runRefresh(bool pulled);
    QCoro::Task<> runStore();

    QPointer<PurchasesProvider> _purchases;
    bool _storeAvailable = storeScreenExists;
    bool _refreshing = false;
};
