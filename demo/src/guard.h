// What the service accepts from a client, as allow-lists: loopback addresses and names only,
// no other site's pages, and bodies of a known, bounded length in no compression.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
}

namespace demo {

// The longest request body the service reads: a record with its photo (a 400-pixel-wide PNG
// stays well under 1 MiB) with room to spare.
inline constexpr std::size_t kMaxBodyBytes = 4 * 1024 * 1024;

// The address in its usual text form when text is an IPv4 address of 127.0.0.0/8 or the IPv6
// address ::1, written as inet_pton reads it; nothing otherwise (names, other addresses).
std::optional<std::string> loopbackAddress(std::string_view text);

// Whether a Host header names this server on the loopback interface: "localhost", an IPv4
// loopback address or "[::1]", each without a port or with this server's port.
bool isLoopbackHost(std::string_view host, int port);

// Whether an Origin header is this server's own: its scheme, a loopback host and its port
// (written, or the scheme's default).
bool isOwnOrigin(std::string_view origin, std::string_view scheme, int port);

// What the service makes of a request once its headers are in, before any byte of its body.
struct Verdict {
    int status = 0;            // 0 when the request may go on; else the status to answer with
    const char* text = "";     // the answer's text (fixed: nothing of the request in it)
    std::string reason;        // for the log, the client's texts already made safe for it
    std::size_t bodyBytes = 0; // the body length the request announced, when it may go on
};

// Methods GET, HEAD and POST only; a loopback Host; no Origin or this server's own; no
// Transfer-Encoding, no Content-Encoding but "identity"; a POST announces its length in one
// Content-Length of at most kMaxBodyBytes, and other requests carry no body.
Verdict screenRequest(const httplib::Request& req, std::string_view scheme, int port);

} // namespace demo
