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

// Why the folders that lead to `folder` (an absolute path; the folder itself included) would
// let another user change what they hold; empty when none would. Each part of the path is
// looked at as the system walks it: a folder that is not the user's or root's, or that others
// may write without being sticky (as /tmp is), fails; so does a symbolic link that is not the
// user's or root's (its owner could point it elsewhere), and the folders a link leads to are
// walked under the same rule. A part that does not exist yet ends the walk: whatever is made
// there is made under folders that passed.
QString unsafeFolders(const QString& folder);
