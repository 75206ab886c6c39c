#pragma once

#include <QString>
#include <QStringList>

class QProcessEnvironment;
class QUrl;

// The proxies of an office: the site file's `proxy` and `no_proxy`, and whether the
// environment's proxy variables still count. The environment wins over the file, as for every
// other setting, unless the file locks the key.
struct ProxySettings {
    // The proxy of every request: a URL ("http://proxy.oficina:3128"; with "user:password@"
    // before the host for a proxy that asks for them); empty: none.
    QString proxy;
    // The hosts that go around any proxy, separated by commas: names, domains (".oficina.mx" or
    // "oficina.mx" covers every name under it), addresses, networks ("10.0.0.0/8"), or "*" for
    // every host.
    QString noProxy;
    // The site file locks `proxy` (the environment's https_proxy, HTTPS_PROXY, http_proxy,
    // all_proxy and ALL_PROXY are ignored) or `no_proxy` (no_proxy and NO_PROXY are ignored).
    bool proxyLocked = false;
    bool noProxyLocked = false;
};

// The proxy that a request for `url` goes through, or an empty text for a direct connection:
// the environment's variable for the URL's scheme as curl reads it (https: https_proxy, then
// HTTPS_PROXY; http: http_proxy alone; then all_proxy, then ALL_PROXY), or else the site
// file's; none for a host that the exemptions name.
QString proxyFor(const QUrl& url, const ProxySettings& settings,
                 const QProcessEnvironment& environment);
// The exemptions in force: the environment's no_proxy, then NO_PROXY, or else the site file's.
QString exemptHosts(const ProxySettings& settings, const QProcessEnvironment& environment);
// Whether the exemptions `list` name `host`.
bool isExempt(const QString& host, const QString& list);
// A proxy's address as curl reads it (without a scheme, an HTTP proxy's), parsed strictly: an
// address that only a lenient parse reads is none.
QUrl proxyUrl(const QString& proxy);
// A proxy as the console and the messages name it: its address without user or password.
QString shownProxy(const QString& proxy);
// The texts of a proxy's address that the console masks: its password as the address decodes
// it; when the address does not read as one (an "@" of the password left unencoded, which a
// lenient parse would cut the password at) or the password is shorter than
// kShortestProxySecret (a letter alone would be masked in every line), everything between
// "://" and the last "@" as written ("ana:p@ss"), and what of it follows the user's ":"
// ("p@ss"). Each at least kShortestProxySecret characters long; none when the address names
// no password.
inline constexpr qsizetype kShortestProxySecret = 4;
QStringList proxySecrets(const QString& proxy);
