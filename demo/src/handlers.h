// The paths of the web service, as the demo answers them.
#pragma once

#include <string>

namespace httplib {
class Server;
}

namespace demo {

class Db;

// Installs every path, the request log and the error pages on one server. scheme is "http" or
// "https" and port the server's own port; both serve as fallback when a request has no usable
// Host header for the picture addresses that answers carry.
void installRoutes(httplib::Server& server, Db& db, const std::string& scheme, int port);

} // namespace demo
