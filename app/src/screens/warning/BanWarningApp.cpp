/*
 * Hands the community invitation address to the platform's URL launcher, if there is one.
 */
#include "screens/warning/BanWarningApp.h"

#include "constants.h"
#include "platform/Platform.h"

#include <QUrl>

void BanWarningApp::contactDiscord()
{
    if (UrlLauncher *launcher = Platform::urlLauncher())
        launcher->openUrl(QUrl(QString::fromUtf8(constants::discordInviteUrl)));
}
