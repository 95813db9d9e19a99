/*
 * Stands in for two social networks' sign-in services behind one loopback HTTP server, so sign-in
 * can be tested end to end. Each request reaches answer(), which logs its request line, can hang
 * up on demand, and routes by path: /oauth/ and /1.1/ to twitter(), /avatars/ to a fixed picture,
 * everything else to facebook() with query and body fields merged. The test sets the accounts and
 * the state of pending device codes. The handlers issue codes, tokens and PINs from one shared
 * counter and keep them in maps guarded by one mutex.
 */
#include "FakeSocialSignIn.h"

#include "platform/FormEncoding.h"
#include "platform/kits/OAuth1Signer.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>

namespace kelpa::testing {

namespace {

using nlohmann::json;
using platform::FormEncoding;
using platform::OAuth1Signer;
using Reply = LoopbackHttpServer::Reply;

Reply jsonReply(int status, const json& body) { return {status, body.dump()}; }
Reply formReply(int status, const FormEncoding::Fields& fields) {
    return {status, FormEncoding::encode(fields), "application/x-www-form-urlencoded"};
}
Reply graphError(long code, long subcode, const std::string& message) {
    return jsonReply(400, {{"error", {{"message", message}, {"type", "OAuthException"}, {"code", code},
                                      {"error_subcode", subcode}}}});
}
Reply notAuthenticated() {
    return jsonReply(401, {{"errors", {{{"code", 32}, {"message", "Could not authenticate you."}}}}});
}

// Decodes a form-encoded string into a map; when a name repeats, the later value wins.
std::map<std::string, std::string> fieldsOf(const std::string& encoded) {
    std::map<std::string, std::string> fields;
    for (auto& [name, value] : FormEncoding::decode(encoded)) fields[name] = value;
    return fields;
}

}  // namespace

// Built once and returned for every picture request; the length is passed explicitly because the
// literal contains zero bytes, where a plain C-string constructor would stop.
const std::string& FakeSocialSignIn::picture() {
    static const std::string png(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x10\x00\x00\x00\x10\x08\x02"
        "\x00\x00\x00\x90\x91\x68\x36\x00\x00\x00\x16\x49\x44\x41\x54\x78\xda\x63\x90\x28\xff\x44\x12\x62\x18\xd5"
        "\x30\xaa\x61\xf8\x6a\x00\x00\xd3\x84\x81\x10\x1d\x88\xe7\xd4\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
        79);
    return png;
}

FakeSocialSignIn::FakeSocialSignIn() : server_([this](const std::string& raw) { return answer(raw); }) {}

void FakeSocialSignIn::facebookAccount(const std::string& userID, const std::string& name, bool grantsEmail) {
    std::lock_guard lock(mutex_);
    // Later device logins sign in as this account; tokens already issued keep the copy made when
    // they were issued.
    facebookAccount_ = {userID, name, {}, grantsEmail, false, {}};
}

// Sets the state of each outstanding code whose user code matches, or of all of them when userCode
// is empty; codes already exchanged for a token are gone from codes_.
void FakeSocialSignIn::answerCode(CodeState state, const std::string& userCode) {
    std::lock_guard lock(mutex_);
    for (auto& [code, entry] : codes_) {
        if (userCode.empty() || entry.userCode == userCode) entry.state = state;
    }
}

std::vector<std::string> FakeSocialSignIn::userCodes() const {
    std::lock_guard lock(mutex_);
    return userCodes_;
}

int FakeSocialSignIn::polls() const {
    std::lock_guard lock(mutex_);
    return polls_;
}

void FakeSocialSignIn::twitterAccount(const std::string& userID, const std::string& name) {
    std::lock_guard lock(mutex_);
    // Request tokens copy this account when issued, so changing it does not affect a sign-in
    // already under way.
    twitterAccount_ = {userID, name, {}, true, false, {}};
}

std::string FakeSocialSignIn::latestPin() const {
    std::lock_guard lock(mutex_);
    return latestPin_;
}

void FakeSocialSignIn::setHangingUp(bool hangingUp) {
    std::lock_guard lock(mutex_);
    hangingUp_ = hangingUp;
}

std::vector<std::string> FakeSocialSignIn::requestLines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

// Both networks point at this same url(), which is why answer() routes by path alone.
std::string FakeSocialSignIn::writeServiceConfig(const std::string& dir) const {
    const json config = {
        {"facebook", {{"appID", kAppID}, {"appSecret", kAppSecret}, {"graphURL", url()}}},
        {"twitter", {{"consumerKey", kConsumerKey}, {"consumerSecret", kConsumerSecret}, {"apiURL", url()}}}};
    const std::string path = dir + "/service-social.json";
    std::ofstream(path) << config.dump(2);
    return path;
}

Reply FakeSocialSignIn::answer(const std::string& raw) {
    const auto line = LoopbackHttpServer::requestLine(raw);
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
        // The line is logged before the hang-up check, so hung-up requests are recorded too; the
        // lock is released before routing because facebook() and twitter() take mutex_ themselves.
        if (hangingUp_) return LoopbackHttpServer::hangUp();
    }
    const auto firstSpace = line.find(' ');
    const auto method = line.substr(0, firstSpace);
    // The target is what lies between the first and last spaces of "METHOD target VERSION".
    const auto target = line.substr(firstSpace + 1, line.rfind(' ') - firstSpace - 1);
    const auto question = target.find('?');
    const auto path = target.substr(0, question);
    const auto query = question == std::string::npos ? std::string() : target.substr(question + 1);
    // twitter() gets the raw request because checking a signature needs the Authorization header
    // and the body.
    if (path.starts_with("/oauth/") || path.starts_with("/1.1/")) return twitter(raw, method, target);
    if (path.starts_with("/avatars/")) return {200, picture(), "image/png"};
    auto fields = fieldsOf(query);
    // Body fields are laid over query fields, so for a name in both the body's value wins.
    for (auto& [name, value] : fieldsOf(LoopbackHttpServer::bodyOf(raw))) fields[name] = value;
    return facebook(method, path, std::move(fields));
}

