#include "service_config.h"

#include "core/console.h"
#include "core/trusted_file.h"

#include <array>
#include <cstring>
#include <QHash>
#include <QProcessEnvironment>
#include <QSet>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryFile>

// The build-time defaults (CMake cache variables of the same names, QUELVAN_SERVICE_*) and the
// installed site file; only the configuration reads them.
#ifndef QUELVAN_DEFAULT_HOST
#define QUELVAN_DEFAULT_HOST "127.0.0.1"
#endif
#ifndef QUELVAN_DEFAULT_HTTP_PORT
#define QUELVAN_DEFAULT_HTTP_PORT ""
#endif
#ifndef QUELVAN_DEFAULT_HTTPS_PORT
#define QUELVAN_DEFAULT_HTTPS_PORT ""
#endif
#ifndef QUELVAN_DEFAULT_CA_FILE
#define QUELVAN_DEFAULT_CA_FILE ""
#endif
#ifndef QUELVAN_DEFAULT_PLAIN_HTTP
#define QUELVAN_DEFAULT_PLAIN_HTTP "0"
#endif
#ifndef QUELVAN_SITE_CONFIG_FILE
#define QUELVAN_SITE_CONFIG_FILE "/etc/quelvan-desktop/service.conf"
#endif

namespace {
// A site file is a handful of lines; a bundle of authorities a few hundred KiB (the system's
// whole list is about 200 KiB).
constexpr qint64 kMaxSiteFileBytes = 64 * 1024;
constexpr qint64 kMaxCaFileBytes = 1024 * 1024;

// The settings: their keys in the site file's [service] group, their environment variables
// (none for the proxies, whose variables are the ones every program reads) and their
// build-time defaults.
struct Setting {
    const char* key;
    const char* variable;
    const char* builtIn;
};
constexpr Setting kHost{"host", "QUELVAN_SERVICE_HOST", QUELVAN_DEFAULT_HOST};
constexpr Setting kHttpPort{"http_port", "QUELVAN_SERVICE_HTTP_PORT", QUELVAN_DEFAULT_HTTP_PORT};
constexpr Setting kHttpsPort{"https_port", "QUELVAN_SERVICE_HTTPS_PORT",
                             QUELVAN_DEFAULT_HTTPS_PORT};
constexpr Setting kCaFile{"ca_file", "QUELVAN_SERVICE_CA_FILE", QUELVAN_DEFAULT_CA_FILE};
constexpr Setting kPlainHttp{"plain_http", "QUELVAN_SERVICE_PLAIN_HTTP",
                             QUELVAN_DEFAULT_PLAIN_HTTP};
constexpr Setting kProxy{"proxy", nullptr, ""};
constexpr Setting kNoProxy{"no_proxy", nullptr, ""};
constexpr std::array kSettings{kHost, kHttpPort, kHttpsPort, kCaFile, kPlainHttp, kProxy, kNoProxy};

// The environment's variables for the proxy settings, which the file's lock sets aside.
const QStringList& proxyVariables(const Setting& setting) {
    static const QStringList proxy{QStringLiteral("https_proxy"), QStringLiteral("HTTPS_PROXY"),
                                   QStringLiteral("http_proxy"), QStringLiteral("all_proxy"),
                                   QStringLiteral("ALL_PROXY")};
    static const QStringList noProxy{QStringLiteral("no_proxy"), QStringLiteral("NO_PROXY")};
    static const QStringList none;
    if (setting.key == kProxy.key)
        return proxy;
    return setting.key == kNoProxy.key ? noProxy : none;
}

constexpr QLatin1String kGroup("service");

// One value as a source gives it, with where it comes from for the console.
struct Given {
    QString text;
    QString origin;
};
using Layer = QHash<QString, Given>; // by key

// The site file's values, and the keys whose values the environment may not replace.
struct SiteLayer {
    Layer values;
    QSet<QString> locked;
};

// The key of the site file that locks settings: "all", or a list of setting keys.
constexpr QLatin1String kLockKey("lock");

QUrl makeUrl(const QString& scheme, const QString& host, std::optional<quint16> port,
             const QString& path) {
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    if (port)
        url.setPort(*port);
    url.setPath(path);
    return url;
}

// Whether every character of `text` is one of the ASCII letters, digits and marks `allowed`
// accepts, and there is at least one.
template <class Allowed> bool onlyAscii(QStringView text, Allowed allowed) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c.unicode() > 0x7f || !allowed(char(c.unicode())))
            return false;
    }
    return true;
}

