#pragma once

#include <QByteArray>
#include <QString>

// A file that decides where the app sends the password or whom it trusts (the site
// configuration, the extra certificate authority), read so that no other user can have put
// its contents there: opened once, without following a symbolic link, and checked on the open
// descriptor (a regular file of the user or root that nobody else may write), in folders that
// only the user or root can change (or that are sticky, as /tmp is), and read from that same
// descriptor up to a size budget.
struct TrustedFile {
    enum class Status {
        Read,       // `bytes` holds the whole file
        Missing,    // nothing at that path
        Unreadable, // the system refused to open or read it; `reason` says why
        Refused,    // it is there but breaks the rule above; `reason` says how
    };
    Status status = Status::Missing;
    QByteArray bytes;
    QString reason; // Spanish, for the console

    static TrustedFile read(const QString& path, qint64 maxBytes);
};
