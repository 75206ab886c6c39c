#pragma once

// What the tests of the service client share: a fresh HTTPS stand-in of the service, a client
// of it on the real transport, and a console that writes nowhere and keeps its lines. A test
// class derives from it, starts it in init() and stops it in cleanup().

#include "core/console.h"
#include "core/service_client.h"
#include "network/curl_http_transport.h"
#include "service_server.h"

#include <memory>
#include <QObject>
#include <QStringList>

class ClientFixture {
protected:
    void startClient() {
        server = std::make_unique<ServiceServer>();
        client = std::make_unique<ServiceClient>(server->serviceConfig(),
                                                 std::make_unique<CurlHttpTransport>());
        console = std::make_unique<Console>(nullptr, nullptr);
        lines.clear();
        QObject::connect(console.get(), &Console::lineWritten, console.get(),
                         [this](const QString& line) { lines << line; });
    }

    // The client goes before the server it talks to.
    void stopClient() {
        client.reset();
        server.reset();
    }

    std::unique_ptr<ServiceServer> server;
    std::unique_ptr<ServiceClient> client;
    std::unique_ptr<Console> console;
    QStringList lines;
};
