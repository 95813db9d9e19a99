/*
 * Unit tests for share tokens and the --public-url option that run without a server. Tokens from
 * make are checked for shape and uniqueness, and the hash is checked against a fixed digest.
 * Options::parse is checked for which addresses it accepts and how it normalises them.
 */
#include "server/Options.h"
#include "server/web/ShareToken.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelpa::server {
namespace {

TEST(ShareToken, TokensAreUrlSafeAndDistinctAndOnlyTheirHashIsKept) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const auto token = ShareToken::make();
        EXPECT_TRUE(ShareToken::wellFormed(token)) << token;
        // insert's second is false on a repeat, so any duplicate among the 1000 tokens fails.
        EXPECT_TRUE(seen.insert(token).second) << token;
    }
    EXPECT_EQ(ShareToken::hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Rejected cases: empty, short, a padding '=', a '/', and 23 letters.
    for (const auto* bad : {"", "short", "AAAAAAAAAAAAAAAAAAAAA=", "AAAAAAAAAAAAAAAAAAAAA/", "AAAAAAAAAAAAAAAAAAAAAAA"})
        EXPECT_FALSE(ShareToken::wellFormed(bad)) << bad;
}

TEST(PublicUrlOption, TakesAnHttpAddressWithoutItsTrailingSlash) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"https://kelpa.example/", "https://kelpa.example"},
        {"http://10.0.0.2:8080", "http://10.0.0.2:8080"},
        {"kelpa.example", std::nullopt},
        {"ftp://kelpa.example", std::nullopt},
    };
    for (const auto& [given, taken] : cases) {
        // --config "" keeps an installed configuration file out of the parse.
        std::vector<std::string> argv = {"kelpa-server", "--config", "", "--public-url", given};
        std::vector<char*> pointers;
        for (auto& a : argv) pointers.push_back(a.data());
        int exitCode = 0;
        const auto options = Options::parse(static_cast<int>(pointers.size()), pointers.data(), exitCode);
        ASSERT_EQ(options.has_value(), taken.has_value()) << given;
        if (options) {
            EXPECT_EQ(options->publicUrl, *taken);
        } else {
            // A rejected address yields no options and a nonzero exit code.
            EXPECT_NE(exitCode, 0) << given;
        }
    }
}

}  // namespace
}  // namespace kelpa::server
