#pragma once

#include "core/platform/url_opener.h"

// Opens web addresses in the user's browser through QDesktopServices. Only valid http and
// https addresses with a host can be opened; anything else is refused before it reaches the
// desktop.
class QtUrlOpener : public UrlOpener {
    Q_OBJECT
public:
    using UrlOpener::UrlOpener;
    bool canOpen(const QUrl& url) const override;
    bool open(const QUrl& url) override;
};
