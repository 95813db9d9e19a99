#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kelpa::platform {

// Signs requests the way OAuth 1.0a asks (HMAC-SHA1 over the method, the normalised address
// and every parameter) and writes the Authorization header. The Twitter kit signs each of its
// calls with it.
class OAuth1Signer {
public:
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    struct Credentials {
        std::string consumerKey;
        std::string consumerSecret;
        // Empty before there is a token (the request-token step).
        std::string token;
        std::string tokenSecret;
    };

    // The oauth_* parameters of one signed request: the fixed ones, plus `extra` (oauth_callback,
    // oauth_verifier), without the signature. Sorted as they go into the header.
    static Parameters protocolParameters(const Credentials& credentials, const Parameters& extra,
                                         const std::string& nonce, std::int64_t timestamp);
    // The signature base string. `url` may carry a query: its parameters are signed as well.
    // `parameters` are the request's own (query and form body) and the protocol's, unencoded.
    static std::string baseString(const std::string& method, const std::string& url, const Parameters& parameters);
    // The base64 HMAC-SHA1 of the base string, keyed with both secrets.
    static std::string signature(const std::string& baseString, const Credentials& credentials);

    // The Authorization header's value ("OAuth oauth_consumer_key=..., ...").
    static std::string authorization(const std::string& method, const std::string& url,
                                     const Parameters& requestParameters, const Credentials& credentials,
                                     const Parameters& extra, const std::string& nonce, std::int64_t timestamp);
    // The same with a fresh nonce and the current time.
    static std::string authorization(const std::string& method, const std::string& url,
                                     const Parameters& requestParameters, const Credentials& credentials,
                                     const Parameters& extra = {});
};

}  // namespace kelpa::platform
