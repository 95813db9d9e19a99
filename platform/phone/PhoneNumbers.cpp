#include "platform/phone/PhoneNumbers.h"

#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

namespace kelpa::platform {

namespace {
using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

const PhoneNumberUtil& util() { return *PhoneNumberUtil::GetInstance(); }

const std::set<std::string>& knownRegions() {
    static const std::set<std::string> regions = [] {
        std::set<std::string> all;
        util().GetSupportedRegions(&all);
        return all;
    }();
    return regions;
}
}  // namespace

std::optional<std::string> PhoneNumbers::e164(std::string_view typed, std::string_view region) {
    // Longer than any number written with separators: not a phone number, and not worth parsing.
    if (typed.size() > 64) return std::nullopt;
    // The library reads spaces of every kind between the digits, but not a tab.
    std::string text(typed);
    std::replace(text.begin(), text.end(), '\t', ' ');
    PhoneNumber number;
    if (util().Parse(text, std::string(region), &number) != PhoneNumberUtil::NO_PARSING_ERROR) return std::nullopt;
    // An extension ("ext. 12", ";ext=12") is dialled after the call connects; the line is the number.
    number.clear_extension();
    // Only a whole number: one that needs an area code added ("12" in Germany) is not one.
    if (util().IsPossibleNumberWithReason(number) != PhoneNumberUtil::IS_POSSIBLE) return std::nullopt;
    std::string formatted;
    util().Format(number, PhoneNumberUtil::E164, &formatted);
    return formatted;
}

std::optional<std::string> PhoneNumbers::region(std::string_view code) {
    if (code.size() != 2) return std::nullopt;
    std::string upper;
    for (char c : code) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!knownRegions().count(upper)) return std::nullopt;
    return upper;
}

std::optional<std::string> PhoneNumbers::regionOfLocale(std::string_view locale) {
    // language[_TERRITORY][.codeset][@modifier]
    const auto underscore = locale.find('_');
    if (underscore == std::string_view::npos) return std::nullopt;
    auto territory = locale.substr(underscore + 1);
    territory = territory.substr(0, territory.find_first_of(".@"));
    return region(territory);
}

std::string PhoneNumbers::defaultRegion() {
    for (const char* variable : {"LC_ALL", "LC_TELEPHONE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        // The first variable that is set decides, as it does for the locale itself.
        return regionOfLocale(value).value_or(kFallbackRegion);
    }
    return kFallbackRegion;
}

std::optional<std::string> PhoneNumbers::homeRegion(std::string_view chosen, std::string& error) {
    if (chosen.empty()) return defaultRegion();
    if (auto known = region(chosen)) return known;
    error = "unknown region \"" + std::string(chosen) + "\": give a two-letter country code such as DE, GB or US";
    return std::nullopt;
}

}  // namespace kelpa::platform