bool isAsciiAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A host name or an IPv4 address, or an IPv6 address in brackets; nothing else (a scheme, a
// path, a port, spaces). Checked character by character: a regular expression would bring its
// compiler into every start for this one check.
bool usableHost(const QString& text) {
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        return onlyAscii(QStringView(text).sliced(1, text.size() - 2), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
                   c == ':' || c == '.';
        });
    return onlyAscii(text, [](char c) { return isAsciiAlnum(c) || c == '.' || c == '-'; });
}

// A port is one to five decimal digits naming 1 to 65535; empty is the scheme's own port.
// Nothing else: no sign, no spaces inside, no other digits than ASCII. False when unusable.
bool parsePort(const QString& text, std::optional<quint16>* port) {
    if (text.isEmpty()) {
        port->reset();
        return true;
    }
    if (text.size() > 5)
        return false;
    uint value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + uint(c.unicode() - '0');
    }
    if (value == 0 || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

std::optional<bool> parseSwitch(const QString& text) {
    const QString word = text.toLower();
    if (word == QLatin1String("1") || word == QLatin1String("true") || word == QLatin1String("yes"))
        return true;
    if (word == QLatin1String("0") || word == QLatin1String("false") || word == QLatin1String("no"))
        return false;
    return std::nullopt;
}

// A site file is UTF-8 text without control characters other than tabs and line breaks.
bool isPlainText(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    for (const QChar c : text)
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
             c != QLatin1Char('\r')) ||
            c.unicode() == 0x7f)
            return false;
    return true;
}

// A value as QSettings reads it: a text, or a list where the line had commas, which was one
// text in the file.
QString textOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

Layer builtInLayer() {
    Layer layer;
    for (const Setting& setting : kSettings)
        layer.insert(QLatin1String(setting.key), {QString::fromUtf8(setting.builtIn).trimmed(),
                                                  QStringLiteral("valor de compilación")});
    return layer;
}

Layer environmentLayer(const QProcessEnvironment& environment) {
    Layer layer;
    for (const Setting& setting : kSettings) {
        const QString variable = QLatin1String(setting.variable);
        if (setting.variable && environment.contains(variable))
            layer.insert(QLatin1String(setting.key),
                         {environment.value(variable).trimmed(), variable});
    }
    return layer;
}

// The keys that the site file's `lock` names: every setting for "all"; a name that is no
// setting's key is left out, with one line.
QSet<QString> lockedKeys(const QString& path, const QString& lock, Console& console) {
    QSet<QString> locked;
    QStringList unknown;
    const QStringList parts = lock.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QString name = part.trimmed();
        const bool all = name == QLatin1String("all");
        for (const Setting& setting : kSettings) {
            if (all || name == QLatin1String(setting.key))
                locked.insert(QLatin1String(setting.key));
        }
        if (!all && !std::any_of(kSettings.begin(), kSettings.end(), [&name](const Setting& s) {
                return name == QLatin1String(s.key);
            }))
            unknown << name;
    }
    if (!unknown.isEmpty())
        console.line(QStringLiteral("Servicio: la configuración %1 bloquea claves desconocidas "
                                    "(%2); se ignoran")
                         .arg(path, unknown.join(QStringLiteral(", "))));
    return locked;
}

