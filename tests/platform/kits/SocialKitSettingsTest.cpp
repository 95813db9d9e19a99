// Where the social kits' credentials come from: the system-wide file, the installation's own
// file over it key by key, and environment variables over both; and which kits that makes.
#include "platform/kits/SocialKitSettings.h"

#include "platform/kits/DeviceLoginFacebookKit.h"
#include "platform/kits/PinTwitterKit.h"
#include "platform/kits/SocialKits.h"
#include "platform/kits/UnconfiguredFacebookKit.h"
#include "platform/kits/UnconfiguredTwitterKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace kelpa::platform {
namespace {

namespace fs = std::filesystem;

TEST(SocialKitSettings, FilesThenEnvironmentDecide) {
    // The process id in the name keeps runs of this test in different processes from sharing one
    // directory.
    const fs::path dir = fs::temp_directory_path() / ("kelpa-social-settings-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* name;
        const char* systemFile;  // nullptr: no file
        // Same convention as systemFile: nullptr writes no user file.
        const char* userFile;
        std::map<std::string, std::string> environment;
        SocialKitSettings::Facebook facebook;
        SocialKitSettings::Twitter twitter;
    };
    // Default-constructed settings stand for a network with nothing configured, so cases without
    // credentials compare against these.
    const SocialKitSettings::Facebook noFacebook;
    const SocialKitSettings::Twitter noTwitter;
    const Case cases[] = {
        {"nothing anywhere", nullptr, nullptr, {}, noFacebook, noTwitter},
        {"the system file alone",
         R"({"facebook": {"appID": "1", "clientToken": "t"}, "twitter": {"consumerKey": "k", "consumerSecret": "s"}})",
         nullptr, {}, {"1", "t", "https://graph.facebook.com"}, {"k", "s", "https://api.twitter.com"}},
        {"the user's file wins key by key",
         R"({"facebook": {"appID": "1", "clientToken": "t", "graphURL": "http://sys/"}})",
         R"({"facebook": {"clientToken": "mine"}})", {}, {"1", "mine", "http://sys"}, noTwitter},
        {"the environment wins over both files",
         R"({"facebook": {"appID": "1", "clientToken": "t"}})", R"({"facebook": {"appID": "2"}})",
         {{"KELPA_FACEBOOK_APP_ID", "3"}, {"KELPA_TWITTER_CONSUMER_KEY", "ek"},
          {"KELPA_TWITTER_CONSUMER_SECRET", "es"}, {"KELPA_TWITTER_API_URL", "http://127.0.0.1:9//"}},
         {"3", "t", "https://graph.facebook.com"}, {"ek", "es", "http://127.0.0.1:9"}},
        {"an empty variable does not clear a file's value", R"({"facebook": {"appID": "1", "clientToken": "t"}})",
         nullptr, {{"KELPA_FACEBOOK_APP_ID", ""}}, {"1", "t", "https://graph.facebook.com"}, noTwitter},
        {"a malformed file is skipped, the other still counts", "{not json",
         R"({"twitter": {"consumerKey": "k", "consumerSecret": "s"}})", {}, noFacebook,
         {"k", "s", "https://api.twitter.com"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // System file first, then the user file. Both are removed before each case so a file
        // written by an earlier case cannot leak into this one.
        std::vector<fs::path> files = {dir / "system.json", dir / "user.json"};
        fs::remove(files[0]);
        fs::remove(files[1]);
        // The temporary ofstream is flushed and closed at the end of this statement, so the file
        // is complete before load reads it.
        if (c.systemFile) std::ofstream(files[0]) << c.systemFile;
        if (c.userFile) std::ofstream(files[1]) << c.userFile;
        // The lambda takes the place of the process environment. A name missing from the map
        // yields nullopt. A name that is present yields its value, even when that value is the
        // empty string.
        const auto settings = SocialKitSettings::load(files, [&](const char* name) -> std::optional<std::string> {
            const auto it = c.environment.find(name);
            if (it == c.environment.end()) return std::nullopt;
            return it->second;
        });
        EXPECT_EQ(settings.facebook.appID, c.facebook.appID);
        EXPECT_EQ(settings.facebook.clientToken, c.facebook.clientToken);
        EXPECT_EQ(settings.facebook.graphURL, c.facebook.graphURL);
        EXPECT_EQ(settings.twitter.consumerKey, c.twitter.consumerKey);
        EXPECT_EQ(settings.twitter.consumerSecret, c.twitter.consumerSecret);
        EXPECT_EQ(settings.twitter.apiURL, c.twitter.apiURL);
    }
    // Reached after every case, since the loop checks with EXPECT only and never returns early.
    fs::remove_all(dir);
}

// One credential of each pair gives the unconfigured kits. Adding the second switches Facebook to
// the device-login kit and Twitter to the PIN kit. dynamic_pointer_cast yields null for any other
// type, which fails the EXPECT_TRUE.
TEST(SocialKitSettings, KitsNeedBothCredentialsOfTheirNetwork) {
    SocialKitSettings settings;
    settings.facebook.appID = "1";  // no client token
    settings.twitter.consumerKey = "k";
    EXPECT_TRUE(std::dynamic_pointer_cast<UnconfiguredFacebookKit>(SocialKits::facebook(settings)));
    EXPECT_TRUE(std::dynamic_pointer_cast<UnconfiguredTwitterKit>(SocialKits::twitter(settings)));
    settings.facebook.clientToken = "t";
    settings.twitter.consumerSecret = "s";
    EXPECT_TRUE(std::dynamic_pointer_cast<DeviceLoginFacebookKit>(SocialKits::facebook(settings)));
    EXPECT_TRUE(std::dynamic_pointer_cast<PinTwitterKit>(SocialKits::twitter(settings)));
}

// Order matters because later files override earlier ones. Only the second path's file name is
// checked, since its directory depends on where the program is installed.
TEST(SocialKitSettings, DefaultFilesAreTheSystemOneThenTheInstallationsOwn) {
    const auto files = SocialKitSettings::defaultFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], fs::path("/etc/kelpa/social.json"));
    EXPECT_EQ(files[1].filename(), "social.json");
}

}  // namespace
}  // namespace kelpa::platform
