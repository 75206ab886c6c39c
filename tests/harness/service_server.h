#pragma once

#include "core/service_config.h"
#include "test_http_server.h"

// The web service's stand-in: the loopback test server, listening for HTTPS from its start
// with a certificate of the test process's own authority, which serviceConfig (and the app
// harness's useServer) gives the client as its extra certificate. The requests it records are the
// bytes received over TLS.
class ServiceServer : public TestHttpServer {
    Q_OBJECT
public:
    explicit ServiceServer(QObject* parent = nullptr);
    // The authority and the server certificate, made once per process.
    static const TestTlsMaterial& tls();
    // A config that sends every request here over HTTPS, trusting the authority; no HTTP port.
    ServiceConfig serviceConfig() const;
};
