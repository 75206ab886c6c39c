/*
 * A lookup runs as a chain of asynchronous steps: connect the session bus, search by attributes,
 * open a session, get the secret, close the session. Each step starts the next from its reply, and
 * whichever step ends the chain calls the same callback with a Lookup. The steps share no state;
 * what a later one needs is captured by value in its lambda. Reply handlers are bound to the
 * caller's context, so destroying it stops the chain without an answer. Separately, the desktop's
 * environment variables decide whether this store is the one to ask.
 */
#include "secret_service_lookup.h"

#include <memory>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFuture>
#include <QFutureWatcher>
#include <QMap>
#include <QPromise>
#include <QThreadPool>

namespace secret_service {
namespace {
using Outcome = Lookup::Outcome;
using Done = std::function<void(Lookup)>;

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");

Lookup failed(const QString& error) {
    return {Outcome::Failed, QString(), error};
}

// For a reply whose signature is not the expected one. Callers compare the signature before they
// touch the arguments, so the fixed indexes and casts that follow always match what arrived.
Lookup unexpected(const QString& call) {
    return failed(QStringLiteral("respuesta inesperada del servicio de secretos a %1").arg(call));
}

// Sends `call` and hands its answer to `next` on the UI thread while `context` lives.
void send(const QDBusMessage& call, QObject* context,
          std::function<void(const QDBusMessage&)> next) {
    // The context is both the watcher's parent and the receiver of the connection, so destroying
    // it drops a pending call together with its handler. After an answer the watcher deletes
    // itself, through deleteLater because it is still emitting the signal.
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [next](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         next(finished->reply());
                     });
}

// The secret of `item` through a "plain" session (the bus is local), then the session closed.
void readItem(const QDBusObjectPath& item, QObject* context, Done done) {
    QDBusMessage open = QDBusMessage::createMethodCall(kService, kServicePath, kServiceInterface,
                                                       QStringLiteral("OpenSession"));
    open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
    send(open, context, [item, context, done](const QDBusMessage& opened) {
        // An error reply from here on becomes HandOver, not Failed: the search has already been
        // answered, so the service is reachable and QtKeychain may still get the item.
        if (opened.type() != QDBusMessage::ReplyMessage)
            return done({Outcome::HandOver, QString(), opened.errorMessage()});
        if (opened.signature() != QLatin1String("vo"))
            return done(unexpected(QStringLiteral("OpenSession")));
        // The reply holds a variant and then an object path; the path at index 1 is the session
        // that GetSecret and Close need.
        const QDBusObjectPath session = opened.arguments().at(1).value<QDBusObjectPath>();
        QDBusMessage get = QDBusMessage::createMethodCall(
            kService, item.path(), QStringLiteral("org.freedesktop.Secret.Item"),
            QStringLiteral("GetSecret"));
        get << QVariant::fromValue(session);
        send(get, context, [session, done](const QDBusMessage& got) {
            // Closed before the reply is examined, so the session ends on the error paths as well.
            // The call is sent without waiting for its answer.
            QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
                kService, session.path(), QStringLiteral("org.freedesktop.Secret.Session"),
                QStringLiteral("Close")));
            if (got.type() != QDBusMessage::ReplyMessage)
                return done({Outcome::HandOver, QString(), got.errorMessage()});
            if (got.signature() != QLatin1String("(oayays)"))
                return done(unexpected(QStringLiteral("GetSecret")));
            const QDBusArgument secret = got.arguments().at(0).value<QDBusArgument>();
            QDBusObjectPath from;
            QByteArray parameters, value;
            QString contentType;
            secret.beginStructure();
            // The fields must be taken in the order of the signature: object path, two byte
            // arrays, string. The path, the parameters and the content type are read only to step
            // through the structure; the second byte array is the secret, decoded as UTF-8.
            secret >> from >> parameters >> value >> contentType;
            secret.endStructure();
            done({Outcome::Found, QString::fromUtf8(value), QString()});
        });
    });
}

