/*
 * Decides which peers may speak for a client and which client address to believe. Networks are
 * stored in canonical CIDR form, IPv4 and IPv6 apart, and an address is inside a network when
 * cutting it to that network's prefix gives the same network. clientAddress walks X-Forwarded-For
 * from the right, believing each hop only while the hop after it is trusted.
 */
#include "server/http/TrustedProxies.h"

#include <boost/asio/ip/address.hpp>

namespace kelpa::server {
namespace {

namespace ip = boost::asio::ip;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// An address as proxies write it: IPv6 may come in brackets, IPv4 with a port.
std::optional<ip::address> addressOf(std::string_view text) {
    text = trimmed(text);
    // [2001:db8::1]:443 loses its brackets and port; an unclosed bracket is invalid.
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        text = text.substr(1, close - 1);
    } else if (const auto colon = text.find(':'); colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
        text = text.substr(0, colon);
    }
    boost::system::error_code ec;
    auto address = ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    // IPv4 reached over an IPv6 socket reads as ::ffff:a.b.c.d.
    if (address.is_v6() && address.to_v6().is_v4_mapped()) return ip::make_address_v4(ip::v4_mapped, address.to_v6());
    return address;
}

}  // namespace

std::optional<TrustedProxies::Network> TrustedProxies::parse(std::string_view cidr) {
    cidr = trimmed(cidr);
    const auto slash = cidr.find('/');
    const auto address = addressOf(cidr.substr(0, slash));
    if (!address) return std::nullopt;
    // Without a slash the entry is a single host: /32 or /128.
    int prefix = address->is_v4() ? 32 : 128;
    if (slash != std::string_view::npos) {
        const auto bits = cidr.substr(slash + 1);
        if (bits.empty() || bits.size() > 3 || bits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        prefix = std::stoi(std::string(bits));
        if (prefix > (address->is_v4() ? 32 : 128)) return std::nullopt;
    }
    if (address->is_v4())
        return ip::make_network_v4(address->to_v4(), static_cast<unsigned short>(prefix)).canonical();
    return ip::make_network_v6(address->to_v6(), static_cast<unsigned short>(prefix)).canonical();
}

bool TrustedProxies::trusts(std::string_view text) const {
    const auto address = addressOf(text);
    if (!address) return false;
    for (const auto& network : networks_) {
        // Inside when the address cut to the network's prefix is the network (kept canonical).
        if (const auto* v4 = std::get_if<ip::network_v4>(&network)) {
            if (address->is_v4() && ip::make_network_v4(address->to_v4(), v4->prefix_length()).canonical() == *v4)
                return true;
        } else if (const auto* v6 = std::get_if<ip::network_v6>(&network)) {
            if (address->is_v6() && ip::make_network_v6(address->to_v6(), v6->prefix_length()).canonical() == *v6)
                return true;
        }
    }
    return false;
}

std::string TrustedProxies::clientAddress(const std::string& peer, std::string_view forwardedFor) const {
    // An empty header or an untrusted peer leaves the peer as the client.
    if (forwardedFor.empty() || !trusts(peer)) return peer;
    // Walk from the right: each trusted hop vouches for the one before it.
    std::string client = peer;
    while (!forwardedFor.empty()) {
        const auto comma = forwardedFor.rfind(',');
        const auto hop = comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
        forwardedFor = comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(0, comma);
        const auto address = addressOf(hop);
        if (!address) return client;  // garbage: stop at the last hop that was vouched for
        client = address->to_string();
        if (!trusts(client)) return client;
    }
    // When every hop is trusted, the leftmost one is the client.
    return client;
}

}  // namespace kelpa::server
