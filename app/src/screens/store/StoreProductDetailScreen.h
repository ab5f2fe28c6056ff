#pragma once

#include "models/Account.h"
#include "models/Store.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

class AuthProvider;
class PurchasesProvider;
class SubscriptionProvider;

// One product of the perk store: what it is, what it costs and how to get it. A one-off perk
// or a membership is redeemed with coins for the main or sub game account; a membership held
// now can have its renewal switched; a coin top-up opens the web billing page.
class StoreProductDetailScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(StoreProductDetailScreenController)
    Q_PROPERTY(double productId READ productIdForQml WRITE setProductId NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY changed)
    Q_PROPERTY(QStringList chips READ chips NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString priceText READ priceText NOTIFY changed)
    Q_PROPERTY(QString markdown READ markdown NOTIFY changed)
    Q_PROPERTY(bool redeemable READ redeemable NOTIFY changed)
    Q_PROPERTY(bool isMembership READ isMembership NOTIFY changed)
    // "held", "open" or "other" for a redeemable product.
    Q_PROPERTY(QString redeemCase READ redeemCaseName NOTIFY changed)
    // The membership held now: its heading, end, game account and renewal line.
    Q_PROPERTY(QString heldHeading READ heldHeading NOTIFY changed)
    Q_PROPERTY(QString heldExpires READ heldExpires NOTIFY changed)
    Q_PROPERTY(QString heldTarget READ heldTarget NOTIFY changed)
    Q_PROPERTY(QString heldNote READ heldNote NOTIFY changed)
    Q_PROPERTY(bool heldAutoRenew READ heldAutoRenew NOTIFY changed)
    Q_PROPERTY(int targetIndex READ targetIndex NOTIFY changed)
    Q_PROPERTY(QString redeemText READ redeemText NOTIFY changed)
    Q_PROPERTY(QString renewRedeemText READ renewRedeemText NOTIFY changed)
    Q_PROPERTY(QString renewNote READ renewNote NOTIFY changed)
    Q_PROPERTY(QString otherTitle READ otherTitle NOTIFY changed)
    Q_PROPERTY(QString otherSubtitle READ otherSubtitle NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    enum class RedeemCase { Held, Open, Other };

    explicit StoreProductDetailScreen(QObject *parent = nullptr);
    StoreProductDetailScreen(AuthProvider *auth, PurchasesProvider *purchases,
                             SubscriptionProvider *subscription, QObject *parent = nullptr);

    qint64 productId() const { return _productId; }
    void setProductId(double id);
    const std::optional<StoreProduct> &product() const { return _product; }
    bool loaded() const { return _product.has_value(); }
    QString title() const;
    QString imageUrl() const;
    QStringList chips() const;
    QString name() const;
    QString priceText() const;
    QString markdown() const;
    bool redeemable() const { return _product && _product->isRedeemable(); }
    bool isMembership() const { return _product && _product->isSubscription; }
    QString redeemCaseName() const;
    // {heading, expires, target, note, autoRenew}
    QVariantMap held() const;
    QString heldHeading() const { return held().value(QStringLiteral("heading")).toString(); }
    QString heldExpires() const { return held().value(QStringLiteral("expires")).toString(); }
    QString heldTarget() const { return held().value(QStringLiteral("target")).toString(); }
    QString heldNote() const { return held().value(QStringLiteral("note")).toString(); }
    bool heldAutoRenew() const { return held().value(QStringLiteral("autoRenew")).toBool(); }
    int targetIndex() const { return _target == QLatin1String("sub") ? 1 : 0; }
    QString target() const { return _target; }
    QString redeemText() const;
    QString renewRedeemText() const;
    QString renewNote() const;
    QString otherTitle() const;
    QString otherSubtitle() const;
    bool busy() const { return _busy; }

    static RedeemCase redeemCase(const StoreProduct &product, const SubscriptionStatus &status);
    // The perks every supporter gets, in Markdown, with the given chat channel address.
    static QString perksMarkdown(const QString &chatChannelUrl);
    // The description followed by the perks, or the perks alone.
    static QString descriptionMarkdown(const StoreProduct &product, const QString &chatChannelUrl);
    static QString confirmationTitle(bool renew);
    static QString confirmationText(const StoreProduct &product, const QString &mcName, const QString &target,
                                    bool renew);
    // What the redemption reply says was done.
    static QString successText(const QJsonObject &reply);

    Q_INVOKABLE void start();
    // The "メイン" / "サブ" selector: 0 or 1.
    Q_INVOKABLE void selectTarget(int index);
    Q_INVOKABLE void redeem(bool renew);
    Q_INVOKABLE void startAutoRenew();
    Q_INVOKABLE void stopAutoRenew();
    Q_INVOKABLE void purchaseTopup();

    QCoro::Task<> _load();
    QCoro::Task<> _redeem(bool renew);
    QCoro::Task<> _startAutoRenew();
    QCoro::Task<> _stopAutoRenew();

signals:
    void changed();

private:
    AuthProvider *auth() const;
    PurchasesProvider *purchases() const;
    SubscriptionProvider *subscription() const;
    SubscriptionStatus status() const;
    double productIdForQml() const { return static_cast<double>(_productId); }
    void setBusy(bool busy);

    QPointer<AuthProvider> _auth;
    QPointer<PurchasesProvider> _purchases;
    QPointer<SubscriptionProvider> _subscription;
    qint64 _productId = 0;
    std::optional<StoreProduct> _product;
    QString _target = QStringLiteral("main");
    bool _busy = false;
    bool _started = false;
};
