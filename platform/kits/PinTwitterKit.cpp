/*
 * Runs the PIN login as a chain of steps over one shared Attempt. logInWithCompletion asks for a
 * request token, askForPin opens Twitter's authorize page and shows the PIN screen, and checkPin
 * trades the typed PIN for an access token. Every network answer and screen event first checks
 * through isCurrent that its attempt is still attempt_, so answers for a replaced or cancelled
 * login are dropped. An attempt ends through succeed, cancel or fail, which all go through end and
 * then call the completion. The session that succeed stores signs the later users/show calls.
 */
#include "platform/kits/PinTwitterKit.h"

#include "platform/Async.h"
#include "platform/FormEncoding.h"
#include "platform/JsonFields.h"
#include "platform/Log.h"
#include "platform/kits/KitExchange.h"
#include "platform/kits/KitPresentation.h"
#include "platform/kits/TwitterPinViewController.h"
#include "platform/ui/Application.h"

#include <nlohmann/json.hpp>

namespace kelpa::platform {

namespace {

// Shown in the alert and passed to the completion when an exchange brings no response at all;
// loadUserWithID passes it on without an alert.
const char* const kTwitterNoAnswer = "Twitter did not answer. Check the connection and try again.";
// Used when the access-token step answers without status 200, a token or a user ID.
const char* const kTwitterRefusedPin = "Twitter did not accept the PIN. Please sign in again.";
// Used when the request-token step answers without status 200, a non-empty token or a secret.
const char* const kTwitterRefusedStart = "Twitter refused to start the sign-in.";

// Returns the first value under name, so a repeated key yields its first occurrence; a missing key
// gives nullopt, which callers tell apart from a present but empty value.
std::optional<std::string> twitterField(const FormEncoding::Fields& fields, const std::string& name) {
    for (const auto& [key, value] : fields) {
        if (key == name) return value;
    }
    return std::nullopt;
}

// Twitter's large picture is the same address with "_normal" replaced.
std::string twitterLargePicture(std::string url) {
    // rfind takes the last "_normal", and 7 is its length: ".../abc_normal.jpg" becomes
    // ".../abc_400x400.jpg"; an address without it, or an empty one, comes back unchanged.
    const auto at = url.rfind("_normal");
    if (at != std::string::npos) url.replace(at, 7, "_400x400");
    return url;
}

}  // namespace

// One login from press to end. The attempt holds the screen, and the screen's callbacks hold the
// attempt only weakly, so the two do not keep each other alive.
struct PinTwitterKit::Attempt {
    LoginCompletion completion;
    std::string requestToken;
    std::string requestSecret;
    std::shared_ptr<TwitterPinViewController> screen;
};

PinTwitterKit::PinTwitterKit(SocialKitSettings::Twitter settings, std::chrono::milliseconds requestTimeout)
    : settings_(std::move(settings)), requestTimeout_(requestTimeout) {}

std::string PinTwitterKit::authorizeURL(const std::string& requestToken) const {
    return settings_.apiURL + "/oauth/authorize?oauth_token=" + FormEncoding::percentEncode(requestToken);
}

HttpRequest PinTwitterKit::signedRequest(const std::string& method, const std::string& path,
                                         const OAuth1Signer::Parameters& query,
                                         const OAuth1Signer::Credentials& credentials,
                                         const OAuth1Signer::Parameters& extra) const {
    HttpRequest request;
    request.method = method;
    request.url = settings_.apiURL + path;
    request.headers = {{"Authorization", OAuth1Signer::authorization(method, request.url, query, credentials, extra)}};
    // Appended only after signing: the signer also signs parameters found in the URL's query, so
    // appending first would put each query pair into the base string twice.
    if (!query.empty()) request.url += "?" + FormEncoding::encode(query);
    if (method == "POST") request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request.timeout = requestTimeout_;
    return request;
}

void PinTwitterKit::logInWithCompletion(LoginCompletion completion) {
    // A new press replaces a login that is still waiting.
    if (attempt_) cancel(attempt_);
    auto attempt = std::make_shared<Attempt>();
    attempt->completion = std::move(completion);
    // attempt_ is set before the request goes out, so isCurrent in the callback can tell whether a
    // later press or logOut replaced this attempt in the meantime.
    attempt_ = attempt;
    // The kit must be owned by a shared_ptr, as SocialKits makes it; otherwise weak_from_this is
    // empty and every answer is dropped. If the kit is gone when an answer arrives, the answer is
    // dropped too.
    std::weak_ptr<PinTwitterKit> weak = weak_from_this();
    KitExchange::send("twitterRequestToken",
                      signedRequest("POST", "/oauth/request_token", {},
                                    {settings_.consumerKey, settings_.consumerSecret, {}, {}},
                                    {{"oauth_callback", "oob"}}),
                      [weak, attempt](std::optional<HttpResponse> response) {
                          auto self = weak.lock();
                          if (!self || !self->isCurrent(attempt)) return;
                          if (!response) return self->fail(attempt, kTwitterNoAnswer);
                          const auto reply = FormEncoding::decode(response->body);
                          const auto token = twitterField(reply, "oauth_token");
                          const auto secret = twitterField(reply, "oauth_token_secret");
                          // A missing or empty token ends the login, while an empty secret is
                          // accepted.
                          if (response->status != 200 || !token || token->empty() || !secret)
                              return self->fail(attempt, kTwitterRefusedStart);
                          self->askForPin(attempt, *token, *secret);
                      });
}

// Stores the request token pair, which checkPin signs with, then builds the screen and wires its
// three events.
void PinTwitterKit::askForPin(const std::shared_ptr<Attempt>& attempt, const std::string& token,
                              const std::string& secret) {
    attempt->requestToken = token;
    attempt->requestSecret = secret;
    attempt->screen = std::make_shared<TwitterPinViewController>();
    std::weak_ptr<PinTwitterKit> weak = weak_from_this();
    std::weak_ptr<Attempt> weakAttempt = attempt;
    const std::string page = authorizeURL(token);
    // The page is opened once right away and again from the screen's button; the address is also
    // logged, so it can still be reached when there is no application to open it.
    const auto openPage = [page] {
        log("Twitter sign-in: the PIN is on " + page);
        if (auto application = ui::Application::sharedApplication()) application->openURL(page);
    };
    attempt->screen->onOpenBrowser = openPage;
    // The kit and the attempt are both captured weakly because the attempt owns the screen that
    // owns these callbacks; a strong capture of the attempt would keep both alive for good.
    attempt->screen->onSubmit = [weak, weakAttempt](const std::string& pin) {
        auto self = weak.lock();
        auto a = weakAttempt.lock();
        if (self && self->isCurrent(a)) self->checkPin(a, pin);
    };
    attempt->screen->onCancel = [weak, weakAttempt] {
        auto self = weak.lock();
        auto a = weakAttempt.lock();
        if (self && self->isCurrent(a)) self->cancel(a);
    };
    KitPresentation::present(attempt->screen);
    openPage();
}

// Disables Sign in and shows the spinner, so a second PIN can't be sent while this one is checked;
// end dismisses the screen whatever the answer, and it is not set back here.
void PinTwitterKit::checkPin(const std::shared_ptr<Attempt>& attempt, const std::string& pin) {
    attempt->screen->setChecking(true);
    std::weak_ptr<PinTwitterKit> weak = weak_from_this();
    KitExchange::send(
        "twitterAccessToken",
        signedRequest("POST", "/oauth/access_token", {},
                      {settings_.consumerKey, settings_.consumerSecret, attempt->requestToken, attempt->requestSecret},
                      {{"oauth_verifier", pin}}),
        [weak, attempt](std::optional<HttpResponse> response) {
            auto self = weak.lock();
            if (!self || !self->isCurrent(attempt)) return;
            if (!response) return self->fail(attempt, kTwitterNoAnswer);
            const auto reply = FormEncoding::decode(response->body);
            TwitterSession session;
            // Missing fields become empty strings; only the token and the user ID must be present,
            // so a session may have an empty secret or screen name.
            session.authToken = twitterField(reply, "oauth_token").value_or("");
            session.authTokenSecret = twitterField(reply, "oauth_token_secret").value_or("");
            session.userID = twitterField(reply, "user_id").value_or("");
            session.userName = twitterField(reply, "screen_name").value_or("");
            if (response->status != 200 || session.authToken.empty() || session.userID.empty())
                return self->fail(attempt, kTwitterRefusedPin);
            self->succeed(attempt, std::move(session));
        });
}

// Dismisses the screen and clears attempt_ before any completion runs. A completion that starts a
// new login then finds no current attempt to cancel, and late answers for this attempt fail
// isCurrent.
void PinTwitterKit::end(std::shared_ptr<Attempt> attempt) {
    KitPresentation::dismiss(attempt->screen);
    attempt_.reset();
}

void PinTwitterKit::succeed(std::shared_ptr<Attempt> attempt, TwitterSession session) {
    end(attempt);
    // Kept for loadUserWithID, which signs its calls with this token pair.
    session_ = session;
    if (attempt->completion) attempt->completion(std::move(session), std::nullopt);
}

void PinTwitterKit::cancel(std::shared_ptr<Attempt> attempt) {
    end(attempt);
    if (attempt->completion) attempt->completion(std::nullopt, std::string("Cancelled"));
}

void PinTwitterKit::fail(std::shared_ptr<Attempt> attempt, const std::string& message) {
    end(attempt);
    // Only failures raise an alert; a cancel ends without one.
    KitPresentation::alert(kFailureTitle, message);
    if (attempt->completion) attempt->completion(std::nullopt, message);
}

void PinTwitterKit::logOut() {
    // The session goes first; a waiting login is then cancelled, and its completion gets
    // "Cancelled".
    session_.reset();
    if (attempt_) cancel(attempt_);
}

void PinTwitterKit::loadUserWithID(const std::string& userID, LoadUserCompletion completion) {
    // Without a session no request is sent, and the completion is handed to onMain with a
    // not-signed-in message instead of being called inside this call.
    if (!session_) {
        if (completion)
            onMain([completion = std::move(completion)] { completion(std::nullopt, std::string("Not signed in to Twitter")); });
        return;
    }
    KitExchange::send("twitterUsersShow",
                      signedRequest("GET", "/1.1/users/show.json", {{"user_id", userID}},
                                    {settings_.consumerKey, settings_.consumerSecret, session_->authToken,
                                     session_->authTokenSecret},
                                    {}),
                      [completion = std::move(completion)](std::optional<HttpResponse> response) {
                          if (!completion) return;
                          if (!response) return completion(std::nullopt, std::string(kTwitterNoAnswer));
                          // Parsing with exceptions off turns a malformed body into a discarded
                          // value, which is_object rejects like any other non-object reply.
                          const auto reply = nlohmann::json::parse(response->body, nullptr, false);
                          // An answer without status 200 or without a non-empty id_str counts as
                          // an account that was not found.
                          if (response->status != 200 || !reply.is_object() || JsonFields::text(reply, "id_str").empty())
                              return completion(std::nullopt, std::string("Twitter did not find the account"));
                          // The ID comes from id_str, the string form, and the picture address is
                          // turned into its large form.
                          completion(TwitterUser{JsonFields::text(reply, "id_str"), JsonFields::text(reply, "name"),
                                                 twitterLargePicture(JsonFields::text(reply, "profile_image_url_https"))},
                                     std::nullopt);
                      });
}

std::optional<std::string> PinTwitterKit::downloadImage(const std::string& url) {
    // An empty address gives nullopt without a request; otherwise one plain, unsigned GET with the
    // kit's timeout is sent, and its result is passed through.
    if (url.empty()) return std::nullopt;
    HttpRequest request;
    request.method = "GET";
    request.url = url;
    request.timeout = requestTimeout_;
    return KitExchange::download(std::move(request));
}

}  // namespace kelpa::platform
