/*
 * Backs the donation page with fixed texts and amounts, a live coin balance and the buttons that
 * lead elsewhere. The balance text is not stored here: it is built from the purchases provider on
 * each read, and the provider's changed signal is passed on so that QML reads it again. Opening
 * the page, pulling it down and coming back from the store all go through runRefresh(), but only a
 * pull touches the refreshing flag. Coroutines hold QPointers, because the page may be closed
 * while they wait.
 */
#include "screens/DonationScreen.h"

#include "constants.h"
#include "platform/Platform.h"
#include "platform/PlatformInterfaces.h"
#include "providers/PurchasesProvider.h"
#include "services/Navigator.h"

#include <QVariantMap>

namespace {
struct Tier
{
    const char *identifier;
    qint64 yen;
};
// The order here is the order of the cards, since tiers() and tiersForQml() both keep it. The one
// number per row feeds both labels: 1000 gives "¥1,000" and "1,000コイン".
constexpr Tier tierTable[] = {
    {"500yen", 500}, {"1000yen", 1000}, {"2000yen", 2000}, {"5000yen", 5000}, {"10000yen", 10000},
};

// Strips every slash at the end, so a path that starts with "/" can be appended without doubling
// it: "a//" becomes "a", and an address without one is unchanged.
QString withoutTrailingSlash(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

// The browser opens without any check of the network; a launch that fails says nothing.
void openInBrowser(const QUrl &url)
{
    if (UrlLauncher *launcher = Platform::urlLauncher())
        launcher->openUrl(url);
}
} // namespace

QString DonationTier::yenLabel() const
{
    return QStringLiteral("¥") + DonationScreen::_groupedYen(yen);
}

QString DonationTier::coinLabel() const
{
    return DonationScreen::_groupedYen(yen) + QStringLiteral("コイン");
}

QString DonationTier::coinLine() const
{
    return coinLabel() + QStringLiteral("を付与");
}

DonationScreen::DonationScreen(QObject *parent)
    : DonationScreen(nullptr, storeScreenExists, parent)
{}

DonationScreen::DonationScreen(PurchasesProvider *purchases, bool storeAvailable, QObject *parent)
    : QObject(parent)
    , _purchases(purchases)
    , _storeAvailable(storeAvailable)
{
    // The parameter hides the method of the same name, hence this->. Going through the method also
    // connects the shared provider when null was passed in.
    if (PurchasesProvider *provider = this->purchases())
        connect(provider, &PurchasesProvider::changed, this, &DonationScreen::changed);
}

// An injected provider that has been destroyed reads as null through the QPointer, so the shared
// instance takes over. Code here that dereferences the result checks it for null first.
PurchasesProvider *DonationScreen::purchases() const
{
    return _purchases ? _purchases.data() : PurchasesProvider::instance();
}

QString DonationScreen::balanceText() const
{
    return PurchasesProvider::balanceBannerText(purchases());
}

QString DonationScreen::explanation()
{
    return QStringLiteral(
        "ZLRサーバーは、より多くの皆さまに楽しんでいただけるよう、基本無料で開放しております。\n"
        "一方で、マイクラサーバーをはじめ、Webサイト、バックアップ、アプリ、Discord "
        "Botなどの開発・運用コストが毎月発生しております。昨今の物価高騰の影響を受け、"
        "これらを運営者のみで負担することが困難な状況となっております。そのため、これからも"
        "ZLRサーバーを維持・改善していくための資金援助を募っております。\n\n"
        "援助いただいた金額に応じてZLRコインを付与させていただきます。ZLRコインは、"
        "『特典ストア』にてお好きな特典と交換いただけます。");
}

QString DonationScreen::notes()
{
    return QStringLiteral("※ 決済は Google Play / App Store（Windowsはブラウザ）を通じて行われます。\n"
                          "※ 付与されたZLRコインの払い戻し・現金への交換はできません。\n"
                          "※ 残高が反映されない場合は、しばらくしてから画面を引き下げて更新してください。");
}

QList<DonationTier> DonationScreen::tiers()
{
    QList<DonationTier> out;
    for (const Tier &t : tierTable)
        out << DonationTier{QString::fromLatin1(t.identifier), t.yen};
    return out;
}

QVariantList DonationScreen::tiersForQml()
{
    QVariantList out;
    for (const DonationTier &tier : tiers()) {
        out << QVariantMap{
            {QStringLiteral("identifier"), tier.identifier},
            {QStringLiteral("yenLabel"), tier.yenLabel()},
            {QStringLiteral("coinLine"), tier.coinLine()},
        };
    }
    return out;
}

QString DonationScreen::_groupedYen(qint64 yen)
{
    // Digits of the magnitude, so the smallest value does not overflow on negation.
    const QString digits = QString::number(yen).remove(QLatin1Char('-'));
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the count of digits left, itself included, is a
        // multiple of three. For 10000 that is at i = 2, where 5 - 2 = 3, giving "10,000". The
        // test i > 0 keeps 500 from becoming ",500".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return yen < 0 ? QStringLiteral("-") + out : out;
}

// StrictMode makes a malformed configured address an invalid QUrl instead of having Qt repair it.
QUrl DonationScreen::privacyPolicyUrl()
{
    return QUrl(withoutTrailingSlash(QString::fromUtf8(constants::publisherUrl))
                    + QStringLiteral("/vellix_policy.html"),
                QUrl::StrictMode);
}

QUrl DonationScreen::donationTermsUrl()
{
    return QUrl(withoutTrailingSlash(QString::fromUtf8(constants::websiteUrl))
                    + QStringLiteral("/donation_terms.html"),
                QUrl::StrictMode);
}

void DonationScreen::open()
{
    runRefresh(false);
}

void DonationScreen::refresh()
{
    // Drops a second pull while one is running, so the run that raised the flag is also the one
    // that lowers it. The quiet refresh from open() is not held back by this.
    if (_refreshing)
        return;
    runRefresh(true);
}

// Asks the provider for the balance. With `pulled` the refreshing flag is up for the length of the
// request; without it the run is silent, and a new balance reaches the page only through the
// provider's changed signal.
QCoro::Task<> DonationScreen::runRefresh(bool pulled)
{
    QPointer<DonationScreen> self(this);
    QPointer<PurchasesProvider> provider(purchases());
    // Leaves before the flag is raised, so a missing provider cannot leave the page refreshing for
    // good.
    if (!provider)
        co_return;
    if (pulled) {
        _refreshing = true;
        emit changed();
    }
    try {
        // A failure keeps the last balance; the provider writes the diagnostic line.
        co_await provider->refreshCoinBalance();
    } catch (...) {
    }
    // The page may be gone after the wait, so `self` is tested before any member is touched. A
    // failed request arrives here too, which is how the flag comes down after an error.
    if (!self || !pulled)
        co_return;
    _refreshing = false;
    emit changed();
}

void DonationScreen::openBilling()
{
    if (PurchasesProvider *provider = purchases())
        provider->openWebBilling();
}

void DonationScreen::openStore()
{
    if (!_storeAvailable)
        return;
    runStore();
}

// Waits for the push to finish and then refreshes quietly, since coins may have been spent
// meanwhile. A push that throws is swallowed and still leads to the refresh.
QCoro::Task<> DonationScreen::runStore()
{
    QPointer<DonationScreen> self(this);
    const QString screen = QString::fromLatin1("StoreScreen");
    try {
        co_await Navigator::instance()->push(screen);
    } catch (...) {
    }
    // runRefresh() works on this object, so it must not be called once the page is gone.
    if (!self)
        co_return;
    co_await runRefresh(false);
}

void DonationScreen::openPrivacyPolicy()
{
    openInBrowser(privacyPolicyUrl());
}

void DonationScreen::openDonationTerms()
{
    openInBrowser(donationTermsUrl());
}
