/*
 * Signs requests with OAuth 1.0 HMAC-SHA1. protocolParameters builds the oauth_ fields, and
 * baseString joins the method, the normalised address and every parameter, encoded and sorted.
 * signature keys HMAC-SHA1 with the two secrets and base64-encodes the digest, and authorization
 * runs these in order and formats the header value. The overload without nonce and timestamp
 * supplies a random nonce and the current Unix time; the other takes both from the caller.
 */
#include "platform/kits/OAuth1Signer.h"

#include "platform/FormEncoding.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>

namespace kelpa::platform {

namespace {

using OAuthEncode = std::string (*)(std::string_view);
// Every encoding in the signature uses FormEncoding's percent-encoding.
constexpr OAuthEncode oauthEncode = &FormEncoding::percentEncode;

std::string oauthLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Scheme and host in oauthLower case, the default port dropped, no query or fragment.
std::string oauthNormalisedAddress(const std::string& url) {
    const auto end = url.find_first_of("?#");
    const std::string address = url.substr(0, end);
    const auto schemeEnd = address.find("://");
    if (schemeEnd == std::string::npos) return address;
    const std::string scheme = oauthLower(address.substr(0, schemeEnd));
    const auto pathStart = address.find('/', schemeEnd + 3);
    std::string authority = oauthLower(address.substr(schemeEnd + 3, pathStart - schemeEnd - 3));
    const std::string path = pathStart == std::string::npos ? "/" : address.substr(pathStart);
    // Only the scheme's own default port is dropped; ":8080", or ":443" on http, stays.
    if ((scheme == "http" && authority.ends_with(":80")) || (scheme == "https" && authority.ends_with(":443")))
        authority.erase(authority.rfind(':'));
    return scheme + "://" + authority + path;
}

// A 20-byte SHA-1 digest gives 28 characters, padding included.
std::string oauthBase64(const unsigned char* data, int size) {
    std::string out(static_cast<std::size_t>(4 * ((size + 2) / 3)), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, size);
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::string oauthFreshNonce() {
    // 16 random bytes become 32 lowercase hex characters.
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        // Only uniqueness matters here; the clock is a fair second choice.
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        // The fallback spreads the 8 bytes of the clock count over all 16, so bytes i and i+8 are
        // equal.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(now >> (i % 8 * 8));
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string nonce;
    for (unsigned char b : bytes) {
        nonce += kHex[b >> 4];
        nonce += kHex[b & 0xF];
    }
    return nonce;
}

}  // namespace

OAuth1Signer::Parameters OAuth1Signer::protocolParameters(const Credentials& credentials, const Parameters& extra,
                                                          const std::string& nonce, std::int64_t timestamp) {
    // Five fixed fields, then oauth_token only when a token is set, then extra; sorting pairs
    // orders them by name, then by value.
    Parameters parameters = {{"oauth_consumer_key", credentials.consumerKey},
                             {"oauth_nonce", nonce},
                             {"oauth_signature_method", "HMAC-SHA1"},
                             {"oauth_timestamp", std::to_string(timestamp)},
                             {"oauth_version", "1.0"}};
    if (!credentials.token.empty()) parameters.emplace_back("oauth_token", credentials.token);
    parameters.insert(parameters.end(), extra.begin(), extra.end());
    std::sort(parameters.begin(), parameters.end());
    return parameters;
}

std::string OAuth1Signer::baseString(const std::string& method, const std::string& url, const Parameters& parameters) {
    Parameters encoded;
    // Parameters in the address's own query are decoded and signed too, leaving out any fragment.
    if (const auto question = url.find('?'); question != std::string::npos) {
        const auto query = url.substr(question + 1, url.find('#') - question - 1);
        for (auto& [name, value] : FormEncoding::decode(query)) encoded.emplace_back(oauthEncode(name), oauthEncode(value));
    }
    // Names and values are encoded before sorting, so the order follows the encoded text.
    for (const auto& [name, value] : parameters) encoded.emplace_back(oauthEncode(name), oauthEncode(value));
    // Sorted by encoded name, then encoded value.
    std::sort(encoded.begin(), encoded.end());
    std::string normalised;
    for (const auto& [name, value] : encoded) {
        if (!normalised.empty()) normalised += '&';
        normalised += name + "=" + value;
    }
    std::string upperMethod = method;
    std::transform(upperMethod.begin(), upperMethod.end(), upperMethod.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    // The method is uppercased, and the address and the joined parameter string are each
    // percent-encoded once more before the three parts are joined with "&".
    return upperMethod + "&" + oauthEncode(oauthNormalisedAddress(url)) + "&" + oauthEncode(normalised);
}

std::string OAuth1Signer::signature(const std::string& baseString, const Credentials& credentials) {
    // An empty token secret still leaves the "&", since the key is always the consumer secret,
    // "&", then the token secret.
    const std::string key = oauthEncode(credentials.consumerSecret) + "&" + oauthEncode(credentials.tokenSecret);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(baseString.data()),
         baseString.size(), digest, &length);
    return oauthBase64(digest, static_cast<int>(length));
}

std::string OAuth1Signer::authorization(const std::string& method, const std::string& url,
                                        const Parameters& requestParameters, const Credentials& credentials,
                                        const Parameters& extra, const std::string& nonce, std::int64_t timestamp) {
    auto protocol = protocolParameters(credentials, extra, nonce, timestamp);
    // Request parameters take part in the signature but do not go into the header.
    Parameters all = requestParameters;
    all.insert(all.end(), protocol.begin(), protocol.end());
    protocol.emplace_back("oauth_signature", signature(baseString(method, url, all), credentials));
    // Only protocol fields, extra and the signature appear in the header: sorted, with each name
    // and value encoded and the value quoted, separated by ", ".
    std::sort(protocol.begin(), protocol.end());
    std::string header = "OAuth ";
    for (std::size_t i = 0; i < protocol.size(); ++i) {
        if (i > 0) header += ", ";
        header += oauthEncode(protocol[i].first) + "=\"" + oauthEncode(protocol[i].second) + "\"";
    }
    return header;
}

std::string OAuth1Signer::authorization(const std::string& method, const std::string& url,
                                        const Parameters& requestParameters, const Credentials& credentials,
                                        const Parameters& extra) {
    // Seconds since the system clock's epoch, with a fresh nonce on every call.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return authorization(method, url, requestParameters, credentials, extra, oauthFreshNonce(), now);
}

}  // namespace kelpa::platform
