/*
 * Assembles an App for tests from replaceable services, a temporary settings file and a console
 * whose lines are collected. The constructor prepares everything but the app, which build() makes
 * on the first call that needs it, such as app() or navigator(). The server has to be chosen
 * before that call, because build() hands `config` to the app. restart() keeps the folder, the
 * fakes and the collected lines, but replaces the app and the preference store.
 */
#include "app_harness.h"

#include "core/console.h"
#include "network/curl_http_transport.h"
#include "ui/shell.h"

#include <QCoreApplication>
#include <QFile>
#include <QLayout>

AppHarness::AppHarness() : AppHarness(Options{}) {}

AppHarness::AppHarness(Options options) : m_options(std::move(options)) {
    folder.path = m_dir.path();
    preferences = std::make_unique<SettingsPreferenceStore>(settingsFile());
    // Written once, before an app exists; restart() does not write these keys again, so values
    // changed by the first run survive.
    for (const auto& [key, value] : m_options.storedKeys)
        preferences->write(key, value);
    preferences->flush();
    view.resize(950, 750);

    services.camera = m_options.camera ? m_options.camera : &camera;
    services.geolocation = m_options.geolocation ? m_options.geolocation : &geolocation;
    services.folder = &folder;
    services.preferences = preferences.get();
    services.urlOpener = &urlOpener;
    services.window = &window;
    services.credentials = m_options.credentialStore ? m_options.credentialStore : &credentials;
    services.makeTransport = [](const ProxySettings& proxies) {
        return std::make_unique<CurlHttpTransport>(CurlHttpTransport::Options{.proxies = proxies});
    };

    m_console = std::make_unique<Console>(nullptr, nullptr);
    QObject::connect(m_console.get(), &Console::lineWritten,
                     [this](const QString& line) { consoleLines.append(line); });
    QObject::connect(m_console.get(), &Console::errorLogged,
                     [this](const QString& line) { errorLines.append(line); });
}

AppHarness::~AppHarness() {
    m_app.reset();
}

void AppHarness::useServer(const ServiceServer& server) {
    const ServiceConfig own = server.serviceConfig();
    config.host = own.host;
    config.httpPort.reset();
    config.httpsPort = own.httpsPort;
    config.caFile = own.caFile;
    config.extraCertificates = own.extraCertificates;
}

void AppHarness::useServers(const TestHttpServer& plain, const ServiceServer& server) {
    // Has to come first, since useServer() clears httpPort.
    useServer(server);
    config.httpPort = plain.port();
}

void AppHarness::build() {
    const App::Options options{.followApplicationState = false,
                               .prepareWindow = false,
                               .credentialWait = m_options.credentialWait};
    std::unique_ptr<FakeTransport> fake;
    if (m_options.fakeTransport) {
        fake = std::make_unique<FakeTransport>();
        // Taken before ownership moves into the app. Each build makes a new transport, so a test
        // has to read `transport` again after restart().
        transport = fake.get();
    }
    // Binds to the chosen clock without copying it, so a test's own clock must outlive the app.
    const Clock& clock = m_options.clock ? *m_options.clock : m_systemClock;
    m_app = std::make_unique<App>(services, config, &view, clock, options, m_console.get(),
                                  std::move(fake));
    view.show();
    if (m_options.start)
        m_app->start();
}

App& AppHarness::app() {
    if (!m_app)
        build();
    return *m_app;
}

App& AppHarness::restart() {
    m_app.reset();
    delete view.layout(); // the next app lays its shell into the view afresh
    preferences = std::make_unique<SettingsPreferenceStore>(settingsFile());
    // The assignment above destroyed the old store, so the services must point to the new one
    // before app() builds.
    services.preferences = preferences.get();
    return app();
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
    // Flushed first, so that the file also holds writes still in memory. A file that cannot be
    // opened reads as empty.
    preferences->flush();
    QFile file(settingsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