// The known keys of the [service] group and its lock; any other key writes one line.
SiteLayer layerOf(const QSettings& settings, const QString& path, Console& console) {
    SiteLayer layer;
    QStringList unknown;
    for (const QString& key : settings.allKeys()) {
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        const QString name = key.mid(slash + 1);
        const bool inGroup = key.left(slash) == kGroup;
        const bool known = inGroup && std::any_of(kSettings.begin(), kSettings.end(),
                                                  [&name](const Setting& setting) {
                                                      return name == QLatin1String(setting.key);
                                                  });
        if (known)
            layer.values.insert(name, {textOf(settings.value(key)).trimmed(), path});
        else if (inGroup && name == kLockKey)
            layer.locked = lockedKeys(path, textOf(settings.value(key)), console);
        else
            unknown << key;
    }
    if (!unknown.isEmpty())
        console.line(QStringLiteral("Servicio: la configuración %1 tiene claves desconocidas "
                                    "(%2); se ignoran")
                         .arg(path, unknown.join(QStringLiteral(", "))));
    return layer;
}

// The [service] group of the site file; nothing when there is no file or when it cannot be
// used, which writes one line.
std::optional<SiteLayer> siteLayer(const QString& path, Console& console) {
    if (path.isEmpty())
        return std::nullopt;
    const QString ignored = QStringLiteral("; se usan los valores de compilación y del entorno");
    const TrustedFile file = TrustedFile::read(path, kMaxSiteFileBytes);
    switch (file.status) {
    case TrustedFile::Status::Missing:
        return std::nullopt;
    case TrustedFile::Status::Unreadable:
        console.line(QStringLiteral("Servicio: no se pudo leer la configuración %1: %2")
                         .arg(path, file.reason) +
                     ignored);
        return std::nullopt;
    case TrustedFile::Status::Refused:
        console.line(QStringLiteral("Servicio: no se confía en la configuración %1: %2")
                         .arg(path, file.reason) +
                     ignored);
        return std::nullopt;
    case TrustedFile::Status::Read:
        break;
    }
    // QSettings reads a path, and the path may lead elsewhere by now (a link in a folder that
    // was checked can still be switched by the folder's owner): it reads a private copy of the
    // bytes that were checked.
    QTemporaryFile copy;
    const bool copied = copy.open() && copy.write(file.bytes) == file.bytes.size() && copy.flush();
    if (!copied) {
        console.line(QStringLiteral("Servicio: no se pudo leer la configuración %1: %2")
                         .arg(path, copy.errorString()) +
                     ignored);
        return std::nullopt;
    }
    QSettings settings(copy.fileName(), QSettings::IniFormat);
    if (!isPlainText(file.bytes) || settings.status() != QSettings::NoError) {
        console.line(
            QStringLiteral("Servicio: la configuración %1 no es un archivo INI válido").arg(path) +
            ignored);
        return std::nullopt;
    }
    return layerOf(settings, path, console);
}

// The environment's values for the keys the site file locks are left out, with one line that
// names the variables.
void dropLocked(Layer& environment, const QSet<QString>& locked, const QString& path,
                const QProcessEnvironment& variables, Console& console) {
    QStringList ignored;
    for (const Setting& setting : kSettings) {
        if (!locked.contains(QLatin1String(setting.key)))
            continue;
        if (environment.remove(QLatin1String(setting.key)))
            ignored << QLatin1String(setting.variable);
        for (const QString& name : proxyVariables(setting))
            if (!variables.value(name).trimmed().isEmpty())
                ignored << name;
    }
    if (!ignored.isEmpty())
        console.line(QStringLiteral("Servicio: la configuración %1 bloquea estos valores; se "
                                    "ignoran %2")
                         .arg(path, ignored.join(QStringLiteral(", "))));
}

QString keptCaFile(const ServiceConfig& config) {
    return config.caFile.isEmpty() ? QStringLiteral("no se usa ningún certificado adicional")
                                   : QStringLiteral("se usa %1").arg(config.caFile);
}

