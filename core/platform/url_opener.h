#pragma once

#include <QObject>
#include <QUrl>

// Opens addresses in the user's browser.
class UrlOpener : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool canOpen(const QUrl& url) const = 0;
    // Hands the address to an external application; does not wait for it.
    virtual bool open(const QUrl& url) = 0;
};
