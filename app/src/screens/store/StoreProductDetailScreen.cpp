/*
 * Shows one store product and carries out its redemption and the auto-renewal switch. start()
 * loads the product, after which the text getters build their strings from it and from the
 * purchase and subscription providers. Redeeming and switching renewal share the _busy flag, which
 * blocks new actions while a request runs. The coroutines check a QPointer to the screen after
 * their awaits, because it can be destroyed meanwhile. The product id has to be set before
 * start(), since setting it later does not load again.
 */
#include "screens/store/StoreProductDetailScreen.h"

#include "constants.h"
#include "providers/AuthProvider.h"
#include "providers/PurchasesProvider.h"
#include "providers/SubscriptionProvider.h"
#include "services/ApiService.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"

#include <cmath>

namespace {

// Any value but "sub" counts as the main account, an empty string included.
QString accountLabel(const QString &target)
{
    return target == QLatin1String("sub") ? QStringLiteral("サブ") : QStringLiteral("メイン");
}

} // namespace

StoreProductDetailScreen::StoreProductDetailScreen(QObject *parent)
    : StoreProductDetailScreen(nullptr, nullptr, nullptr, parent)
{}

StoreProductDetailScreen::StoreProductDetailScreen(AuthProvider *auth, PurchasesProvider *purchases,
                                                   SubscriptionProvider *subscription, QObject *parent)
    : QObject(parent)
    , _auth(auth)
    , _purchases(purchases)
    , _subscription(subscription)
{
    // Balance and plan live in the providers, so their changes are passed on as changed() to make
    // QML read the dependent texts again.
    if (PurchasesProvider *p = this->purchases())
        connect(p, &PurchasesProvider::changed, this, &StoreProductDetailScreen::changed);
    if (SubscriptionProvider *s = this->subscription())
        connect(s, &SubscriptionProvider::changed, this, &StoreProductDetailScreen::changed);
}

AuthProvider *StoreProductDetailScreen::auth() const
{
    // An injected provider that is absent or already destroyed is replaced by the shared instance.
    return _auth ? _auth.data() : AuthProvider::instance();
}

PurchasesProvider *StoreProductDetailScreen::purchases() const
{
    return _purchases ? _purchases.data() : PurchasesProvider::instance();
}

SubscriptionProvider *StoreProductDetailScreen::subscription() const
{
    return _subscription ? _subscription.data() : SubscriptionProvider::instance();
}

SubscriptionStatus StoreProductDetailScreen::status() const
{
    const SubscriptionProvider *s = subscription();
    return s ? s->subscription() : SubscriptionStatus();
}

void StoreProductDetailScreen::setProductId(double id)
{
    // QML hands ids over as doubles. NaN and infinity become 0, because converting them to an
    // integer is undefined in C++.
    const qint64 value = std::isfinite(id) ? static_cast<qint64>(id) : 0;
    if (value == _productId)
        return;
    _productId = value;
    emit changed();
}

QString StoreProductDetailScreen::title() const
{
    return _product ? _product->name : QStringLiteral("特典詳細");
}

QString StoreProductDetailScreen::imageUrl() const
{
    return _product ? _product->imageUrl.value_or(QString()) : QString();
}

QStringList StoreProductDetailScreen::chips() const
{
    if (!_product)
        return {};
    QStringList out{_product->categoryLabel()};
    if (_product->isSubscription)
        out << _product->period() + QStringLiteral("ごとの月額");
    return out;
}

QString StoreProductDetailScreen::name() const
{
    return _product ? _product->name : QString();
}

QString StoreProductDetailScreen::priceText() const
{
    return _product ? _product->detailPriceText() : QString();
}

QString StoreProductDetailScreen::markdown() const
{
    return _product ? descriptionMarkdown(*_product, QString::fromUtf8(constants::discordChatChannelUrl))
                    : QString();
}

// Sorts a product against the current plan. With plan 7 active, subscription 7 is Held,
// subscription 9 is Other, and a one-off product is Open; with no active plan a subscription is
// Open too.
StoreProductDetailScreen::RedeemCase StoreProductDetailScreen::redeemCase(const StoreProduct &product,
                                                                          const SubscriptionStatus &status)
{
    if (product.isSubscription && status.isSubscription && status.productId == product.id)
        return RedeemCase::Held;
    if (!product.isSubscription || !status.isSubscription)
        return RedeemCase::Open;
    return RedeemCase::Other;
}

