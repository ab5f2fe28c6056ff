#pragma once

// Whether the sign-in's loopback receiver still takes connections, read from the authorization
// address the browser was sent to (its redirect_uri names the port).

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

inline bool loopbackRedirectListening(const QUrl &authorizationUrl)
{
    const QUrl redirect(
        QUrlQuery(authorizationUrl).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
    return probe.waitForConnected(2000);
}
