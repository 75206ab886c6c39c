#include "app_harness.h"

#include "core/console.h"
#include "test_http_server.h"
#include "ui/shell.h"

#include <QFile>

AppHarness::AppHarness() : AppHarness(Options{}) {}

AppHarness::AppHarness(Options options) : m_options(std::move(options)) {
    folder.path = m_dir.path();
    preferences = std::make_unique<SettingsPreferenceStore>(settingsFile());
    for (const auto& [key, value] : m_options.storedKeys)
        preferences->write(key, value);
    preferences->flush();
    view.resize(950, 750);

    registry.registerService(QString::fromLatin1(services::camera),
                             m_options.camera ? static_cast<QObject*>(m_options.camera) : &camera);
    registry.registerService(QString::fromLatin1(services::geolocation),
                             m_options.geolocation ? static_cast<QObject*>(m_options.geolocation)
                                                   : &geolocation);
    registry.registerService(QString::fromLatin1(services::folder), &folder);
    registry.registerService(QString::fromLatin1(services::preferences), preferences.get());
    registry.registerService(QString::fromLatin1(services::urlOpener), &urlOpener);
    registry.registerService(QString::fromLatin1(services::window), &window);
    registry.registerService(QString::fromLatin1(services::credentials), &credentials);

    m_console = std::make_unique<Console>(nullptr);
    m_errors = std::make_unique<ErrorLog>(nullptr);
    QObject::connect(m_console.get(), &Console::lineWritten,
                     [this](const QString& line) { consoleLines.append(line); });
    QObject::connect(m_errors.get(), &ErrorLog::errorLogged,
                     [this](const QString& line) { errorLines.append(line); });
}

AppHarness::~AppHarness() {
    m_app.reset();
}

void AppHarness::useServer(const TestHttpServer& server) {
    config.host = QStringLiteral("127.0.0.1");
    config.httpPort = server.port();
    config.httpsPort = server.port();
}

void AppHarness::useServers(const TestHttpServer& http, const TestHttpServer& https,
                            const QString& caFile) {
    config.host = QStringLiteral("127.0.0.1");
    config.httpPort = http.port();
    config.httpsPort = https.port();
    config.caFile = caFile;
    QFile file(caFile);
    if (file.open(QIODevice::ReadOnly))
        config.extraCertificates = file.readAll();
}

void AppHarness::build() {
    App::Options options;
    options.followApplicationState = false;
    options.prepareWindow = false;
    m_app =
        std::make_unique<App>(registry, config, &view, options, m_console.get(), m_errors.get());
    view.show();
    if (m_options.start)
        m_app->start();
}

App& AppHarness::app() {
    if (!m_app)
        build();
    return *m_app;
}

Navigator& AppHarness::navigator() {
    return app().shell().navigator();
}
DialogOverlay& AppHarness::overlay() {
    return app().shell().overlay();
}

std::unique_ptr<SettingsPreferenceStore> AppHarness::reopenedSettings() const {
    preferences->flush();
    return std::make_unique<SettingsPreferenceStore>(settingsFile());
}

QByteArray AppHarness::settingsFileBytes() const {
    preferences->flush();
    QFile file(settingsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
