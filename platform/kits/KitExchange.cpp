/*
 * Runs the kits' HTTP requests over the environment's client. send hands one request to
 * runInBackground under its label and passes the optional response to done, while download follows
 * redirects itself on the calling thread.
 */
#include "platform/kits/KitExchange.h"

#include "platform/Async.h"
#include "platform/DispatchQueue.h"
#include "platform/Environment.h"

namespace kelpa::platform {

void KitExchange::send(std::string label, HttpRequest request, Done done) {
    // The client is read when send is called; without one, the exchange still completes, with no
    // response.
    auto http = Environment::current()->http;
    runInBackground(
        std::move(label),
        [http, request = std::move(request)]() -> std::optional<HttpResponse> {
            return http ? http->send(request) : std::nullopt;
        },
        std::move(done));
}

std::optional<std::string> KitExchange::download(HttpRequest request) {
    auto http = Environment::current()->http;
    if (!http) return std::nullopt;
    // Hops 0 to 3 allow four requests: the first one and up to three redirects.
    for (int hop = 0; hop <= 3; ++hop) {
        const auto response = http->send(request);
        if (!response) return std::nullopt;
        if (response->status == 200) return response->body;
        const auto location = response->header("Location");
        // Any status other than 200 outside 300–399, or a redirect without a Location, gives
        // nothing.
        if (response->status < 300 || response->status >= 400 || !location || location->empty()) return std::nullopt;
        request.url = *location;
    }
    return std::nullopt;
}

}  // namespace kelpa::platform
