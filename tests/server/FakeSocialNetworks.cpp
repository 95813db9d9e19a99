/*
 * A loopback HTTP server that answers like the Facebook token-debug endpoint and the Twitter
 * verify-credentials endpoint. Tests issue tokens with facebookToken and twitterToken, revoke
 * them, or make every request answer 503 with setDown; all of this state lives in maps and flags
 * guarded by mutex_, because answer runs on the server's thread. writeConfig points a social.json
 * at this server's url(). Facebook checks compare the app token and look up the issued token.
 * Twitter checks parse the OAuth header and recompute the request's signature with OAuth1Signer,
 * comparing it to the one sent.
 */
#include "tests/server/FakeSocialNetworks.h"

#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "platform/kits/OAuth1Signer.h"

namespace kelpa::server::testing {
namespace {

using kelpa::testing::LoopbackHttpServer;
using nlohmann::json;

// "%2B" becomes '+', and a bare '+' becomes a space; a '%' without two following characters is
// copied as it stands.
std::string percentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i] == '+' ? ' ' : text[i]);
        }
    }
    return out;
}

// Splits on '&' and keeps only pairs with '='; for a repeated key the last value wins. An empty
// query or a trailing '&' yields an empty piece, which is skipped. For example, "a=1&b&c=%20"
// gives {a: "1", c: " "}.
std::map<std::string, std::string> queryOf(const std::string& query) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start <= query.size()) {
        const auto end = std::min(query.find('&', start), query.size());
        const auto pair = query.substr(start, end - start);
        const auto equals = pair.find('=');
        if (equals != std::string::npos) fields[percentDecode(pair.substr(0, equals))] = percentDecode(pair.substr(equals + 1));
        start = end + 1;
    }
    return fields;
}

LoopbackHttpServer::Reply reply(int status, const json& body) { return {status, body.dump()}; }

}  // namespace

// The server calls answer for each raw request it receives.
FakeSocialNetworks::FakeSocialNetworks()
    : server_([this](const std::string& raw) { return answer(raw); }) {}

std::string FakeSocialNetworks::facebookToken(const std::string& userID, const std::string& app) {
    std::lock_guard lock(mutex_);
    // The counter makes every token unique, even for the same user; the third token issued for
    // user "42" is "EAA3x42".
    const std::string token = "EAA" + std::to_string(++issued_) + "x" + userID;
    facebook_[token] = {userID, app, {}, true};
    return token;
}

std::pair<std::string, std::string> FakeSocialNetworks::twitterToken(const std::string& userID) {
    std::lock_guard lock(mutex_);
    const std::string token = std::to_string(++issued_) + "-tw";
    // The secret contains '+' and '/', characters that percent-encoding must change, so the
    // signature check depends on the signer encoding the secret.
    const std::string secret = "secret+/" + std::to_string(issued_);
    twitter_[token] = {userID, {}, secret, true};
    return {token, secret};
}

void FakeSocialNetworks::revoke(const std::string& token) {
    std::lock_guard lock(mutex_);
    // The token is looked for in both maps; an unknown token changes nothing.
    for (auto* issued : {&facebook_, &twitter_}) {
        if (auto it = issued->find(token); it != issued->end()) it->second.valid = false;
    }
}

void FakeSocialNetworks::setDown(bool down) {
    std::lock_guard lock(mutex_);
    down_ = down;
}

// Only the requested networks get a section, and both sections point at this server's url(); any
// earlier social.json in `dir` is replaced.
std::string FakeSocialNetworks::writeConfig(const std::string& dir, bool facebook, bool twitter) const {
    json config = json::object();
    if (facebook) config["facebook"] = {{"appID", kAppID}, {"appSecret", kAppSecret}, {"graphURL", url()}};
    if (twitter)
        config["twitter"] = {{"consumerKey", kConsumerKey}, {"consumerSecret", kConsumerSecret}, {"apiURL", url()}};
    const std::string path = dir + "/social.json";
    std::ofstream(path) << config.dump(2);
    return path;
}

