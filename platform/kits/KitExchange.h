#pragma once

#include "platform/HttpClient.h"

#include <functional>
#include <optional>
#include <string>

namespace kelpa::platform {

// The HTTP exchanges of the social kits, over the environment's client: one request on a
// background queue of its own with the answer on the main queue, or a blocking download that
// follows the redirects picture addresses use.
class KitExchange {
public:
    using Done = std::function<void(std::optional<HttpResponse> response)>;

    static void send(std::string label, HttpRequest request, Done done);
    // The body of a 200 answer, after at most three redirects; nothing otherwise. Blocks.
    static std::optional<std::string> download(HttpRequest request);
};

}  // namespace kelpa::platform
