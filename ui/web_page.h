#pragma once

#include <QUrl>

class Console;
class UrlOpener;

// Opens a web page of the service in the user's browser. An opener that is missing or cannot
// open the address leaves "Could not launch <address>" in the log of unhandled errors, and
// nothing is shown.
void openWebPage(UrlOpener* opener, const QUrl& url, Console& console);