QString StoreProductDetailScreen::redeemCaseName() const
{
    // An empty name means no redemption case applies; the check also has to come before _product
    // is dereferenced.
    if (!redeemable())
        return {};
    switch (redeemCase(*_product, status())) {
    case RedeemCase::Held:
        return QStringLiteral("held");
    case RedeemCase::Open:
        return QStringLiteral("open");
    case RedeemCase::Other:
        break;
    }
    return QStringLiteral("other");
}

QVariantMap StoreProductDetailScreen::held() const
{
    const SubscriptionStatus s = status();
    QString target;
    if (s.targetMcName)
        target = QStringLiteral("付与先: ") + *s.targetMcName + QStringLiteral("（")
                 + accountLabel(s.target.value_or(QString())) + QStringLiteral("）");
    // The price in the status takes precedence; the product's is the fallback, and 0 when neither
    // is known. If the status says 300 and the product 500, the note names 300.
    const qint64 price = s.priceCoins ? *s.priceCoins : (_product ? _product->price() : 0);
    const QString note = s.autoRenew
                             ? s.periodLabel + QStringLiteral("ごとに ") + QString::number(price)
                                   + QStringLiteral(" コインで自動更新されます。")
                             : QStringLiteral("期間終了までご利用いただけます。自動更新はONにできます。");
    return {
        {QStringLiteral("heading"),
         s.autoRenew ? QStringLiteral("加入中（自動更新あり）") : QStringLiteral("加入中（自動更新なし）")},
        {QStringLiteral("expires"),
         QStringLiteral("有効期限: ") + s.expiresAtLabel().value_or(QStringLiteral("-"))},
        {QStringLiteral("target"), target},
        {QStringLiteral("note"), note},
        {QStringLiteral("autoRenew"), s.autoRenew},
    };
}

QString StoreProductDetailScreen::redeemText() const
{
    if (!_product)
        return {};
    return QString::number(_product->price()) + QStringLiteral(" コインで交換（残高: ")
           + PurchasesProvider::coinBalanceLabelOf(purchases()) + QStringLiteral("）");
}

QString StoreProductDetailScreen::renewRedeemText() const
{
    return _product ? QString::number(_product->price()) + QStringLiteral(" コインで交換（自動更新）")
                    : QString();
}

QString StoreProductDetailScreen::renewNote() const
{
    if (!_product)
        return {};
    return QStringLiteral("自動更新にすると、") + _product->period() + QStringLiteral("ごとに ")
           + QString::number(_product->price())
           + QStringLiteral(" コインが自動で引き落とされます。いつでも「自動更新を停止」できます。");
}

QString StoreProductDetailScreen::otherTitle() const
{
    return QStringLiteral("現在「") + status().productName.value_or(QStringLiteral("別のプラン"))
           + QStringLiteral("」に加入中です");
}

QString StoreProductDetailScreen::otherSubtitle() const
{
    return QStringLiteral("有料プランは1つまでです。") + status().expiresAtLabel().value_or(QString())
           + QStringLiteral(" の期間終了後に交換できます。");
}