// All three attributes go into one search. The map can be sent as a D-Bus argument only because
// lookUp registered its type beforehand.
void search(const QString& service, const QString& account, QObject* context, Done done) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kServicePath, kServiceInterface,
                                                       QStringLiteral("SearchItems"));
    const QMap<QString, QString> attributes{{QStringLiteral("user"), account},
                                            {QStringLiteral("server"), service},
                                            {QStringLiteral("type"), QStringLiteral("plaintext")}};
    call << QVariant::fromValue(attributes);
    send(call, context, [context, done](const QDBusMessage& found) {
        if (found.type() != QDBusMessage::ReplyMessage)
            return done(failed(found.errorMessage()));
        if (found.signature() != QLatin1String("aoao"))
            return done(unexpected(QStringLiteral("SearchItems")));
        const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(0));
        const auto locked = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(1));
        // With several unlocked matches the first is read and the rest are ignored. Locked ones
        // count only when no unlocked one exists: 0 unlocked and 1 locked gives HandOver, 0 and 0
        // gives Absent.
        if (!unlocked.isEmpty())
            return readItem(unlocked.first(), context, done);
        done({locked.isEmpty() ? Outcome::Absent : Outcome::HandOver, QString(), QString()});
    });
}

// Connects the process's session bus off the UI thread and answers there: "" when connected,
// otherwise why not.
void connectSessionBus(QObject* context, std::function<void(QString)> connected) {
    // Shared because QPromise can only be moved, while the pool's function object must be
    // copyable. The worker holds nothing but this promise, so it may finish after the context is
    // gone.
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    QThreadPool::globalInstance()->start([promise] {
        promise->start();
        // The first use of sessionBus() opens the connection, which is the part that may block;
        // later calls on the UI thread get the same shared connection.
        const QDBusConnection bus = QDBusConnection::sessionBus();
        const QString why = bus.lastError().message();
        // An empty string means connected, so a failure without a message of its own needs the
        // fallback text, or it would pass for success.
        promise->addResult(bus.isConnected() ? QString()
                           : why.isEmpty()   ? QStringLiteral("no hay bus de sesión")
                                             : why);
        promise->finish();
    });
    // The watcher belongs to the context: once the context is gone, nobody hears the answer.
    auto* watcher = new QFutureWatcher<QString>(context);
    // Connected before setFuture, so that a future which has already finished is still reported.
    QObject::connect(watcher, &QFutureWatcher<QString>::finished, context, [watcher, connected] {
        watcher->deleteLater();
        connected(watcher->result());
    });
    watcher->setFuture(future);
}
} // namespace

// The checks run from the most specific variable to the least, and the first match decides. The
// desktop name is compared whole: "ubuntu:GNOME" matches neither test and falls through to
// DESKTOP_SESSION. When nothing matches, the answer is yes unless KDE_FULL_SESSION is set to
// something.
bool keychainUsesSecretService() {
    const QByteArray current = qgetenv("XDG_CURRENT_DESKTOP");
    if (current == "GNOME" || current == "Unity" || current == "XFCE")
        return true;
    if (current == "KDE")
        return false;
    const QByteArray session = qgetenv("DESKTOP_SESSION");
    if (session == "kde" || session == "kde4")
        return false;
    if (session == "gnome" || session.contains("xfce") || session == "xubuntu" ||
        !qEnvironmentVariableIsEmpty("GNOME_DESKTOP_SESSION_ID"))
        return true;
    return qEnvironmentVariableIsEmpty("KDE_FULL_SESSION");
}

// Registering the map type again on a later lookup is harmless. Service and account are copied
// into the lambda because this function returns before the bus is connected.
void lookUp(const QString& service, const QString& account, QObject* context, Done done) {
    qDBusRegisterMetaType<QMap<QString, QString>>();
    connectSessionBus(context, [service, account, context, done](const QString& error) {
        if (!error.isEmpty())
            return done(failed(error));
        search(service, account, context, done);
    });
}

} // namespace secret_service
