/*
 * Decides whether an address may be loaded as a web page: setting a new address or retrying a
 * refused one runs the same check, which leaves the page URL empty on refusal.
 */
#include "screens/WebViewScreen.h"

#include "utils/DebugLog.h"

QUrl WebViewScreen::webPageUrl(const QString &address)
{
    // Strict mode makes a malformed address invalid instead of correcting it. "example.com" is
    // refused too, having neither scheme nor host.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return {};
    return url;
}

void WebViewScreen::setAddress(const QString &address)
{
    if (_address == address)
        return;
    _address = address;
    check();
    emit changed();
}

void WebViewScreen::retry()
{
    if (hasPage())
        return;
    check();
    emit changed();
}

void WebViewScreen::check()
{
    _pageUrl = webPageUrl(_address);
    // Only web pages belong in this screen; file and script addresses are not loaded.
    if (_pageUrl.isEmpty())
        debugLog(QStringLiteral("[WebViewScreen] not a web address: ") + _address);
}