QString StoreProductDetailScreen::perksMarkdown(const QString &chatChannelUrl)
{
    // Each section is a title line followed by a block quote. The ">" on a line of its own inside
    // one section keeps two paragraphs within a single quote.
    const QStringList sections{
        QStringLiteral("✅Discord: 鯖内チャットへの書き込み権限【永久】\n\n> Discordの[〔📡〕鯖内チャット](")
            + chatChannelUrl + QStringLiteral(")に、メッセージを送信できるようになります。"),
        QStringLiteral("✅Discord: 支援者専用のサポートチャンネルを解放【永久】\n\n"
                       "> 支援者の方のみアクセスできるVIPチャンネルにアクセスできます。"),
        QStringLiteral("✅Discord: 外部サーバーの絵文字/スタンプを解放【永久】\n\n"
                       "> 当サーバー内での”外部の絵文字/スタンプの使用制限”が解除されます。"
                       "この特典は、Discord Nitroを所持していることが前提となります。"),
        QStringLiteral(
            "✅Discord: 招待リンクの投稿【永久】\n\n"
            "> ご自身のアイテム商店やギルドのDiscordサーバーの招待リンクを投稿できるようになります。\n"
            ">\n"
            "> ※本サーバーと関係のないDiscordサーバーの招待リンクは、この特典を取得していても投稿できません。"
            "また、本サーバーと関係しているDiscordサーバーであっても、招待リンクの連投など過度な宣伝はお控え"
            "ください。"),
        QStringLiteral("✅Discord: 支援者限定のロールを付与【永久】\n\n"
                       "> ロールの色はラズベリー色です。\n"
                       "> このロールを所持すると、いくつかの権限やチャンネルが利用可能になります。"),
        QStringLiteral(
            "✅Discord: オンラインの際に、他のユーザーとは別で表示【永久】\n\n"
            "> メンバーリストにて、5000人以上いらっしゃる鯖民さんとは別に、支援者メンバーさんを表示します。"),
    };
    // The blank lines around the rules matter: in Markdown, "---" right below a line of text would
    // turn that text into a heading.
    return QStringLiteral("---\n\n") + sections.join(QStringLiteral("\n\n---\n\n")) + QLatin1Char('\n');
}

QString StoreProductDetailScreen::descriptionMarkdown(const StoreProduct &product,
                                                      const QString &chatChannelUrl)
{
    const QString perks = perksMarkdown(chatChannelUrl);
    if (!product.description || product.description->isEmpty())
        return perks;
    return *product.description + QStringLiteral("\n\n") + perks;
}

QString StoreProductDetailScreen::confirmationTitle(bool renew)
{
    return renew ? QStringLiteral("自動更新つきで交換") : QStringLiteral("交換の確認");
}

QString StoreProductDetailScreen::confirmationText(const StoreProduct &product, const QString &mcName,
                                                   const QString &target, bool renew)
{
    const QString price = QString::number(product.price());
    QString text = QStringLiteral("「") + product.name + QStringLiteral("」を ") + price
                   + QStringLiteral(" コインで交換します。\n付与先: ") + mcName + QStringLiteral("（")
                   + accountLabel(target) + QStringLiteral("）\n");
    // The optional parts are independent: a one-off product without renewal gets only product,
    // price, recipient and the closing question, a subscription adds its period, and renew adds a
    // paragraph on the recurring charge.
    if (product.isSubscription)
        text += QStringLiteral("有効期間: ") + product.period() + QLatin1Char('\n');
    if (renew)
        text +=
            QLatin1Char('\n') + product.period() + QStringLiteral(" ごとに ") + price
            + QStringLiteral(
                " コインが自動で引き落とされ、プランが更新されます。\n自動更新はいつでも停止できます。\n");
    return text + QStringLiteral("\nよろしいですか？");
}

QString StoreProductDetailScreen::successText(const QJsonObject &reply)
{
    const QJsonValue granted = reply.value(QStringLiteral("granted"));
    // Only a JSON true counts as granted. A missing key, false, or a string such as "true" gives
    // the text that promises the perk later, so the user is not sent to look for it too soon.
    return granted.isBool() && granted.toBool()
               ? QStringLiteral("交換が完了しました！ゲーム内で特典を確認してください")
               : QStringLiteral("交換が完了しました。特典は後ほどゲーム内で付与されます");
}

void StoreProductDetailScreen::setBusy(bool busy)
{
    _busy = busy;
    emit changed();
}

void StoreProductDetailScreen::start()
{
    if (_started)
        return;
    _started = true;
    _load();
}

