// The servers' connections, bounded in time and bytes.
//
// cpp-httplib gives each connection a worker thread and waits for its bytes only one read at
// a time, so a client that sends a byte every few seconds keeps a worker for ever, and a few of
// them leave none for anyone else. Here each connection goes through a stream of the service's
// own: a request must be complete within a deadline, no wait for a byte lasts long, the request
// line and headers have a byte budget and the body only the length its headers announced.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

namespace demo {

// A plain HTTP server with bounded connections.
class GuardedServer : public httplib::Server {
public:
    GuardedServer();
    // bind_to_port, with a listen queue for a burst of connections (see listenQueue).
    bool bindTo(const std::string& host, int port);

private:
    bool process_and_close_socket(socket_t sock) override;
};

// The same over TLS, with the certificate and key files given.
class GuardedTlsServer : public httplib::SSLServer {
public:
    GuardedTlsServer(const char* certificateFile, const char* keyFile);
    bool bindTo(const std::string& host, int port);

private:
    bool process_and_close_socket(socket_t sock) override;
};

// For the handlers of the request that the calling worker thread is serving.

// The guard let the request through: its headers announced a body of this many bytes, and it
// may be read.
void allowRequestBody(std::size_t bytes);
// Whether the connection may carry another request after the answer with this status: only when
// the guard let the request through, the request was read to the last byte it announced, the
// answer is not a refusal or a failure (below 400) and nothing ended the connection already.
// Otherwise the connection is closed after this answer.
bool keepConnectionAfter(int status);
// The connection ends after this request's answer (its body may not have been read).
void closeAfterThisRequest();
// The status for a request that ran out of time or bytes (408, 431), or 0.
int requestCutOffStatus();

} // namespace demo
