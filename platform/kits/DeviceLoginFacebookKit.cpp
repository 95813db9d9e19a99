/*
 * Runs the device login: a POST to device/login gets a code that the kit's screen shows, a timer
 * then polls device/login_status until the person confirms, the code expires or Facebook refuses,
 * and a GET of me turns the access token into the login result. One Attempt at a time is held in
 * attempt_. Every network answer and timer callback holds the kit weakly and first checks
 * isCurrent, so answers for an attempt that was replaced, cancelled or ended are dropped. Each
 * attempt ends through succeed, cancel or fail, which all run end first. Graph requests made after
 * login reuse the stored token_.
 */
#include "platform/kits/DeviceLoginFacebookKit.h"

#include "platform/Async.h"
#include "platform/FormEncoding.h"
#include "platform/JsonFields.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/Timer.h"
#include "platform/kits/FacebookDeviceLoginViewController.h"
#include "platform/kits/KitExchange.h"
#include "platform/kits/KitPresentation.h"
#include "platform/ui/Application.h"

#include <algorithm>

namespace kelpa::platform {

namespace {

using nlohmann::json;

// Device login answers while the person has not confirmed yet, and when the kit polls too often.
constexpr long kGraphPending = 1349174;
constexpr long kGraphPendingCode = 31;
constexpr long kGraphSlowDown = 1349172;
// Subcode for a code that expired before it was confirmed; it ends the attempt with
// kGraphExpiredText.
constexpr long kGraphExpired = 1349152;

// Shown when the client returned no response at all, for any of the kit's requests.
const char* const kGraphNoAnswer = "Facebook did not answer. Check the connection and try again.";
const char* const kGraphExpiredText = "The code expired before the sign-in was confirmed. Please try again.";

// Parsing does not throw, so a missing response or a body that is not valid JSON reaches callers
// as a null json.
json graphParsed(const std::optional<HttpResponse>& response) {
    if (!response) return json();
    auto body = json::parse(response->body, nullptr, false);
    return body.is_discarded() ? json() : body;
}

// The error object of a Graph answer, or none.
const json* graphErrorOf(const json& reply) { return JsonFields::object(reply, "error"); }

// A Graph path ("me", "123/picture") with each of its segments percent-encoded.
std::string graphPathEncoded(const std::string& path) {
    std::string encoded;
    std::size_t start = 0;
    // Each slash closes a segment and stays literal. For "123/picture", "123" is encoded and "/"
    // appended, then the tail "picture" is encoded after the loop. A path with no slash is encoded
    // whole.
    for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
        encoded += FormEncoding::percentEncode(std::string_view(path).substr(start, slash - start)) + "/";
        start = slash + 1;
    }
    return encoded + FormEncoding::percentEncode(std::string_view(path).substr(start));
}

// Falls back to a bare sentence when the reply has no error object or its message is empty.
std::string graphRefusal(const json& reply) {
    const auto* error = graphErrorOf(reply);
    const auto message = error ? JsonFields::text(*error, "message") : std::string();
    return message.empty() ? "Facebook refused the sign-in." : "Facebook refused the sign-in: " + message;
}

}  // namespace

// State of one login from its first request to its end; the kit holds it in attempt_, and
// callbacks hold it strongly or weakly.
struct DeviceLoginFacebookKit::Attempt {
    std::vector<std::string> permissions;
    LoginHandler handler;
    std::string code;
    std::string verificationURI;
    // Seconds between polls: 5 until the device/login reply sets it, and 5 more after each
    // slow-down answer.
    std::chrono::seconds interval{5};
    // Main-queue time after which poll fails the attempt instead of asking again.
    MainQueue::Clock::time_point expires;
    // The code screen and the poll timer are owned here, which is why their callbacks capture the
    // attempt weakly.
    std::shared_ptr<FacebookDeviceLoginViewController> screen;
    std::shared_ptr<Timer> timer;
};

DeviceLoginFacebookKit::DeviceLoginFacebookKit(SocialKitSettings::Facebook settings,
                                               std::chrono::milliseconds requestTimeout)
    : settings_(std::move(settings)), requestTimeout_(requestTimeout) {}

// The timer is stopped so it cannot fire for a kit being destroyed; the handler of a waiting
// attempt is not called.
DeviceLoginFacebookKit::~DeviceLoginFacebookKit() {
    if (attempt_ && attempt_->timer) attempt_->timer->invalidate();
}

