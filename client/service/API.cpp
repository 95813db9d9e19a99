/*
 * Sends the app's requests to the service and turns replies into JSON. serviceBaseURL picks the
 * address from, in order, a runtime override kept per environment, the KELPA_SERVICE_URL
 * environment variable, a stored preference and the built-in default. requestWithDictionary posts
 * form fields and sendImage posts a multipart body with a JPEG, both to that address plus the
 * endpoint path. Both go through send, which tells ServiceReachability whether the service
 * answered and decodes the body with decodeJSON.
 */
#include "client/service/API.h"

#include "client/model/Functions.h"
#include "client/service/ServiceReachability.h"
#include "platform/Environment.h"
#include "platform/FormEncoding.h"
#include "platform/HttpClient.h"
#include "platform/Image.h"
#include "platform/Preferences.h"

#include <fmt/format.h>

#include <cstdlib>
#include <mutex>

namespace kelpa {

namespace {
// Applies to both form and image requests.
constexpr std::chrono::seconds kTimeout{30};

// Requests read the address on their background queues while the app may change it on the
// main queue, so it is guarded.
class ServiceSettings {
public:
    // Returns a copy taken under the lock, so the caller holds nothing that another queue can
    // change.
    std::optional<std::string> baseURL() const {
        std::lock_guard lock(mutex_);
        return baseURL_;
    }
    void setBaseURL(std::optional<std::string> url) {
        std::lock_guard lock(mutex_);
        baseURL_ = std::move(url);
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> baseURL_;
};

// Strips every trailing slash so appending the endpoint path gives a single one: "base//" becomes
// "base".
std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// No response at all counts as unanswered and yields no reply; any response, error statuses
// included, counts as answered.
API::Reply send(platform::HttpRequest request) {
    auto response = platform::Environment::current()->http->send(request);
    if (!response) {
        ServiceReachability::requestUnanswered();
        return std::nullopt;
    }
    ServiceReachability::requestAnswered();
    // The status is not examined: an error page is decoded like any other body.
    return API::decodeJSON(response->body);
}
}  // namespace

std::string API::serviceBaseURL() {
    auto env = platform::Environment::current();
    // An override set through setServiceBaseURL wins over every other source.
    if (auto override = env->local<ServiceSettings>().baseURL()) return withoutTrailingSlash(*override);
    // An unset or empty variable falls through to the stored preference.
    if (const char* fromEnv = std::getenv("KELPA_SERVICE_URL"); fromEnv && *fromEnv) {
        return withoutTrailingSlash(fromEnv);
    }
    if (env->preferences) {
        if (auto stored = env->preferences->string(kServiceURLKey); stored && !stored->empty()) {
            return withoutTrailingSlash(*stored);
        }
    }
    // The default is returned as it stands, without trimming.
    return kDefaultServiceURL;
}

void API::setServiceBaseURL(std::optional<std::string> url) {
    platform::Environment::current()->local<ServiceSettings>().setBaseURL(std::move(url));
}

// Fields go in this order: the dictionary's entries, then userID only when given, then deviceID on
// every request.
API::Reply API::requestWithDictionary(const Parameters& dictionary, const std::optional<std::string>& userID) {
    platform::FormEncoding::Fields fields;
    for (const auto& [key, value] : dictionary.entries()) fields.emplace_back(key, Parameters::text(value));
    if (userID) fields.emplace_back("userID", *userID);
    fields.emplace_back("deviceID", Functions::getUUID());

    platform::HttpRequest request;
    request.method = "POST";
    request.url = serviceBaseURL() + kEndpointPath;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = platform::FormEncoding::encode(fields);
    request.timeout = kTimeout;
    request.handleCookies = false;
    return send(std::move(request));
}

API::Reply API::sendImage(const platform::Image& image, Action action, const std::string& userID) {
    // Three text parts come first, the image part last, each opened by the boundary line and
    // closed with CRLF.
    const std::string boundary = kMultipartBoundary;
    const std::pair<const char*, std::string> fields[] = {
        {"action", fmt::format("{}", ActionCatalogue::code(action))},
        {"deviceID", Functions::getUUID()},
        {"userID", userID},
    };
    std::string body;
    for (const auto& [name, value] : fields) {
        body += fmt::format("--{}\r\n", boundary);
        body += fmt::format("Content-Disposition: form-data; name=\"{}\"\r\n\r\n", name);
        body += fmt::format("{}\r\n", value);
    }
    // When the image cannot be encoded, the body carries only the three text fields, still ended
    // by the closing boundary.
    if (auto jpeg = platform::ImageCodec::encodeJPEG(image, 0.8)) {
        body += fmt::format("--{}\r\n", boundary);
        body += fmt::format("Content-Disposition: form-data; name=\"{}\"; filename=\"image.jpg\"\r\n", "image");
        body += "Content-Type: image/jpeg\r\n\r\n";
        body += *jpeg;
        body += "\r\n";
    }
    // The closing delimiter is the boundary followed by two dashes.
    body += fmt::format("--{}--\r\n", boundary);

    platform::HttpRequest request;
    request.method = "POST";
    request.url = serviceBaseURL() + kEndpointPath;
    request.headers = {{"Content-Type", fmt::format("multipart/form-data; boundary={}", boundary)}};
    request.body = std::move(body);
    request.timeout = kTimeout;
    request.reloadIgnoringCache = true;
    request.handleCookies = false;
    return send(std::move(request));
}

// Absent or empty data, unparsable text and a bare scalar such as 42 or "ok" all give no reply;
// parse with exceptions off returns a discarded value instead of throwing.
API::Reply API::decodeJSON(const std::optional<std::string>& data) {
    if (!data || data->empty()) return std::nullopt;
    auto value = nlohmann::json::parse(*data, nullptr, false);
    if (value.is_discarded() || !(value.is_object() || value.is_array())) return std::nullopt;
    return value;
}

}  // namespace kelpa
