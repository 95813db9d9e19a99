#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelpa::platform {

// The application credentials and addresses of the Facebook and Twitter kits. They come from
// JSON files, read in order with later ones winning key by key, and then from environment
// variables, which win over every file:
//
//   {"facebook": {"appID": "...", "clientToken": "...", "graphURL": "https://graph.facebook.com"},
//    "twitter":  {"consumerKey": "...", "consumerSecret": "...", "apiURL": "https://api.twitter.com"}}
//
//   KELPA_FACEBOOK_APP_ID, KELPA_FACEBOOK_CLIENT_TOKEN, KELPA_FACEBOOK_GRAPH_URL,
//   KELPA_TWITTER_CONSUMER_KEY, KELPA_TWITTER_CONSUMER_SECRET, KELPA_TWITTER_API_URL
//
// A network without its two credentials stays unconfigured.
struct SocialKitSettings {
    using Lookup = std::function<std::optional<std::string>(const char* name)>;

    struct Facebook {
        std::string appID;
        std::string clientToken;
        std::string graphURL = "https://graph.facebook.com";
        bool configured() const { return !appID.empty() && !clientToken.empty(); }
    };
    struct Twitter {
        std::string consumerKey;
        std::string consumerSecret;
        std::string apiURL = "https://api.twitter.com";
        bool configured() const { return !consumerKey.empty() && !consumerSecret.empty(); }
    };

    Facebook facebook;
    Twitter twitter;
    // How long one exchange with either network may take before it counts as unanswered.
    std::chrono::milliseconds requestTimeout{20000};

    // The system-wide file (/etc/kelpa/social.json), then the installation's own
    // (social.json in the configuration directory).
    static std::vector<std::filesystem::path> defaultFiles();
    static Lookup processEnvironment();
    // A missing file is skipped; an unreadable or malformed one is logged and skipped.
    static SocialKitSettings load(const std::vector<std::filesystem::path>& files, const Lookup& environment);
};

}  // namespace kelpa::platform