Reply FakeSocialSignIn::facebook(const std::string& method, const std::string& path,
                                 std::map<std::string, std::string> fields) {
    // Device login calls must carry the app id and client token joined by "|"; debug_token instead
    // demands the app id with the app secret.
    const std::string clientToken = std::string(kAppID) + "|" + kClientToken;
    std::lock_guard lock(mutex_);
    if (method == "POST" && path == "/v2.6/device/login") {
        if (fields["access_token"] != clientToken) return graphError(190, 0, "Invalid OAuth access token.");
        // issued_ is shared by every code and token; when it becomes 1 here, the reply carries
        // "device-code-1" and user code "FB1001".
        const std::string code = "device-code-" + std::to_string(++issued_);
        const std::string userCode = "FB" + std::to_string(1000 + issued_);
        codes_[code] = {userCode, CodeState::pending};
        userCodes_.push_back(userCode);
        return jsonReply(200, {{"code", code}, {"user_code", userCode}, {"verification_uri", url() + "/device"},
                               {"expires_in", 420}, {"interval", 1}});
    }
    if (method == "POST" && path == "/v2.6/device/login_status") {
        // Counted before the token check, so rejected polls count as well.
        ++polls_;
        if (fields["access_token"] != clientToken) return graphError(190, 0, "Invalid OAuth access token.");
        const auto it = codes_.find(fields["code"]);
        if (it == codes_.end()) return graphError(100, 0, "Invalid code");
        switch (it->second.state) {
            case CodeState::pending: return graphError(31, 1349174, "Device Login Authorization Pending");
            case CodeState::slowDown:
                // Slow-down is answered once, after which the code is pending again.
                it->second.state = CodeState::pending;
                return graphError(31, 1349172, "You are polling too frequently. Slow down.");
            case CodeState::expired: return graphError(31, 1349152, "Device Login Code Expired");
            case CodeState::refused: return graphError(200, 0, "The user denied the request.");
            case CodeState::confirmed: break;
        }
        // A confirmed code is erased, so polling it again answers "Invalid code"; the token maps
        // to a copy of the current account, e.g. "EAAB2" right after the login above.
        codes_.erase(it);
        const std::string token = "EAAB" + std::to_string(++issued_);
        facebookTokens_[token] = facebookAccount_;
        return jsonReply(200, {{"access_token", token}, {"expires_in", 5183944}});
    }
    if (method == "GET" && path == "/debug_token") {
        if (fields["access_token"] != std::string(kAppID) + "|" + kAppSecret)
            return graphError(190, 0, "Invalid OAuth access token.");
        const auto it = facebookTokens_.find(fields["input_token"]);
        if (it == facebookTokens_.end()) return graphError(190, 0, "Invalid OAuth access token.");
        return jsonReply(200, {{"data", {{"app_id", kAppID}, {"is_valid", true}, {"user_id", it->second.userID}}}});
    }
    // Pictures need no token and are the same image for any user.
    if (method == "GET" && path.ends_with("/picture")) return {200, picture(), "image/png"};
    // Everything else needs a GET with a token from login_status; an absent field reads as empty
    // through operator[], which matches no issued token.
    const auto token = facebookTokens_.find(fields["access_token"]);
    if (method != "GET" || token == facebookTokens_.end()) return graphError(190, 0, "Invalid OAuth access token.");
    const auto& account = token->second;
    if (path == "/v2.6/me") {
        json granted = json::array({{{"permission", "public_profile"}, {"status", "granted"}}});
        granted.push_back({{"permission", "email"}, {"status", account.grantsEmail ? "granted" : "declined"}});
        return jsonReply(200, {{"id", account.userID}, {"name", account.name}, {"permissions", {{"data", granted}}}});
    }
    if (path == "/v2.6/" + account.userID) return jsonReply(200, {{"id", account.userID}, {"name", account.name}});
    if (path == "/v2.6/" + account.userID + "/permissions")
        return jsonReply(200, {{"data", json::array({{{"permission", "public_profile"}, {"status", "granted"}}})}});
    return graphError(803, 0, "Some of the aliases you requested do not exist");
}

