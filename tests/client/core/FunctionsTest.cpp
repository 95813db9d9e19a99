/*
 * Tests the client's free helpers: password hashing, phone numbers turned into E.164 form for a
 * home region, the digit check, comma lists and hex text, the inclusive date window, the device
 * identifier kept in preferences, the stored user identifier and the display date format. Tests
 * that touch preferences or the region build their own TestEnvironment, which provides the home
 * directory and the region the helpers read.
 */
#include "TestEnvironment.h"

#include "client/model/DataConversion.h"
#include "client/model/Functions.h"
#include "client/model/KelpaDefaults.h"
#include "client/service/DateFormat.h"
#include "platform/Preferences.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <thread>

using namespace kelpa;

TEST(Functions, PasswordHashIsPlainSha256UpToTheFirstZero) {
    EXPECT_EQ(Functions::getHashedStringFromString(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Functions::getHashedStringFromString("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // std::string("abc\0def", 7) keeps all seven bytes, so hashing equal to "abc" shows the input
    // is cut at the first zero byte.
    EXPECT_EQ(Functions::getHashedStringFromString(std::string("abc\0def", 7)), Functions::getHashedStringFromString("abc"));
}

TEST(Functions, PhoneNumbersBecomeE164InTheHomeRegion) {
    struct Case {
        const char* region;
        std::string typed;
        std::optional<std::string> e164;
    };
    // In "+49 (0)151 2345678" the bracketed trunk 0 after the country code is dropped. A leading
    // 00 counts as the international prefix, and ";ext=12" is cut. An unassigned country code, a
    // two-digit input and an 80-digit run all give nullopt.
    const Case cases[] = {
        // German national numbers get +49 in place of the trunk 0, as before.
        {"DE", "0151 2345678", "+491512345678"},
        {"DE", "0151\t23\u00A045678", "+491512345678"},
        {"DE", "030/123-456 (7)", "+49301234567"},
        {"DE", "+49 (0)151 2345678", "+491512345678"},
        // Numbers of other countries keep their own code, whatever the home region.
        {"DE", "+44 20 7946 0018", "+442079460018"},
        {"DE", "+1 (212) 555-7777", "+12125557777"},
        {"DE", "0044 20 7946 0018", "+442079460018"},
        {"DE", "+43 1 234 5678", "+4312345678"},
        // A national number is read in the home region: no digit lost.
        {"US", "905-555-1234", "+19055551234"},
        {"GB", "020 7946 0018", "+442079460018"},
        {"DE", "905-555-1234", "+499055551234"},
        // An extension is dialled after the call connects.
        {"DE", "+49 89 1234567;ext=12", "+49891234567"},
        // What does not read as a number is none.
        {"DE", "12", std::nullopt},
        {"DE", "call me", std::nullopt},
        {"DE", "+999 1234567", std::nullopt},
        {"DE", std::string(80, '1'), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.region) + " " + c.typed);
        // Each case gets a fresh environment, so the region set on the next line applies to that
        // case only.
        kelpa::testing::TestEnvironment t;
        t.env().phoneRegion = c.region;
        EXPECT_EQ(Functions::getFormattedPhoneNumberFromPhoneNumber(c.typed), c.e164);
    }
}

TEST(Functions, NumericMeansDecimalDigitsOfAnyScript) {
    // The empty string counts as numeric. Arabic-Indic and fullwidth digits count as well, while a
    // sign, a decimal point, a fraction character or a leading space make the text non-numeric.
    const std::pair<std::string, bool> cases[] = {
        {"1234", true}, {"", true}, {"\u0661\u0662\u0663", true}, {"\uFF11\uFF12", true},
        {"12a", false}, {"-1", false}, {"1.5", false}, {"\u00BD", false}, {" 1", false},
    };
    for (const auto& [text, numeric] : cases) EXPECT_EQ(Functions::isNumeric(text), numeric) << text;
}

TEST(Functions, CommaListsAndHexText) {
    EXPECT_EQ(Functions::getArrayAsCommaSeperatedList({}), "");
    EXPECT_EQ(Functions::getArrayAsCommaSeperatedList({"+491"}), "+491");
    EXPECT_EQ(Functions::getArrayAsCommaSeperatedList({"a", "b", "c"}), "a,b,c");
    EXPECT_EQ(DataConversion::hexadecimalString(""), "");
    // Each byte becomes two lowercase hex digits: 0x0A gives "0a" and 0xFF gives "ff".
    EXPECT_EQ(DataConversion::hexadecimalString("\x0A\xFF"), "0aff");
}

TEST(Functions, TheWindowIncludesBothEnds) {
    const auto start = *DateFormat::parseWire("2026-03-02T08:00:00");
    const auto end = *DateFormat::parseWire("2026-03-02T18:00:00");
    // Both ends of the window count as inside it; a single second beyond either end falls outside.
    EXPECT_TRUE(Functions::date(start, start, end));
    EXPECT_TRUE(Functions::date(end, start, end));
    EXPECT_TRUE(Functions::date(start + std::chrono::hours(1), start, end));
    EXPECT_FALSE(Functions::date(start - std::chrono::seconds(1), start, end));
    EXPECT_FALSE(Functions::date(end + std::chrono::seconds(1), start, end));
}

TEST(Functions, DeviceIdentifierIsMadeOnceAndKept) {
    kelpa::testing::TestEnvironment t;
    std::string fromThreads[4];
    std::vector<std::thread> threads;
    // Four threads race for the first identifier, and every one must receive the same value, so
    // the identifier is created once even when the first calls run at the same time.
    for (auto& slot : fromThreads) threads.emplace_back([&slot] { slot = Functions::getUUID(); });
    for (auto& thread : threads) thread.join();
    const auto id = Functions::getUUID();
    // The form is 32 uppercase hex digits with no dashes.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{32}"))) << id;
    for (const auto& other : fromThreads) EXPECT_EQ(other, id);
    // The identifier is persisted in preferences.json of the environment's home directory, under
    // kDeviceIDKey.
    EXPECT_EQ(platform::Preferences(t.home() / "preferences.json").string(Functions::kDeviceIDKey), id);

    kelpa::testing::TestEnvironment another;  // another installation
    // The new environment starts without a stored identifier, so getUUID makes a different one.
    EXPECT_NE(Functions::getUUID(), id);
}

TEST(KelpaDefaults, SavesReadsAndRemovesTheUserIdentifier) {
    kelpa::testing::TestEnvironment t;
    EXPECT_FALSE(KelpaDefaults::getUserID());
    KelpaDefaults::saveUserID("42");
    EXPECT_EQ(KelpaDefaults::getUserID(), "42");
    // The user identifier is stored in the same preferences file, under the key "kUserID".
    EXPECT_EQ(platform::Preferences(t.home() / "preferences.json").string("kUserID"), "42");
    KelpaDefaults::removeUserID();
    EXPECT_FALSE(KelpaDefaults::getUserID());
}

TEST(Functions, DisplayDatesAreLocal) {
    const auto date = *DateFormat::parseWire("2026-03-02T09:05:07");
    // The format is two-digit day, short month, year and 24-hour time, and the clock time is the
    // same one that was parsed.
    EXPECT_EQ(Functions::getStringFromDate(date), "02 Mar 2026, 09:05:07");
}
