/*
 * Confirms a social sign-in by calling Twitter's verify_credentials endpoint, signing the request
 * with OAuth 1 from the app's consumer key and secret and the user's token pair. The proof is
 * confirmed only when the account id returned matches the claimed social ID. Outages and rate
 * limiting are reported as unreachable rather than rejected.
 */
#include "server/social/TwitterVerifier.h"

#include <nlohmann/json.hpp>

#include "platform/kits/OAuth1Signer.h"
#include "server/http/OutboundHttp.h"

namespace kelpa::server {

using platform::OAuth1Signer;

TwitterVerifier::TwitterVerifier(Settings settings) : settings_(std::move(settings)) {}

SocialVerifier::Verdict TwitterVerifier::verify(const SocialProof& proof) const {
    const std::string address = settings_.apiURL + "/1.1/account/verify_credentials.json";
    // These parameters are signed and must be the same as the query string appended to the address
    // below, or the signature would not match.
    const OAuth1Signer::Parameters query = {{"include_entities", "false"}, {"skip_status", "true"}};
    const auto authorization = OAuth1Signer::authorization(
        "GET", address, query, {settings_.consumerKey, settings_.consumerSecret, proof.token, proof.tokenSecret});
    const auto answer = OutboundHttp::exchange(address + "?include_entities=false&skip_status=true",
                                               {"Accept: application/json", "Authorization: " + authorization});
    // No answer, a server error or 429 (rate limited) says nothing about the token, so it yields
    // unreachable; every other non-200 status is a rejection.
    if (!answer || answer->status >= 500 || answer->status == 429) return Verdict::unreachable;
    if (answer->status != 200) return Verdict::rejected;
    // Parsing without exceptions yields a discarded value on bad JSON, which is_object turns into
    // a rejection.
    const auto reply = nlohmann::json::parse(answer->body, nullptr, false);
    if (!reply.is_object()) return Verdict::rejected;
    const auto id = reply.find("id_str");
    return id != reply.end() && id->is_string() && id->get<std::string>() == proof.socialID ? Verdict::confirmed
                                                                                            : Verdict::rejected;
}

}  // namespace kelpa::server
