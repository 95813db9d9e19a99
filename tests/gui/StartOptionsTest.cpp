/*
 * Tests StartOptions::parse, which turns the argument list and an environment lookup into either
 * options, or an exit code with a message. environment() gives parse a lookup over a fixed map, so
 * no real variable is read. The tests cover every option, the environment deciding when no option
 * is given, the command line winning over the environment, and mistakes that end the start.
 */
#include "gui/StartOptions.h"

#include <gtest/gtest.h>

#include <map>

namespace kelpa::testing {
namespace {

using gui::StartOptions;

// The map is captured by value, so the lookup outlives its argument. A missing name gives nullopt,
// while a name set to an empty value gives that empty string.
StartOptions::Lookup environment(std::map<std::string, std::string> values) {
    return [values](const char* name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(StartOptionsTest, ReadsEveryOption) {
    auto outcome = StartOptions::parse({"--service", "http://127.0.0.1:9", "--track", "/t.gpx", "--speed", "4",
                                        "--simulated-radio", "--address-book", "/book.vcf", "--screenshot-dir", "/shots",
                                        "--automation", "--region", "gb"},
                                       environment({}));
    ASSERT_TRUE(outcome.options) << outcome.message;
    const auto& o = *outcome.options;
    EXPECT_EQ(o.serviceURL, "http://127.0.0.1:9");
    EXPECT_EQ(o.track, std::filesystem::path("/t.gpx"));
    EXPECT_EQ(o.speed, 4.0);
    EXPECT_TRUE(o.simulatedRadio);
    EXPECT_EQ(o.addressBook, std::filesystem::path("/book.vcf"));
    EXPECT_EQ(o.screenshotDir, std::filesystem::path("/shots"));
    EXPECT_TRUE(o.automation);
    // "gb" comes out upper-cased as "GB".
    EXPECT_EQ(o.phoneRegion, "GB");
    // Options that were not given stay off.
    EXPECT_FALSE(o.selfTest);
    EXPECT_FALSE(o.script);
}

TEST(StartOptionsTest, WithoutOptionsTheEnvironmentDecides) {
    struct Case {
        std::map<std::string, std::string> env;
        std::optional<std::string> tiles;
        std::optional<std::string> geocoder;
        std::optional<std::filesystem::path> book;
        std::optional<std::string> directions = std::nullopt;
        // With no country named anywhere, the region falls back to DE.
        std::string region = "DE";  // the tests' locale, C, names no country
    };
    // Three cases: nothing set leaves every value unset; each variable set fills its value and
    // "at" becomes "AT"; and empty variables leave the tile URL as "" but the others unset.
    const Case cases[] = {
        {{}, std::nullopt, std::nullopt, std::nullopt},
        {{{"KELPA_TILE_URL", "http://t/{z}/{x}/{y}.png"}, {"KELPA_GEOCODER_URL", "http://g"},
          {"KELPA_ADDRESS_BOOK", "/env.vcf"}, {"KELPA_DIRECTIONS_URL", "http://d/dir"}, {"KELPA_REGION", "at"}},
         "http://t/{z}/{x}/{y}.png", "http://g", std::filesystem::path("/env.vcf"), "http://d/dir", "AT"},
        // An empty tile address means no tiles at all; empty others mean their defaults.
        {{{"KELPA_TILE_URL", ""}, {"KELPA_GEOCODER_URL", ""}, {"KELPA_ADDRESS_BOOK", ""}, {"KELPA_DIRECTIONS_URL", ""}},
         "", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto outcome = StartOptions::parse({}, environment(c.env));
        ASSERT_TRUE(outcome.options);
        EXPECT_EQ(outcome.options->tileURL, c.tiles);
        EXPECT_EQ(outcome.options->geocoderURL, c.geocoder);
        EXPECT_EQ(outcome.options->addressBook, c.book);
        EXPECT_EQ(outcome.options->directionsURL, c.directions);
        EXPECT_EQ(outcome.options->phoneRegion, c.region);
        // The service URL comes only from --service, never from this lookup.
        EXPECT_FALSE(outcome.options->serviceURL);  // the client reads KELPA_SERVICE_URL itself
    }
}

TEST(StartOptionsTest, TheCommandLineWinsOverTheEnvironment) {
    // Both sources give an address book and a region, and the command line's values must win.
    auto outcome = StartOptions::parse({"--address-book", "/cli.vcf", "--region", "US"},
                                       environment({{"KELPA_ADDRESS_BOOK", "/env.vcf"}, {"KELPA_REGION", "GB"}}));
    ASSERT_TRUE(outcome.options);
    EXPECT_EQ(outcome.options->addressBook, std::filesystem::path("/cli.vcf"));
    EXPECT_EQ(outcome.options->phoneRegion, "US");
}

TEST(StartOptionsTest, MistakesEndWithAMessage) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* says;
    };
    // --help exits with 0 and lists --self-test. Every other mistake exits with 2 and names what
    // was wrong, for example --speed without --track. "XX" has two letters but is no known
    // country, so the message asks for a two-letter country code.
    const Case cases[] = {
        {{"--help"}, 0, "--self-test"},
        {{"--speed", "2"}, 2, "--track"},       // a speed needs a track
        {{"--track", "/t.gpx", "--speed", "0"}, 2, "--speed"},
        {{"--bogus"}, 2, "--bogus"},
        {{"--region", "Germany"}, 2, "unknown region \"Germany\""},
        {{"--region", "XX"}, 2, "two-letter country code"},
    };
    for (const auto& c : cases) {
        auto outcome = StartOptions::parse(c.arguments, environment({}));
        // The first argument identifies which case failed.
        EXPECT_FALSE(outcome.options) << c.arguments[0];
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments[0];
        EXPECT_NE(outcome.message.find(c.says), std::string::npos) << outcome.message;
    }
}

}  // namespace
}  // namespace kelpa::testing
