/*
 * Builds the social sign-in settings in layers: built-in defaults, then each JSON file in turn,
 * then environment variables, and last strips trailing slashes from both addresses. A later layer
 * replaces a value only where it supplies one. Keys absent from a file, non-string values and
 * empty environment variables leave the earlier value in place.
 */
#include "platform/kits/SocialKitSettings.h"

#include "platform/Log.h"
#include "platform/Paths.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

namespace kelpa::platform {

namespace {

using nlohmann::json;

// Addresses are joined with paths that start with "/".
std::string settingsWithoutTrailingSlash(std::string url) {
    while (url.ends_with('/')) url.pop_back();
    return url;
}

void settingsTake(const json& section, const char* key, std::string& into) {
    const auto it = section.find(key);
    // Only a string replaces the value; a missing key or any other type leaves what earlier files
    // or the defaults set.
    if (it != section.end() && it->is_string()) into = it->get<std::string>();
}

const json& settingsSectionOf(const json& document, const char* name) {
    // A static empty object, so the returned reference stays valid when the section is missing or
    // is not an object.
    static const json empty = json::object();
    const auto it = document.find(name);
    return it != document.end() && it->is_object() ? *it : empty;
}

void settingsReadFile(const std::filesystem::path& file, SocialKitSettings& settings) {
    std::error_code error;
    // The error_code overload doesn't throw, and a failed check counts as a missing file.
    if (!std::filesystem::exists(file, error)) return;
    std::ifstream in(file);
    // Parsing without exceptions turns a malformed file into a discarded value, which the check
    // below logs and skips.
    const auto document = json::parse(in, nullptr, false);
    if (!in || !document.is_object()) {
        log("social sign-in settings: " + file.string() + " is not a JSON object; skipped");
        return;
    }
    const auto& facebook = settingsSectionOf(document, "facebook");
    settingsTake(facebook, "appID", settings.facebook.appID);
    settingsTake(facebook, "clientToken", settings.facebook.clientToken);
    settingsTake(facebook, "graphURL", settings.facebook.graphURL);
    const auto& twitter = settingsSectionOf(document, "twitter");
    settingsTake(twitter, "consumerKey", settings.twitter.consumerKey);
    settingsTake(twitter, "consumerSecret", settings.twitter.consumerSecret);
    settingsTake(twitter, "apiURL", settings.twitter.apiURL);
}

void settingsOverrideFrom(const SocialKitSettings::Lookup& environment, const char* name, std::string& into) {
    // An empty variable is ignored, so it can't clear a value that a file set.
    if (auto value = environment(name); value && !value->empty()) into = *value;
}

}  // namespace

std::vector<std::filesystem::path> SocialKitSettings::defaultFiles() {
    return {"/etc/kelpa/social.json", Paths::configDirectory() / "social.json"};
}

SocialKitSettings::Lookup SocialKitSettings::processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

SocialKitSettings SocialKitSettings::load(const std::vector<std::filesystem::path>& files, const Lookup& environment) {
    SocialKitSettings settings;
    // Files are read in the given order, so with defaultFiles the installation's file wins over
    // the system-wide one, key by key.
    for (const auto& file : files) settingsReadFile(file, settings);
    settingsOverrideFrom(environment, "KELPA_FACEBOOK_APP_ID", settings.facebook.appID);
    settingsOverrideFrom(environment, "KELPA_FACEBOOK_CLIENT_TOKEN", settings.facebook.clientToken);
    settingsOverrideFrom(environment, "KELPA_FACEBOOK_GRAPH_URL", settings.facebook.graphURL);
    settingsOverrideFrom(environment, "KELPA_TWITTER_CONSUMER_KEY", settings.twitter.consumerKey);
    settingsOverrideFrom(environment, "KELPA_TWITTER_CONSUMER_SECRET", settings.twitter.consumerSecret);
    settingsOverrideFrom(environment, "KELPA_TWITTER_API_URL", settings.twitter.apiURL);
    settings.facebook.graphURL = settingsWithoutTrailingSlash(settings.facebook.graphURL);
    settings.twitter.apiURL = settingsWithoutTrailingSlash(settings.twitter.apiURL);
    return settings;
}

}  // namespace kelpa::platform
