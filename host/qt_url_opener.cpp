/*
 * Filters web addresses before handing them to the desktop: open runs canOpen itself, so callers
 * need not check first.
 */
#include "qt_url_opener.h"

#include <QDesktopServices>

bool QtUrlOpener::canOpen(const QUrl& url) const {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool QtUrlOpener::open(const QUrl& url) {
    if (!canOpen(url))
        return false;
    return QDesktopServices::openUrl(url);
}
