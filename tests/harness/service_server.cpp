#include "service_server.h"

#include <QCoreApplication>

ServiceServer::ServiceServer(QObject* parent) : TestHttpServer(parent) {
    const TestTlsMaterial& material = tls();
    if (!material.isValid())
        qFatal("ServiceServer: no TLS material: %s", qPrintable(material.error));
    if (!listenTls(material.certificate, material.key))
        qFatal("ServiceServer: cannot listen for HTTPS");
}

const TestTlsMaterial& ServiceServer::tls() {
    // Made at the first use and dropped with the application, while Qt's TLS back end is still
    // loaded; its folder goes with it.
    static TestTlsMaterial* material = nullptr;
    if (!material) {
        material = new TestTlsMaterial(TestHttpServer::makeTlsMaterial());
        qAddPostRoutine([] {
            delete material;
            material = nullptr;
        });
    }
    return *material;
}

ServiceConfig ServiceServer::serviceConfig() const {
    ServiceConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.httpsPort = port();
    config.caFile = tls().caFile;
    config.extraCertificates = tls().caCertificate.toPem();
    return config;
}