// The app token form: app ID, a bar, then client token, sent as access_token to the device
// endpoints.
std::string DeviceLoginFacebookKit::clientAccessToken() const { return settings_.appID + "|" + settings_.clientToken; }

// Both builders put the configured Graph address and the version before the path, so the path must
// start with a slash: "/device/login" gives graphURL + "/v2.6/device/login".
HttpRequest DeviceLoginFacebookKit::graphPost(const std::string& path, FormEncoding::Fields fields) const {
    HttpRequest request;
    request.method = "POST";
    request.url = settings_.graphURL + "/" + kGraphVersion + path;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
    request.body = FormEncoding::encode(fields);
    request.timeout = requestTimeout_;
    return request;
}

HttpRequest DeviceLoginFacebookKit::graphGet(const std::string& pathAndQuery) const {
    HttpRequest request;
    request.method = "GET";
    request.url = settings_.graphURL + "/" + kGraphVersion + pathAndQuery;
    request.headers = {{"Accept", "application/json"}};
    request.timeout = requestTimeout_;
    return request;
}

void DeviceLoginFacebookKit::logInWithReadPermissions(std::vector<std::string> permissions, LoginHandler handler) {
    // A new press replaces a login that is still waiting.
    if (attempt_) cancel(attempt_);
    // The attempt becomes current before the request goes out, so isCurrent holds for its answer
    // unless something replaces or ends it meanwhile.
    auto attempt = std::make_shared<Attempt>();
    attempt->permissions = std::move(permissions);
    attempt->handler = std::move(handler);
    attempt_ = attempt;
    std::string scope;
    // Permissions join with commas: {"email","public_profile"} gives "email,public_profile"; no
    // permissions give an empty scope.
    for (const auto& permission : attempt->permissions) scope += (scope.empty() ? "" : ",") + permission;
    std::weak_ptr<DeviceLoginFacebookKit> weak = weak_from_this();
    KitExchange::send("facebookDeviceLogin",
                      graphPost("/device/login", {{"access_token", clientAccessToken()}, {"scope", scope}}),
                      [weak, attempt](std::optional<HttpResponse> response) {
                          auto self = weak.lock();
                          if (!self || !self->isCurrent(attempt)) return;
                          if (!response) return self->fail(attempt, kGraphNoAnswer);
                          const auto reply = graphParsed(response);
                          // All three fields must be non-empty; any missing one, or a status other
                          // than 200, ends the attempt with the refusal text.
                          if (response->status != 200 || JsonFields::text(reply, "code").empty() ||
                              JsonFields::text(reply, "user_code").empty() || JsonFields::text(reply, "verification_uri").empty())
                              return self->fail(attempt, graphRefusal(reply));
                          self->showCode(attempt, reply);
                      });
}

void DeviceLoginFacebookKit::showCode(const std::shared_ptr<Attempt>& attempt, const json& reply) {
    attempt->code = JsonFields::text(reply, "code");
    attempt->verificationURI = JsonFields::text(reply, "verification_uri");
    // Intervals below one second become one, so 0 polls every second.
    attempt->interval = std::chrono::seconds(std::max(1L, JsonFields::number(reply, "interval")));
    // A non-positive expires_in falls back to 420 seconds.
    const auto lifetime = std::chrono::seconds(JsonFields::number(reply, "expires_in") > 0 ? JsonFields::number(reply, "expires_in") : 420);
    // Expiry is measured on the main queue's clock, the same clock poll compares with.
    attempt->expires = Environment::current()->mainQueue->now() + lifetime;
    attempt->screen = std::make_shared<FacebookDeviceLoginViewController>(JsonFields::text(reply, "user_code"),
                                                                          attempt->verificationURI);
    std::weak_ptr<DeviceLoginFacebookKit> weak = weak_from_this();
    std::weak_ptr<Attempt> weakAttempt = attempt;
    // The screen is owned by the attempt, so capturing it strongly would form a cycle; a press
    // after the attempt is gone does nothing.
    attempt->screen->onOpenBrowser = [weakAttempt] {
        if (auto a = weakAttempt.lock()) {
            if (auto application = ui::Application::sharedApplication()) application->openURL(a->verificationURI);
        }
    };
    // Cancel acts only while this attempt is current; a press after it ended or was replaced is
    // ignored.
    attempt->screen->onCancel = [weak, weakAttempt] {
        auto self = weak.lock();
        auto a = weakAttempt.lock();
        if (self && self->isCurrent(a)) self->cancel(a);
    };
    log("Facebook sign-in: enter " + JsonFields::text(reply, "user_code") + " at " + attempt->verificationURI);
    // Polling is scheduled whether or not present could show the screen; the code is also in the
    // log line above.
    KitPresentation::present(attempt->screen);
    schedulePoll(attempt);
}

