#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelpa::platform {

// Phone numbers as people and address books write them, read into the international E.164
// form ("+491512345678"): a number with its own country code keeps it, a national number is
// read in the home region. Backed by libphonenumber, so every country's trunk prefixes and
// lengths are known.
class PhoneNumbers {
public:
    // The home region used when no other is set: the country of the locale
    // (LC_ALL, LC_TELEPHONE, LANG), else Germany.
    static constexpr const char* kFallbackRegion = "DE";

    // The number in E.164 form, or none when it cannot be read as a possible number.
    static std::optional<std::string> e164(std::string_view typed, std::string_view region);

    // The two-letter region code in upper case when the library knows it, else none.
    static std::optional<std::string> region(std::string_view code);

    // The region of a locale name such as "en_GB.UTF-8" or "de_AT@euro"; none for C and POSIX.
    static std::optional<std::string> regionOfLocale(std::string_view locale);

    // The home region of this machine's locale, else the fallback.
    static std::string defaultRegion();

    // The home region a program starts with: the one chosen (its --region option, else
    // KELPA_REGION), else the locale's. None, with `error` set, for a region that does not exist.
    static std::optional<std::string> homeRegion(std::string_view chosen, std::string& error);
};

}  // namespace kelpa::platform