LoopbackHttpServer::Reply FakeSocialNetworks::answer(const std::string& raw) {
    {
        std::lock_guard lock(mutex_);
        // The lock is released at the end of this block, before routing, because facebook and
        // twitter take mutex_ themselves.
        if (down_) return {503, "{}"};
    }
    const auto line = LoopbackHttpServer::requestLine(raw);
    const auto firstSpace = line.find(' ');
    // The target lies between the first and last space of the request line: "GET /debug_token?x=1
    // HTTP/1.1" gives "/debug_token?x=1".
    const auto target = line.substr(firstSpace + 1, line.rfind(' ') - firstSpace - 1);
    const auto question = target.find('?');
    const auto path = target.substr(0, question);
    const auto query = question == std::string::npos ? std::string() : target.substr(question + 1);
    // Only GET requests on these two paths are served; any other method or path gets 404.
    if (line.starts_with("GET ") && path == "/debug_token") return facebook(query);
    if (line.starts_with("GET ") && path == "/1.1/account/verify_credentials.json") return twitter(raw, target);
    return reply(404, {{"error", "no such endpoint"}});
}

LoopbackHttpServer::Reply FakeSocialNetworks::facebook(const std::string& query) {
    auto fields = queryOf(query);
    // The app token must be "appID|appSecret"; a mismatch is refused with code 190 before the
    // user's token is looked at.
    if (fields["access_token"] != std::string(kAppID) + "|" + kAppSecret)
        return reply(400, {{"error", {{"message", "Invalid OAuth access token."}, {"code", 190}}}});
    std::lock_guard lock(mutex_);
    const auto it = facebook_.find(fields["input_token"]);
    if (it == facebook_.end())
        return reply(400, {{"error", {{"message", "Invalid OAuth access token - Cannot parse access token"}}}});
    // A revoked token is still found, and it is reported with is_valid false rather than as an
    // error.
    return reply(200, {{"data",
                        {{"app_id", it->second.app},
                         {"type", "USER"},
                         {"is_valid", it->second.valid},
                         {"user_id", it->second.userID}}}});
}

LoopbackHttpServer::Reply FakeSocialNetworks::twitter(const std::string& raw, const std::string& target) {
    const auto head = LoopbackHttpServer::headOf(raw);
    std::smatch header;
    // The header is searched for after a CRLF, so only a header line can match, and the header
    // name must be spelled exactly this way.
    if (!std::regex_search(head, header, std::regex("\r\nAuthorization: OAuth ([^\r]*)")))
        return reply(400, {{"errors", {{{"code", 215}, {"message", "Bad Authentication data."}}}}});
    std::map<std::string, std::string> oauth;
    const std::string parameters = header[1];
    const std::regex pair("([a-z_]+)=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(parameters.begin(), parameters.end(), pair); it != std::sregex_iterator(); ++it)
        oauth[(*it)[1]] = percentDecode((*it)[2]);
    const auto unauthorized = reply(401, {{"errors", {{{"code", 32}, {"message", "Could not authenticate you."}}}}});
    std::lock_guard lock(mutex_);
    const auto issued = twitter_.find(oauth["oauth_token"]);
    // An unknown token, a revoked token and a wrong consumer key all give the same 401, before any
    // signature is computed.
    if (issued == twitter_.end() || !issued->second.valid || oauth["oauth_consumer_key"] != kConsumerKey)
        return unauthorized;
    const auto question = target.find('?');
    using platform::OAuth1Signer;
    const OAuth1Signer::Credentials credentials{kConsumerKey, kConsumerSecret, issued->first, issued->second.secret};
    // The protocol parameters are rebuilt from the client's own nonce and timestamp, with a
    // missing timestamp taken as 0. The query's fields are added to them, and the base string uses
    // url() plus the path without the query.
    auto signedParameters = OAuth1Signer::protocolParameters(
        credentials, {}, oauth["oauth_nonce"], std::stoll(oauth["oauth_timestamp"].empty() ? "0" : oauth["oauth_timestamp"]));
    for (const auto& [name, value] : queryOf(question == std::string::npos ? "" : target.substr(question + 1)))
        signedParameters.emplace_back(name, value);
    const auto expected = OAuth1Signer::signature(
        OAuth1Signer::baseString("GET", url() + target.substr(0, question), signedParameters), credentials);
    // The decoded signature from the header must equal the recomputed one exactly.
    if (oauth["oauth_signature"] != expected) return unauthorized;
    return reply(200, {{"id_str", issued->second.userID}, {"screen_name", "someone"}});
}

}  // namespace kelpa::server::testing
