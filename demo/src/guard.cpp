/*
 * Decides from a request's headers alone whether it may go on. screenRequest checks the method,
 * then Host, then Origin, then the headers that describe the body, and the first check that fails
 * gives the Verdict its status, fixed text and log reason. The Host and Origin checks both rest on
 * loopbackAuthorityPort, which splits "host[:port]" and leaves the addresses to inet_pton. The
 * functions here keep no state, so threads can call them at the same time.
 */
#include "guard.h"

#include "log.h"

#include <httplib.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <charconv>
#include <cstring>
#include <netinet/in.h>

namespace demo {
namespace {

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a holds. The casts matter too: tolower is undefined for a negative char.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The empty text needs its own test, as all_of holds for an empty range. Signs and spaces fail, so
// "+80" is no number.
bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal number of at most `digits` digits and nothing else.
std::optional<unsigned long long> number(std::string_view text, std::size_t digits) {
    unsigned long long value = 0;
    // The digit limit also prevents overflow: the callers ask for at most 19 digits, and
    // 9999999999999999999 still fits in 64 unsigned bits. Leading zeros count towards the limit.
    if (!allDigits(text) || text.size() > digits)
        return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// inet_pton reads up to the first NUL: a text that holds one ("127.0.0.1\0.evil.example")
// is not the address that inet_pton would read from it.
bool hasNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

std::optional<std::string> ipv4Loopback(const std::string& text) {
    in_addr address{};
    if (hasNul(text) || inet_pton(AF_INET, text.c_str(), &address) != 1 ||
        (ntohl(address.s_addr) >> 24) != 127)
        return std::nullopt;
    char out[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, out, sizeof out);
    return out;
}

// All 16 bytes are compared, so a long spelling such as "0:0:0:0:0:0:0:1" also passes and comes
// back as "::1".
std::optional<std::string> ipv6Loopback(const std::string& text) {
    in6_addr address{};
    if (hasNul(text) || inet_pton(AF_INET6, text.c_str(), &address) != 1 ||
        std::memcmp(&address, &in6addr_loopback, sizeof address) != 0)
        return std::nullopt;
    return "::1";
}

// "host[:port]" with host "localhost", an IPv4 loopback address or "[::1]": the port, 0 when
// none is written; nothing when the host is not a loopback one or the port not a number.
std::optional<int> loopbackAuthorityPort(std::string_view authority) {
    std::string_view host = authority;
    std::string_view port;
    bool bracketed = false;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        // For "[::1]:8443" close is 4, so host is "::1", rest is ":8443" and port is "8443".
        host = authority.substr(1, close - 1);
        const auto rest = authority.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':'))
            return std::nullopt;
        // A lone colon, as in "[::1]:", is refused here, so that an empty port can later mean that
        // none was written.
        port = rest.empty() ? rest : rest.substr(1);
        if (!rest.empty() && port.empty())
            return std::nullopt;
        bracketed = true;
    } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        // An IPv6 address without brackets fails: "::1" splits at its first colon into an empty
        // host and the port ":1".
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (port.empty())
            return std::nullopt;
    }
    const std::string name(host);
    const bool loopback =
        bracketed ? ipv6Loopback(name).has_value()
                  : equalsIgnoringCase(name, "localhost") || ipv4Loopback(name).has_value();
    if (!loopback)
        return std::nullopt;
    if (port.empty())
        return 0;
    const auto value = number(port, 5);
    // Five digits still allow 99999, hence the range check. Refusing a written 0 keeps that value
    // free to mean "no port".
    if (!value || *value < 1 || *value > 65535)
        return std::nullopt;
    return static_cast<int>(*value);
}

Verdict refuse(int status, const char* text, std::string reason) {
    return {status, text, std::move(reason), 0};
}

// "Name: value" for the log, the value made safe.
std::string quoted(const char* name, const std::string& value) {
    return std::string(name) + ": " + logSafe(value, 120);
}

} // namespace