QCoro::Task<> StoreProductDetailScreen::_load()
{
    QPointer<StoreProductDetailScreen> self(this);
    try {
        StoreProduct product = co_await ApiService::instance().getStoreProduct(_productId);
        if (!self)
            co_return;
        _product = std::move(product);
        // Announced before the plan is refreshed, so the page can show the product while the
        // second request runs; a failure there leaves the product in place.
        emit changed();
        // The plan decides the redeem case only for subscriptions, so other products skip the
        // request.
        if (_product->isSubscription) {
            if (QPointer<SubscriptionProvider> s = subscription())
                co_await s->refresh();
        }
    } catch (...) {
        // The spinner stays: the user goes back.
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}

void StoreProductDetailScreen::selectTarget(int index)
{
    if (_busy)
        return;
    // Index 1 is the sub account; any other index falls back to main.
    _target = index == 1 ? QStringLiteral("sub") : QStringLiteral("main");
    emit changed();
}

void StoreProductDetailScreen::redeem(bool renew)
{
    // redeemable() must hold here, because _redeem() dereferences _product without a check of its
    // own.
    if (!_busy && redeemable())
        _redeem(renew);
}

QCoro::Task<> StoreProductDetailScreen::_redeem(bool renew)
{
    QPointer<StoreProductDetailScreen> self(this);
    // Product and target are copied so that the request matches what the dialog showed: if it
    // opens with "main" and the selection then changes to "sub", "main" is still redeemed.
    const StoreProduct product = *_product;
    const QString target = _target;
    const AuthProvider *a = auth();
    // A missing provider, account or link ends up as nullopt and stops before the dialog, whose
    // text needs the linked name.
    const std::optional<MinecraftLink> link = a && a->account() ? a->account()->linkOf(target) : std::nullopt;
    if (!link) {
        showInfoSnackBar(this, accountLabel(target) + QStringLiteral("アカウントが連携されていません"));
        co_return;
    }
    const bool confirmed = co_await Dialogs::instance()->confirm(
        confirmationTitle(renew), confirmationText(product, link->mcName, target, renew),
        QStringLiteral("交換する"), QStringLiteral("キャンセル"));
    // _busy is tested again because it is not set while the dialog is open, so another action may
    // have started in that time.
    if (!confirmed || !self || _busy)
        co_return;
    setBusy(true);
    try {
        const QJsonObject reply =
            co_await ApiService::instance().redeemStoreProduct(product.id, target, renew);
        if (self) {
            showInfoSnackBar(this, successText(reply));
            // The plan is updated from the reply itself, ahead of the balance request, so it does
            // not depend on that request succeeding.
            if (SubscriptionProvider *s = subscription())
                s->applyFromRedeemResult(reply);
            if (QPointer<PurchasesProvider> p = purchases())
                co_await p->refreshCoinBalance();
        }
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
    // Success and failure both arrive here. The flag has to be cleared on either path, or the
    // actions would stay blocked.
    if (self)
        setBusy(false);
}

void StoreProductDetailScreen::startAutoRenew()
{
    if (!_busy)
        _startAutoRenew();
}

QCoro::Task<> StoreProductDetailScreen::_startAutoRenew()
{
    QPointer<StoreProductDetailScreen> self(this);
    QPointer<SubscriptionProvider> s = subscription();
    // Leaving before setBusy(true) matters: an early return after it would keep the screen busy.
    if (!s)
        co_return;
    // Unlike stopping, starting asks for no confirmation here, so _busy can be set right away with
    // no second test.
    setBusy(true);
    try {
        co_await s->setAutoRenew(true);
        if (self)
            showInfoSnackBar(this, QStringLiteral("自動更新を開始しました"));
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
    if (self)
        setBusy(false);
}

void StoreProductDetailScreen::stopAutoRenew()
{
    if (!_busy)
        _stopAutoRenew();
}

QCoro::Task<> StoreProductDetailScreen::_stopAutoRenew()
{
    QPointer<StoreProductDetailScreen> self(this);
    const bool confirmed = co_await Dialogs::instance()->confirm(
        QStringLiteral("自動更新の停止"),
        QStringLiteral("自動更新を停止します。現在の期間が終わるまでは引き続きご利用いただけます。"),
        QStringLiteral("停止する"), QStringLiteral("やめる"));
    if (!confirmed || !self || _busy)
        co_return;
    // The provider is looked up only after the dialog, so one destroyed while it was open is not
    // used.
    QPointer<SubscriptionProvider> s = subscription();
    if (!s)
        co_return;
    setBusy(true);
    try {
        co_await s->setAutoRenew(false);
        if (self)
            showInfoSnackBar(this, QStringLiteral("自動更新を停止しました"));
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
    if (self)
        setBusy(false);
}

void StoreProductDetailScreen::purchaseTopup()
{
    // A top-up is refused while another request runs, but it does not set _busy itself, as nothing
    // here waits for its outcome.
    if (_busy)
        return;
    if (PurchasesProvider *p = purchases())
        p->openWebBilling();
}
