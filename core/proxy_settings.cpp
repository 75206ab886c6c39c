#include "proxy_settings.h"

#include <arpa/inet.h>
#include <QProcessEnvironment>
#include <QStringList>
#include <QUrl>

namespace {
// The first of `names` that the environment sets to a text that is not empty.
QString firstSet(const QProcessEnvironment& environment, const QStringList& names) {
    for (const QString& name : names) {
        const QString value = environment.value(name).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// The bytes of an IPv4 or IPv6 address written as text, and how many; 0 for anything else.
int addressBytes(const QString& text, unsigned char (&bytes)[16]) {
    const QByteArray latin = text.toLatin1();
    if (inet_pton(AF_INET, latin.constData(), bytes) == 1)
        return 4;
    return inet_pton(AF_INET6, latin.constData(), bytes) == 1 ? 16 : 0;
}

// Whether `address` lies in the network "address/bits" that `entry` writes, as curl reads it.
bool inNetwork(const QString& address, const QString& entry) {
    const qsizetype slash = entry.indexOf(QLatin1Char('/'));
    bool ok = false;
    const int bits = entry.mid(slash + 1).toInt(&ok);
    unsigned char network[16] = {};
    unsigned char own[16] = {};
    const int size = addressBytes(entry.left(slash), network);
    if (!ok || size == 0 || addressBytes(address, own) != size || bits < 0 || bits > size * 8)
        return false;
    for (int bit = 0; bit < bits; ++bit) {
        const int mask = 0x80 >> (bit % 8);
        if ((network[bit / 8] & mask) != (own[bit / 8] & mask))
            return false;
    }
    return true;
}

// Whether one entry of an exemption list names `host`: "*", an address or network for an
// address, a name or a domain for a name.
bool names(const QString& entry, const QString& host) {
    if (entry == QLatin1String("*"))
        return true;
    unsigned char bytes[16] = {};
    if (addressBytes(host, bytes) > 0)
        return entry.contains(QLatin1Char('/')) ? inNetwork(host, entry) : host == entry;
    return host == entry || host.endsWith(QLatin1Char('.') + entry);
}

// What stands between "://" (or the start) and the last "@" of an address, as written.
QString userPart(const QString& proxy) {
    const qsizetype at = proxy.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return {};
    const qsizetype scheme = proxy.indexOf(QLatin1String("://"));
    const qsizetype begin = scheme >= 0 && scheme < at ? scheme + 3 : 0;
    return proxy.mid(begin, at - begin);
}
} // namespace

// curl reads a proxy address without a scheme as an HTTP proxy's.
QUrl proxyUrl(const QString& proxy) {
    return QUrl(proxy.contains(QLatin1String("://")) ? proxy : QStringLiteral("http://") + proxy,
                QUrl::StrictMode);
}

QString exemptHosts(const ProxySettings& settings, const QProcessEnvironment& environment) {
    if (!settings.noProxyLocked) {
        const QString named =
            firstSet(environment, {QStringLiteral("no_proxy"), QStringLiteral("NO_PROXY")});
        if (!named.isEmpty())
            return named;
    }
    return settings.noProxy.trimmed();
}

QString proxyFor(const QUrl& url, const ProxySettings& settings,
                 const QProcessEnvironment& environment) {
    QString proxy;
    if (!settings.proxyLocked) {
        // An uppercase HTTP_PROXY is left alone, as curl leaves it: a web server's programs
        // find a request's "Proxy:" header there.
        const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        const QStringList names =
            (https ? QStringList{QStringLiteral("https_proxy"), QStringLiteral("HTTPS_PROXY")}
                   : QStringList{QStringLiteral("http_proxy")}) +
            QStringList{QStringLiteral("all_proxy"), QStringLiteral("ALL_PROXY")};
        proxy = firstSet(environment, names);
    }
    if (proxy.isEmpty())
        proxy = settings.proxy.trimmed();
    if (proxy.isEmpty() || isExempt(url.host().toLower(), exemptHosts(settings, environment)))
        return {};
    return proxy;
}

bool isExempt(const QString& host, const QString& list) {
    QString name = host.toLower();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    for (QString entry : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed().toLower();
        if (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        if (entry.startsWith(QLatin1Char('[')) && entry.endsWith(QLatin1Char(']')))
            entry = entry.mid(1, entry.size() - 2);
        if (!entry.isEmpty() && names(entry, name))
            return true;
    }
    return false;
}

QString shownProxy(const QString& proxy) {
    if (proxy.isEmpty())
        return {};
    QUrl url = proxyUrl(proxy);
    // An address that does not read as one is not repeated: it may hold a password.
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("(una dirección que no se puede leer)");
    url.setUserInfo(QString());
    return url.toString(QUrl::RemoveUserInfo | QUrl::StripTrailingSlash);
}

QStringList proxySecrets(const QString& proxy) {
    if (proxy.isEmpty())
        return {};
    const QUrl url = proxyUrl(proxy);
    if (url.isValid() && !url.host().isEmpty()) {
        const QString password = url.password(QUrl::FullyDecoded);
        if (password.isEmpty())
            return {};
        if (password.size() >= kShortestProxySecret)
            return {password};
    }
    const QString written = userPart(proxy);
    const qsizetype colon = written.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    QStringList secrets{written, written.mid(colon + 1)};
    secrets.removeIf([](const QString& s) { return s.size() < kShortestProxySecret; });
    return secrets;
}