// Must run with mutex_ held, as twitter() does, since it reads twitterTokens_. Returns "signed"
// only when the header names the expected consumer key and HMAC-SHA1 and its signature equals one
// recomputed over the other header parameters plus the form body; otherwise empty. The oauth map
// receives the percent-decoded header values for the caller.
std::string FakeSocialSignIn::signedBy(const std::string& raw, const std::string& method, const std::string& target,
                                       std::map<std::string, std::string>& oauth) {
    std::smatch header;
    const auto head = LoopbackHttpServer::headOf(raw);
    if (!std::regex_search(head, header, std::regex("\r\nAuthorization: OAuth ([^\r]*)"))) return {};
    const std::string parameters = header[1];
    const std::regex pair("([a-z_]+)=\"([^\"]*)\"");
    OAuth1Signer::Parameters signedParameters;
    for (auto it = std::sregex_iterator(parameters.begin(), parameters.end(), pair); it != std::sregex_iterator(); ++it) {
        oauth[(*it)[1]] = FormEncoding::percentDecode((*it)[2].str());
        if ((*it)[1] != "oauth_signature") signedParameters.emplace_back((*it)[1], oauth[(*it)[1]]);
    }
    if (oauth["oauth_consumer_key"] != kConsumerKey || oauth["oauth_signature_method"] != "HMAC-SHA1") return {};
    for (auto& field : FormEncoding::decode(LoopbackHttpServer::bodyOf(raw))) signedParameters.push_back(field);
    std::string secret;
    // A request carrying a token is signed with that token's secret, so the token must be one this
    // fake issued; without a token only the consumer secret is used.
    if (!oauth["oauth_token"].empty()) {
        const auto it = twitterTokens_.find(oauth["oauth_token"]);
        if (it == twitterTokens_.end()) return {};
        secret = it->second.secret;
    }
    const auto base = OAuth1Signer::baseString(method, url() + target, signedParameters);
    const auto expected = OAuth1Signer::signature(base, {kConsumerKey, kConsumerSecret, oauth["oauth_token"], secret});
    return expected == oauth["oauth_signature"] ? "signed" : "";
}