void applyCaFile(ServiceConfig& config, const Given& given, Console& console) {
    if (given.text.isEmpty()) {
        config.caFile.clear();
        config.extraCertificates.clear();
        return;
    }
    const TrustedFile file = TrustedFile::read(given.text, kMaxCaFileBytes);
    QString problem;
    switch (file.status) {
    case TrustedFile::Status::Read:
        if (file.bytes.contains("-----BEGIN CERTIFICATE-----")) {
            config.caFile = given.text;
            config.extraCertificates = file.bytes;
            return;
        }
        problem = QStringLiteral("Servicio: el certificado %1 (%2) no contiene ningún "
                                 "certificado PEM")
                      .arg(given.text, given.origin);
        break;
    case TrustedFile::Status::Missing:
        problem = QStringLiteral("Servicio: no se pudo leer el certificado %1 (%2): no existe")
                      .arg(given.text, given.origin);
        break;
    case TrustedFile::Status::Unreadable:
        problem = QStringLiteral("Servicio: no se pudo leer el certificado %1 (%2): %3")
                      .arg(given.text, given.origin, file.reason);
        break;
    case TrustedFile::Status::Refused:
        problem = QStringLiteral("Servicio: no se confía en el certificado %1 (%2): %3")
                      .arg(given.text, given.origin, file.reason);
        break;
    }
    console.line(problem + QStringLiteral("; ") + keptCaFile(config));
}
// The proxy's address by its allow-list: a scheme curl speaks to a proxy (none is http), a
// host, at most user, password and port; no path, query or fragment.
bool usableProxy(const QString& text) {
    if (text.isEmpty())
        return true;
    const QUrl url = proxyUrl(text);
    static const QStringList schemes{QStringLiteral("http"),   QStringLiteral("https"),
                                     QStringLiteral("socks4"), QStringLiteral("socks4a"),
                                     QStringLiteral("socks5"), QStringLiteral("socks5h")};
    const QString host = url.host();
    const QString path = url.path();
    return url.isValid() && schemes.contains(url.scheme().toLower()) &&
           usableHost(host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']')
                                                      : host) &&
           (path.isEmpty() || path == QLatin1String("/")) && !url.hasQuery() && !url.hasFragment();
}

void applyProxy(ProxySettings& proxies, const Given& given, Console& console) {
    if (usableProxy(given.text)) {
        proxies.proxy = given.text;
        return;
    }
    console.line(QStringLiteral("Servicio: el proxy \"%1\" (%2) no es una dirección válida; %3")
                     .arg(shownProxy(given.text), given.origin,
                          proxies.proxy.isEmpty()
                              ? QStringLiteral("no se usa ninguno")
                              : QStringLiteral("se usa %1").arg(shownProxy(proxies.proxy))));
}

// The exemptions: names, domains, addresses, networks and "*", separated by commas.
void applyNoProxy(ProxySettings& proxies, const Given& given, Console& console) {
    const bool usable = given.text.isEmpty() || onlyAscii(given.text, [](char c) {
                            return isAsciiAlnum(c) || (c != 0 && std::strchr(".-*:[]/, ", c));
                        });
    if (usable) {
        proxies.noProxy = given.text;
        return;
    }
    console.line(QStringLiteral("Servicio: la lista no_proxy \"%1\" (%2) no es válida; sigue "
                                "\"%3\"")
                     .arg(given.text, given.origin, proxies.noProxy));
}

// A password in a proxy's address never reaches the console: it is masked from the start.
void maskPassword(const QString& proxy, Console& console) {
    for (const QString& secret : proxySecrets(proxy))
        console.addSecret(secret);
}

// What the sources give for a setting, in order; each usable value replaces the one before.
QList<Given> givenFor(const QList<Layer>& layers, const Setting& setting) {
    QList<Given> values;
    for (const Layer& layer : layers)
        if (const auto it = layer.find(QLatin1String(setting.key)); it != layer.end())
            values << *it;
    return values;
}

void applyProxies(ProxySettings& proxies, const QList<Layer>& layers, Console& console) {
    const QList<Given> proxy = givenFor(layers, kProxy);
    for (const Given& value : proxy)
        maskPassword(value.text, console);
    for (const Given& value : proxy)
        applyProxy(proxies, value, console);
    for (const Given& value : givenFor(layers, kNoProxy))
        applyNoProxy(proxies, value, console);
}

