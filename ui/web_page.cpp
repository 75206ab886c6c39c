/*
 * Checks for a missing opener before asking it about the address, so both failures share one log
 * entry.
 */
#include "web_page.h"

#include "core/console.h"
#include "core/platform/url_opener.h"

void openWebPage(UrlOpener* opener, const QUrl& url, Console& console) {
    if (opener && opener->canOpen(url)) {
        opener->open(url);
        return;
    }
    console.unhandled(QStringLiteral("Could not launch ") + url.toString());
}