std::optional<std::string> loopbackAddress(std::string_view text) {
    // inet_pton needs a terminated string, which a string_view does not promise.
    const std::string address(text);
    if (auto v4 = ipv4Loopback(address))
        return v4;
    return ipv6Loopback(address);
}

bool isLoopbackHost(std::string_view host, int port) {
    const auto written = loopbackAuthorityPort(host);
    // With port 8080, "localhost" and "localhost:8080" pass and "localhost:9090" does not.
    return written && (*written == 0 || *written == port);
}

bool isOwnOrigin(std::string_view origin, std::string_view scheme, int port) {
    // The origin "null" has no separator and so is refused.
    const auto separator = origin.find("://");
    if (separator == std::string_view::npos ||
        !equalsIgnoringCase(origin.substr(0, separator), scheme))
        return false;
    const auto written = loopbackAuthorityPort(origin.substr(separator + 3));
    if (!written)
        return false;
    const int defaultPort = scheme == "https" ? 443 : 80;
    return (*written == 0 ? defaultPort : *written) == port;
}

Verdict screenRequest(const httplib::Request& req, std::string_view scheme, int port) {
    const bool post = req.method == "POST";
    if (!post && req.method != "GET" && req.method != "HEAD")
        return refuse(405, "Método no permitido", "method " + logSafe(req.method, 20));

    // The headers are counted before one is read, because get_header_value returns a single value
    // and would hide a second one.
    if (req.get_header_value_count("Host") != 1)
        return refuse(421, "Este servicio solo atiende a 127.0.0.1, [::1] o localhost",
                      req.has_header("Host") ? "several Host headers" : "no Host header");
    const std::string host = req.get_header_value("Host");
    if (!isLoopbackHost(host, port))
        return refuse(421, "Este servicio solo atiende a 127.0.0.1, [::1] o localhost",
                      quoted("Host", host));

    // A browser names the page that sends a request; only this service's own pages may.
    if (const auto origins = req.get_header_value_count("Origin"); origins > 0) {
        const std::string origin = req.get_header_value("Origin");
        if (origins > 1 || !isOwnOrigin(origin, scheme, port))
            return refuse(403, "Origen no permitido",
                          origins > 1 ? "several Origin headers" : quoted("Origin", origin));
    }

    // Bodies come whole, in plain bytes, with their length announced.
    if (req.has_header("Transfer-Encoding"))
        return refuse(411, "Se requiere Content-Length",
                      quoted("Transfer-Encoding", req.get_header_value("Transfer-Encoding")));
    if (const auto encodings = req.get_header_value_count("Content-Encoding"); encodings > 0) {
        const std::string encoding = req.get_header_value("Content-Encoding");
        if (encodings > 1 || !equalsIgnoringCase(encoding, "identity"))
            return refuse(415, "No se admiten cuerpos comprimidos",
                          encodings > 1 ? "several Content-Encoding headers"
                                        : quoted("Content-Encoding", encoding));
    }
    const auto lengths = req.get_header_value_count("Content-Length");
    if (lengths == 0)
        return post ? refuse(411, "Se requiere Content-Length", "no Content-Length") : Verdict{};
    const std::string lengthText = req.get_header_value("Content-Length");
    const auto length = number(lengthText, 19);
    // The order of the tests matters: length is read only once it is known to hold a number. A GET
    // with "Content-Length: 0" passes; with 5 it gets 400.
    if (lengths > 1 || !length || (!post && *length != 0))
        return refuse(400, "Solicitud no válida",
                      lengths > 1 ? "several Content-Length headers"
                                  : quoted("Content-Length", lengthText));
    // 4194304 bytes pass and 4194305 do not. The text can go into the reason as it is, since
    // number() has accepted it as digits.
    if (*length > kMaxBodyBytes)
        return refuse(413, "El cuerpo de la solicitud supera 4 MiB",
                      "Content-Length: " + lengthText + " over 4 MiB");
    return {0, "", {}, static_cast<std::size_t>(*length)};
}

} // namespace demo
