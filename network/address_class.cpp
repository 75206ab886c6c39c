/*
 * Sorts IP addresses into classes such as loopback, private or public. Both entry points reduce
 * their input to an IPv4 number in host byte order or sixteen IPv6 bytes in network order, then
 * hand it to the same two classifiers, so a socket address and a written host agree. Nothing is
 * resolved and no state is kept.
 */
#include "address_class.h"

#include <arpa/inet.h>
#include <array>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {
using Address = HttpRequest::Address;

bool inRange(std::uint32_t ip, std::uint32_t network, int bits) {
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t(0) << (32 - bits);
    return (ip & mask) == network;
}

Address ipv4Class(std::uint32_t ip) {
    if (inRange(ip, 0x7f000000, 8))
        return Address::Loopback;
    if (inRange(ip, 0x0a000000, 8) || inRange(ip, 0xac100000, 12) || inRange(ip, 0xc0a80000, 16) ||
        inRange(ip, 0x64400000, 10))
        return Address::Private;
    if (inRange(ip, 0xa9fe0000, 16))
        return Address::LinkLocal;
    if (inRange(ip, 0xe0000000, 4))
        return Address::Multicast;
    if (inRange(ip, 0x00000000, 8))
        return Address::Unspecified;
    // Documentation, benchmarking, protocol assignments, 240/4 and broadcast are no one's.
    if (inRange(ip, 0xc0000000, 24) || inRange(ip, 0xc0000200, 24) || inRange(ip, 0xc6336400, 24) ||
        inRange(ip, 0xcb007100, 24) || inRange(ip, 0xc6120000, 15) || inRange(ip, 0xf0000000, 4))
        return Address::Reserved;
    // IPv4 is decided by exclusion: what no range above claims is Public, whereas ipv6Class ends
    // in Reserved.
    return Address::Public;
}

Address ipv6Class(const std::array<std::uint8_t, 16>& ip) {
    static constexpr std::array<std::uint8_t, 12> kMapped = {0, 0, 0, 0, 0,    0,
                                                             0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(ip.data(), kMapped.data(), kMapped.size()) == 0)
        return ipv4Class(std::uint32_t(ip[12]) << 24 | std::uint32_t(ip[13]) << 16 |
                         std::uint32_t(ip[14]) << 8 | ip[15]);
    bool zeroHead = true;
    for (int i = 0; i < 15; ++i)
        zeroHead = zeroHead && ip[size_t(i)] == 0;
    if (zeroHead && ip[15] == 0)
        return Address::Unspecified;
    if (zeroHead && ip[15] == 1)
        return Address::Loopback;
    if ((ip[0] & 0xfe) == 0xfc)
        return Address::Private;
    // The prefix is ten bits long, so febf:: still matches while fec0:: does not.
    if (ip[0] == 0xfe && (ip[1] & 0xc0) == 0x80)
        return Address::LinkLocal;
    if (ip[0] == 0xff)
        return Address::Multicast;
    // 2000::/3 is the global unicast space, less documentation's 2001:db8::/32.
    if ((ip[0] & 0xe0) == 0x20 &&
        !(ip[0] == 0x20 && ip[1] == 0x01 && ip[2] == 0x0d && ip[3] == 0xb8))
        return Address::Public;
    return Address::Reserved;
}
} // namespace

HttpRequest::Address addressClass(const sockaddr& address) {
    if (address.sa_family == AF_INET) {
        sockaddr_in in{};
        std::memcpy(&in, &address, sizeof in);
        return ipv4Class(ntohl(in.sin_addr.s_addr));
    }
    if (address.sa_family == AF_INET6) {
        sockaddr_in6 in6{};
        // sockaddr_in6 is larger than sockaddr, so the reference must lie in storage that holds
        // the whole structure.
        std::memcpy(&in6, &address, sizeof in6);
        std::array<std::uint8_t, 16> ip{};
        std::memcpy(ip.data(), &in6.sin6_addr, ip.size());
        return ipv6Class(ip);
    }
    return Address::Reserved;
}

std::optional<HttpRequest::Address> literalAddressClass(const QString& host) {
    QString bare = host;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    const QByteArray text = bare.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return ipv4Class(ntohl(v4.s_addr));
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) == 1) {
        std::array<std::uint8_t, 16> ip{};
        std::memcpy(ip.data(), &v6, ip.size());
        return ipv6Class(ip);
    }
    const QString name = bare.toLower();
    // The dot in the suffix keeps a name like "notlocalhost" out.
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")))
        return Address::Loopback;
    return std::nullopt;
}
