// The home region phone numbers are read in: chosen, else the locale's country, else Germany.
#include "platform/phone/PhoneNumbers.h"

#include <gtest/gtest.h>

namespace kelpa::platform {
namespace {

// The region is the two letters after the underscore, whatever encoding or modifier follows; a
// locale with no underscore, or with a region that does not exist, gives nothing.
TEST(PhoneNumbers, TheLocaleNamesTheRegion) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"en_GB.UTF-8", "GB"}, {"de_AT@euro", "AT"}, {"pt_BR", "BR"}, {"fr_CA.ISO-8859-1", "CA"},
        {"C.UTF-8", std::nullopt}, {"POSIX", std::nullopt}, {"en", std::nullopt}, {"xx_ZZ", std::nullopt},
    };
    for (const auto& [locale, region] : cases) EXPECT_EQ(PhoneNumbers::regionOfLocale(locale), region) << locale;
}

// A chosen region is matched regardless of case, as "us" gives "US"; an empty choice falls back to
// the default and writes no error.
TEST(PhoneNumbers, AChosenRegionMustExist) {
    std::string error;
    EXPECT_EQ(PhoneNumbers::homeRegion("us", error), "US");
    EXPECT_EQ(PhoneNumbers::homeRegion("", error), PhoneNumbers::defaultRegion());
    EXPECT_EQ(error, "");
    // Unknown codes and full country names both give nothing. The error is cleared first, so each
    // find checks only that input's message, which must quote it.
    for (const char* unknown : {"XX", "Deutschland", "D"}) {
        error.clear();
        EXPECT_EQ(PhoneNumbers::homeRegion(unknown, error), std::nullopt) << unknown;
        EXPECT_NE(error.find(unknown), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace kelpa::platform
