#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/asio/ip/network_v4.hpp>
#include <boost/asio/ip/network_v6.hpp>

namespace kelpa::server {

// The proxies (a TLS terminator, a load balancer) whose word on the client's address is
// taken: for a connection from one of them, the client is the right-most address in
// X-Forwarded-For that is not itself a trusted proxy. From anybody else the header is
// ignored, so nobody picks their own address for the limits per address.
class TrustedProxies {
public:
    using Network = std::variant<boost::asio::ip::network_v4, boost::asio::ip::network_v6>;

    // "10.0.0.0/8", "::1/128", or a single address; none when malformed.
    static std::optional<Network> parse(std::string_view cidr);

    void add(Network network) { networks_.push_back(network); }
    bool empty() const { return networks_.empty(); }
    bool trusts(std::string_view address) const;
    // The client's address for a connection from `peer` that carried this X-Forwarded-For
    // (possibly empty).
    std::string clientAddress(const std::string& peer, std::string_view forwardedFor) const;

private:
    std::vector<Network> networks_;
};

}  // namespace kelpa::server
