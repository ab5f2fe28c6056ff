/*
 * Hands the Discord invite to the platform's launcher, and does nothing without one.
 */
#include "screens/ContactScreen.h"

#include "constants.h"
#include "platform/Platform.h"

#include <QUrl>

void ContactScreen::openDiscord()
{
    if (UrlLauncher *launcher = Platform::urlLauncher())
        launcher->openUrl(QUrl(QString::fromUtf8(constants::discordInviteUrl)));
}
