#pragma once

#include <QString>
#include <QUrl>

// Opens the web billing page, where users buy coins, in the external browser.
namespace PurchasesService {
// The page for this user: the configured link with the uid as its last path segment.
QUrl webBillingUrl(const QString &link, const QString &uid);
// Opens webBillingUrl(configured link, uid); a browser that does not start is not reported.
void openWebBilling(const QString &uid);
// Encodes like JavaScript's encodeURIComponent: all but A-Z a-z 0-9 - _ . ! ~ * ' ( ).
QString encodeUriComponent(const QString &text);
} // namespace PurchasesService