void applyPlainHttp(ServiceConfig& config, const Given& given, Console& console) {
    if (const std::optional<bool> on = parseSwitch(given.text)) {
        config.plainHttp = *on;
        return;
    }
    console.line(
        QStringLiteral("Servicio: \"%1\" (%2) no es un valor válido para HTTP sin "
                       "cifrar (1, true, yes, 0, false o no); sigue %3")
            .arg(given.text, given.origin,
                 config.plainHttp ? QStringLiteral("activado") : QStringLiteral("desactivado")));
}
} // namespace

QUrl ServiceConfig::httpUrl(const QString& path) const {
    return makeUrl(QStringLiteral("http"), host, httpPort, path);
}

QUrl ServiceConfig::httpsUrl(const QString& path) const {
    return makeUrl(QStringLiteral("https"), host, httpsPort, path);
}

QUrl ServiceConfig::requestUrl(const QString& path) const {
    return plainHttp ? httpUrl(path) : httpsUrl(path);
}

ServiceConfig ServiceConfig::load(const QString& siteFile, const QProcessEnvironment& environment,
                                  Console& console) {
    ServiceConfig config;
    for (const QString& name : proxyVariables(kProxy))
        maskPassword(environment.value(name), console);
    QList<Layer> layers{builtInLayer()};
    Layer fromEnvironment = environmentLayer(environment);
    if (std::optional<SiteLayer> site = siteLayer(siteFile, console)) {
        layers << site->values;
        dropLocked(fromEnvironment, site->locked, siteFile, environment, console);
        config.proxies.proxyLocked = site->locked.contains(QLatin1String(kProxy.key));
        config.proxies.noProxyLocked = site->locked.contains(QLatin1String(kNoProxy.key));
    }
    layers << fromEnvironment;
    const auto given = [&layers](const Setting& setting) { return givenFor(layers, setting); };
    for (const Given& value : given(kHost)) {
        if (usableHost(value.text))
            config.host = value.text;
        else
            console.line(QStringLiteral("Servicio: el host \"%1\" (%2) no es válido; se usa %3")
                             .arg(value.text, value.origin, config.host));
    }
    const auto applyPort = [&](const Setting& setting, const QString& name, quint16 standard,
                               std::optional<quint16>& port) {
        for (const Given& value : given(setting)) {
            if (!parsePort(value.text, &port))
                console.line(
                    QStringLiteral("Servicio: el puerto %1 \"%2\" (%3) no es válido; se usa el %4")
                        .arg(name, value.text, value.origin,
                             QString::number(port.value_or(standard))));
        }
    };
    applyPort(kHttpPort, QStringLiteral("HTTP"), 80, config.httpPort);
    applyPort(kHttpsPort, QStringLiteral("HTTPS"), 443, config.httpsPort);
    for (const Given& value : given(kPlainHttp))
        applyPlainHttp(config, value, console);
    for (const Given& value : given(kCaFile))
        applyCaFile(config, value, console);
    applyProxies(config.proxies, layers, console);
    return config;
}

QString ServiceConfig::siteFile(const QProcessEnvironment& environment, const QString& installed) {
    const QString variable = QStringLiteral("QUELVAN_SITE_CONFIG");
    return environment.contains(variable) ? environment.value(variable) : installed;
}

QString ServiceConfig::siteFile(const QProcessEnvironment& environment) {
    return siteFile(environment, QStringLiteral(QUELVAN_SITE_CONFIG_FILE));
}

QString ServiceConfig::chosenSiteFile(const QProcessEnvironment& environment,
                                      const QString& installed, Console& console) {
    const QString named = siteFile(environment, installed);
    if (named == installed)
        return named;
    // Read quietly: its problems are told when it is read for its values.
    Console quiet(nullptr);
    const std::optional<SiteLayer> own = siteLayer(installed, quiet);
    if (!own || own->locked.isEmpty())
        return named;
    console.line(QStringLiteral("Servicio: la configuración %1 bloquea valores; se ignora "
                                "QUELVAN_SITE_CONFIG")
                     .arg(installed));
    return installed;
}

ServiceConfig ServiceConfig::fromSystem(Console& console) {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    return load(chosenSiteFile(environment, QStringLiteral(QUELVAN_SITE_CONFIG_FILE), console),
                environment, console);
}
