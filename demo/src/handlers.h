// The paths of the web service, as the demo answers them.
#pragma once

#include <string>

namespace httplib {
class Server;
}

namespace demo {

class Db;

// Installs every path, the checks that each request passes before it reaches them (see
// screenRequest), the request log and the error pages on one server. scheme is "http" or
// "https" and port the server's own port: the Host and Origin that a request may carry name
// them, and they serve as fallback for the picture addresses that answers carry.
void installRoutes(httplib::Server& server, Db& db, const std::string& scheme, int port);

} // namespace demo
