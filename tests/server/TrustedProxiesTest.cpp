// Whose word on the client's address counts: only a trusted proxy's, and then only for the
// hops that a trusted proxy vouches for.
#include <gtest/gtest.h>

#include "server/http/TrustedProxies.h"

namespace kelpa::server {
namespace {

TEST(TrustedProxies, ParsesAddressesAndNetworks) {
    for (const char* good : {"10.0.0.0/8", "192.168.1.7", "127.0.0.1/32", "::1", "fd00::/8", "0.0.0.0/0"})
        EXPECT_TRUE(TrustedProxies::parse(good)) << good;
    for (const char* bad : {"", "10.0.0.0/33", "::1/129", "10.0.0/8", "10.0.0.0/", "10.0.0.0/x", "proxy.internal", "/8"})
        EXPECT_FALSE(TrustedProxies::parse(bad)) << bad;
}

TEST(TrustedProxies, TakesTheRightMostAddressNoTrustedProxyIs) {
    TrustedProxies proxies;
    for (const char* cidr : {"10.0.0.0/8", "127.0.0.1", "fd00::/8"}) proxies.add(*TrustedProxies::parse(cidr));
    const struct {
        const char* peer;
        const char* forwardedFor;
        const char* client;
    } cases[] = {
        {"203.0.113.9", "198.51.100.1", "203.0.113.9"},                 // not a proxy: the header is ignored
        {"127.0.0.1", "", "127.0.0.1"},                                 // a proxy that names nobody
        {"127.0.0.1", "198.51.100.1", "198.51.100.1"},                  // one proxy
        {"127.0.0.1", "1.2.3.4, 198.51.100.1", "198.51.100.1"},         // a client cannot prepend itself
        {"127.0.0.1", "198.51.100.1, 10.1.2.3", "198.51.100.1"},        // two proxies in a row
        {"127.0.0.1", "198.51.100.1:5123", "198.51.100.1"},             // with a port
        {"127.0.0.1", "[2001:db8::7]:443", "2001:db8::7"},              // IPv6 with a port
        {"127.0.0.1", "::ffff:198.51.100.1", "198.51.100.1"},           // IPv4 written as IPv6
        {"::ffff:127.0.0.1", "198.51.100.1", "198.51.100.1"},           // a proxy reached over IPv6
        {"fd00::2", "2001:db8::7", "2001:db8::7"},
        {"127.0.0.1", "10.1.2.3, 10.2.3.4", "10.1.2.3"},                // nothing but proxies: the first
        {"127.0.0.1", "1.2.3.4, nonsense", "127.0.0.1"},                // garbage: the last vouched-for hop
        {"127.0.0.1", "1.2.3.4, nonsense, 10.1.2.3", "10.1.2.3"},
    };
    for (const auto& c : cases) EXPECT_EQ(proxies.clientAddress(c.peer, c.forwardedFor), c.client) << c.peer << " / " << c.forwardedFor;
}

}  // namespace
}  // namespace kelpa::server
