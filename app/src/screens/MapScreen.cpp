/*
 * Turns the map address constant into a URL whose path ends with a slash.
 */
#include "screens/MapScreen.h"

#include "constants.h"

QUrl MapScreen::pageUrl()
{
    QUrl url(QString::fromUtf8(constants::mapUrl));
    if (!url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path() + QLatin1Char('/'));
    return url;
}