void DeviceLoginFacebookKit::schedulePoll(const std::shared_ptr<Attempt>& attempt) {
    std::weak_ptr<DeviceLoginFacebookKit> weak = weak_from_this();
    // The timer holds the attempt weakly: the attempt holds the timer.
    std::weak_ptr<Attempt> weakAttempt = attempt;
    // Every answer that means wait calls schedulePoll again, replacing attempt->timer with one
    // built from the current interval, so a slow-down takes effect from the next poll.
    attempt->timer = Timer::scheduledTimer(attempt->interval, false, [weak, weakAttempt](Timer&) {
        auto self = weak.lock();
        auto current = weakAttempt.lock();
        if (self && self->isCurrent(current)) self->poll(current);
    });
}

void DeviceLoginFacebookKit::poll(const std::shared_ptr<Attempt>& attempt) {
    // Expiry is checked before each request, so no status request goes out after expires.
    if (Environment::current()->mainQueue->now() >= attempt->expires) return fail(attempt, kGraphExpiredText);
    std::weak_ptr<DeviceLoginFacebookKit> weak = weak_from_this();
    KitExchange::send(
        "facebookDeviceLoginStatus",
        graphPost("/device/login_status", {{"access_token", clientAccessToken()}, {"code", attempt->code}}),
        [weak, attempt](std::optional<HttpResponse> response) {
            auto self = weak.lock();
            if (!self || !self->isCurrent(attempt)) return;
            if (!response) return self->fail(attempt, kGraphNoAnswer);
            const auto reply = graphParsed(response);
            // A 200 with a token moves on to reading the account; anything else is judged by the
            // error object.
            if (response->status == 200 && !JsonFields::text(reply, "access_token").empty())
                return self->readAccount(attempt, JsonFields::text(reply, "access_token"));
            const auto* error = graphErrorOf(reply);
            // Without an error object both codes read as 0, which matches no wait case and ends in
            // refusal.
            const long subcode = error ? JsonFields::number(*error, "error_subcode") : 0;
            const long code = error ? JsonFields::number(*error, "code") : 0;
            if (subcode == kGraphExpired) return self->fail(attempt, kGraphExpiredText);
            if (subcode == kGraphSlowDown) {
                // The added seconds stay for the rest of the attempt: polls every 5 s become 10 s
                // after one slow-down and 15 s after two.
                attempt->interval += std::chrono::seconds(5);
                return self->schedulePoll(attempt);
            }
            // Pending keeps the interval unchanged.
            if (subcode == kGraphPending || (code == kGraphPendingCode && subcode == 0)) return self->schedulePoll(attempt);
            self->fail(attempt, graphRefusal(reply));
        });
}

void DeviceLoginFacebookKit::readAccount(const std::shared_ptr<Attempt>& attempt, const std::string& accessToken) {
    std::weak_ptr<DeviceLoginFacebookKit> weak = weak_from_this();
    KitExchange::send(
        "facebookMe",
        graphGet("/me?fields=id,name,permissions&access_token=" + FormEncoding::percentEncode(accessToken)),
        [weak, attempt, accessToken](std::optional<HttpResponse> response) {
            auto self = weak.lock();
            if (!self || !self->isCurrent(attempt)) return;
            if (!response) return self->fail(attempt, kGraphNoAnswer);
            const auto reply = graphParsed(response);
            // An id is required; a reply without one is a refusal even with status 200.
            if (response->status != 200 || JsonFields::text(reply, "id").empty()) return self->fail(attempt, graphRefusal(reply));
            FacebookLoginResult result;
            const auto permissions = reply.find("permissions");
            // Only the permissions.data array form is read. Entries with any status other than
            // granted are skipped, and a missing list leaves grantedPermissions empty.
            if (permissions != reply.end() && permissions->is_object() && permissions->contains("data") &&
                permissions->at("data").is_array()) {
                for (const auto& entry : permissions->at("data")) {
                    if (entry.is_object() && JsonFields::text(entry, "status") == "granted")
                        result.grantedPermissions.insert(JsonFields::text(entry, "permission"));
                }
            }
            // The token pairs the account id with the access token from the poll.
            result.token = FacebookAccessToken{JsonFields::text(reply, "id"), accessToken};
            self->succeed(attempt, std::move(result));
        });
}