Reply FakeSocialSignIn::twitter(const std::string& raw, const std::string& method, const std::string& target) {
    std::lock_guard lock(mutex_);
    const auto path = target.substr(0, target.find('?'));
    // Served without a signature: it is the page a person reads the PIN from.
    if (method == "GET" && path == "/oauth/authorize") {
        // The page the person reads the PIN from.
        const auto token = fieldsOf(target.substr(target.find('?') + 1))["oauth_token"];
        const auto it = twitterTokens_.find(token);
        if (it == twitterTokens_.end()) return {404, "no such request token", "text/plain"};
        return {200, "<html><body><p>Your PIN: <code>" + it->second.pin + "</code></p></body></html>", "text/html"};
    }
    std::map<std::string, std::string> oauth;
    if (signedBy(raw, method, target, oauth).empty()) return notAuthenticated();
    if (method == "POST" && path == "/oauth/request_token") {
        // A request token may be asked for only out of band and without a token; its PIN is kept
        // for latestPin().
        if (oauth["oauth_callback"] != "oob" || !oauth["oauth_token"].empty()) return notAuthenticated();
        ++issued_;
        Account request = twitterAccount_;
        request.request = true;
        request.secret = "request-secret/" + std::to_string(issued_);
        // A seven-digit PIN: with issued_ at 1, 1 * 7919 % 1000000 is 7919, giving "1007919".
        request.pin = std::to_string(1000000 + issued_ * 7919 % 1000000);
        const std::string token = "request-" + std::to_string(issued_);
        twitterTokens_[token] = request;
        latestPin_ = request.pin;
        return formReply(200, {{"oauth_token", token}, {"oauth_token_secret", request.secret},
                               {"oauth_callback_confirmed", "true"}});
    }
    const auto token = twitterTokens_.find(oauth["oauth_token"]);
    if (token == twitterTokens_.end()) return notAuthenticated();
    // The exchange needs a request token and its PIN as oauth_verifier; success and failure alike
    // use the request token up.
    if (method == "POST" && path == "/oauth/access_token") {
        if (!token->second.request || oauth["oauth_verifier"] != token->second.pin) {
            twitterTokens_.erase(token);  // a wrong PIN spends the request token
            return notAuthenticated();
        }
        Account access = token->second;
        twitterTokens_.erase(token);
        ++issued_;
        access.request = false;
        access.secret = "access-secret+" + std::to_string(issued_);
        // E.g. "42-access3" for user "42" when issued_ reaches 3.
        const std::string accessToken = access.userID + "-access" + std::to_string(issued_);
        twitterTokens_[accessToken] = access;
        return formReply(200, {{"oauth_token", accessToken}, {"oauth_token_secret", access.secret},
                               {"user_id", access.userID}, {"screen_name", "tom"}});
    }
    // Request tokens cannot call the API; only access tokens reach the endpoints below.
    if (token->second.request) return notAuthenticated();
    if (method == "GET" && path == "/1.1/account/verify_credentials.json")
        return jsonReply(200, {{"id_str", token->second.userID}, {"screen_name", "tom"}});
    if (method == "GET" && path == "/1.1/users/show.json") {
        const auto userID = fieldsOf(target.substr(target.find('?') + 1))["user_id"];
        // Answers only for the token's own user; any other user_id gets 404 with code 50.
        if (userID != token->second.userID) return jsonReply(404, {{"errors", {{{"code", 50}, {"message", "User not found."}}}}});
        return jsonReply(200, {{"id_str", userID},
                               {"name", token->second.name},
                               {"profile_image_url_https", url() + "/avatars/" + userID + "_normal.png"}});
    }
    return jsonReply(404, {{"errors", {{{"code", 34}, {"message", "Sorry, that page does not exist."}}}}});
}

}  // namespace kelpa::testing
