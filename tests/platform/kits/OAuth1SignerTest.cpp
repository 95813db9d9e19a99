// The OAuth 1.0a signer against the worked examples of RFC 5849 and Twitter's documentation.
#include "platform/kits/OAuth1Signer.h"

#include <gtest/gtest.h>

namespace kelpa::platform {
namespace {

// The signer upper-cases the method, lower-cases the host, drops the default port and the query,
// and merges the query's decoded parameters with the given ones. Each name and value is encoded
// and sorted by name, then by value, as a3 shows.
TEST(OAuth1Signer, RfcExampleBaseStringSortsEncodesAndNormalises) {
    // Query and form parameters, repeated names, an empty value, a default port and upper-case host.
    const OAuth1Signer::Parameters parameters = {{"c2", ""},
                                                 {"a3", "2 q"},
                                                 {"oauth_consumer_key", "9djdj82h48djs9d2"},
                                                 {"oauth_token", "kkg2d1bg8f75shh5"},
                                                 {"oauth_signature_method", "HMAC-SHA1"},
                                                 {"oauth_timestamp", "137131201"},
                                                 {"oauth_nonce", "7d8f3e4a"}};
    // Values end up encoded twice, once on their own and once inside the joined string, so "2 q"
    // becomes 2%2520q.
    EXPECT_EQ(OAuth1Signer::baseString("post", "http://EXAMPLE.COM:80/request?b5=%3D%253D&a3=a&c%40=&a2=r%20b",
                                       parameters),
              "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%253D%25253D%26c%2540%"
              "3D%26c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%26oauth_signature_method%3DHMAC-"
              "SHA1%26oauth_timestamp%3D137131201%26oauth_token%3Dkkg2d1bg8f75shh5");
}

// The protocol parameters are built from the credentials, the nonce and the timestamp with no
// extra parameters. Appended to the request's own parameter, they give the base string that is
// signed.
TEST(OAuth1Signer, TwitterExampleSignatureAndHeader) {
    const OAuth1Signer::Credentials credentials = {"xvz1evFS4wEEPTGEFPHBog", "kAzPIfP79Ty20p7aeg5IA8N2EOpkZ0VliBBeS8T7aCc",
                                                   "379629081-TrCcUDmFiGpMDrEGElAFRpVFFO2IwXVlP3tqZFKd",
                                                   "LswwdoUaIvS8ltyTt5jkRh4J50vUPVVHtR2YPi5kE"};
    const OAuth1Signer::Parameters request = {{"status", "Hello Ladies + Gentlemen, a signed OAuth request!"}};
    const std::string url = "https://api.twitter.com/1.1/statuses/update.json?include_entities=true";
    const std::string nonce = "kYjzVBB8Y0ZFabxSWbWovY3uYSQ2pTgmZeNu2VS4cg";
    auto all = request;
    // These add consumer key, nonce, signature method, timestamp, token and version, as the
    // expected base string shows.
    for (auto& parameter : OAuth1Signer::protocolParameters(credentials, {}, nonce, 1318622958)) all.push_back(parameter);
    const auto base = OAuth1Signer::baseString("POST", url, all);
    EXPECT_EQ(base,
              "POST&https%3A%2F%2Fapi.twitter.com%2F1.1%2Fstatuses%2Fupdate.json&include_entities%3Dtrue%26oauth_consumer_"
              "key%3Dxvz1evFS4wEEPTGEFPHBog%26oauth_nonce%3DkYjzVBB8Y0ZFabxSWbWovY3uYSQ2pTgmZeNu2VS4cg%26oauth_signature_"
              "method%3DHMAC-SHA1%26oauth_timestamp%3D1318622958%26oauth_token%3D370773112-"
              "GmHxMAgYyLbNEtIKZeRNFsMKPR9EyMZeS9weJAEb%26oauth_version%3D1.0%26status%3DHello%2520Ladies%2520%252B%"
              "2520Gentlemen%252C%2520a%2520signed%2520OAuth%2520request%2521");
    // The signature is Base64 text; in the header below, its + and = appear percent-encoded.
    EXPECT_EQ(OAuth1Signer::signature(base, credentials), "hCbJxJn+pNGYRuCBiP3C0vFmvIj=");
    // authorization does all of this in one call. The header holds only the protocol parameters
    // and the signature, sorted by name and each encoded and quoted, not the request's status
    // parameter.
    EXPECT_EQ(OAuth1Signer::authorization("POST", url, request, credentials, {}, nonce, 1318622958),
              "OAuth oauth_consumer_key=\"xvz1evFS4wEEPTGEFPHBog\", "
              "oauth_nonce=\"kYjzVBB8Y0ZFabxSWbWovY3uYSQ2pTgmZeNu2VS4cg\", "
              "oauth_signature=\"hCtSmYh%2BiHYCEqBWrE7C7hYmtUk%3D\", oauth_signature_method=\"HMAC-SHA1\", "
              "oauth_timestamp=\"1318622958\", "
              "oauth_token=\"379629081-TrCcUDmFiGpMDrEGElAFRpVFFO2IwXVlP3tqZFKd\", oauth_version=\"1.0\"");
}

TEST(OAuth1Signer, TheRequestTokenStepSignsWithoutATokenAndCarriesTheCallback) {
    // The credentials carry no token, so no oauth_token is sent, while the extra callback
    // parameter appears in the header.
    const auto header = OAuth1Signer::authorization("POST", "https://api.twitter.com/oauth/request_token", {},
                                                    {"key", "secret", {}, {}}, {{"oauth_callback", "oob"}}, "n", 1);
    EXPECT_NE(header.find("oauth_callback=\"oob\""), std::string::npos) << header;
    EXPECT_EQ(header.find("oauth_token="), std::string::npos) << header;
    // Fresh nonces differ between two requests.
    EXPECT_NE(OAuth1Signer::authorization("GET", "https://x.test/a", {}, {"k", "s", "t", "u"}),
              OAuth1Signer::authorization("GET", "https://x.test/a", {}, {"k", "s", "t", "u"}));
}

}  // namespace
}  // namespace kelpa::platform