// The attempt comes by value so it stays alive after attempt_ is reset here, because callers may
// pass attempt_ itself. attempt_ is cleared before any handler runs, so a handler can start a new
// login without cancelling anything.
void DeviceLoginFacebookKit::end(std::shared_ptr<Attempt> attempt) {
    if (attempt->timer) attempt->timer->invalidate();
    KitPresentation::dismiss(attempt->screen);
    attempt_.reset();
}

void DeviceLoginFacebookKit::succeed(std::shared_ptr<Attempt> attempt, FacebookLoginResult result) {
    end(attempt);
    // token_ is stored before the handler runs, so the handler already sees currentAccessToken.
    token_ = result.token;
    if (attempt->handler) attempt->handler(std::move(result), std::nullopt);
}

void DeviceLoginFacebookKit::cancel(std::shared_ptr<Attempt> attempt) {
    end(attempt);
    // A cancel reports a result with isCancelled set and no error, and shows no alert.
    FacebookLoginResult result;
    result.isCancelled = true;
    if (attempt->handler) attempt->handler(std::move(result), std::nullopt);
}

void DeviceLoginFacebookKit::fail(std::shared_ptr<Attempt> attempt, const std::string& message) {
    end(attempt);
    // The alert goes up before the handler is told; without an application the alert is only
    // logged.
    KitPresentation::alert(kFailureTitle, message);
    if (attempt->handler) attempt->handler(std::nullopt, message);
}

void DeviceLoginFacebookKit::logOut() {
    // The token goes first; a waiting login is then cancelled, so its handler gets a cancelled
    // result.
    token_.reset();
    if (attempt_) cancel(attempt_);
}

std::optional<FacebookAccessToken> DeviceLoginFacebookKit::currentAccessToken() const { return token_; }

void DeviceLoginFacebookKit::startGraphRequest(FacebookGraphRequest request, GraphCompletionHandler completionHandler) {
    // Without a token the handler still runs, through onMain rather than inside this call, with
    // null json and an error text.
    if (!token_) {
        if (completionHandler)
            onMain([handler = std::move(completionHandler)] { handler(json(), std::string("Not signed in to Facebook")); });
        return;
    }
    // The token comes first, then each parameter with name and value percent-encoded:
    // {"fields","id"} adds "&fields=id".
    std::string query = "?access_token=" + FormEncoding::percentEncode(token_->tokenString);
    for (const auto& [name, value] : request.parameters)
        query += "&" + FormEncoding::percentEncode(name) + "=" + FormEncoding::percentEncode(value);
    KitExchange::send("facebookGraphRequest", graphGet("/" + graphPathEncoded(request.graphPath) + query),
                      [handler = std::move(completionHandler)](std::optional<HttpResponse> response) {
                          if (!handler) return;
                          if (!response) return handler(json(), std::string(kGraphNoAnswer));
                          const auto reply = graphParsed(response);
                          // A non-200 status, a body that is not an object and an error member all
                          // count as refusal; the parsed reply still reaches the handler along
                          // with the message.
                          if (response->status != 200 || !reply.is_object() || graphErrorOf(reply))
                              return handler(reply, graphRefusal(reply));
                          handler(reply, std::nullopt);
                      });
}

std::optional<std::string> DeviceLoginFacebookKit::fetchPicture(const std::string& socialID) {
    auto request = pictureRequest(socialID);
    // The same picture path under this installation's Graph address.
    request.url = settings_.graphURL + request.url.substr(request.url.find('/', std::string("https://").size()));
    request.timeout = requestTimeout_;
    // Unlike the other calls, this one blocks in download and follows redirects.
    return KitExchange::download(std::move(request));
}

}  // namespace kelpa::platform
