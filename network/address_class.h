#pragma once

#include "core/http_transport.h"

#include <optional>
#include <QString>

struct sockaddr;

// The class of an IPv4 or IPv6 address, by the allow-list of global unicast addresses: an
// address is Public only in the ranges meant for the internet at large. An IPv4 address
// mapped into IPv6 is of its IPv4 class.
HttpRequest::Address addressClass(const sockaddr& address);
// The class of a host written as an address ("10.0.0.1", "[fe80::1]", "::1"), or none for a
// name. "localhost" and its subdomains are loopback by name.
std::optional<HttpRequest::Address> literalAddressClass(const QString& host);
