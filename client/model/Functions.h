#pragma once

#include "client/service/DateFormat.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelpa {

// Small stateless helpers shared across the client.
class Functions {
public:
    // The installation's device identifier: 32 upper-case hexadecimal characters, made once
    // from a random UUID and kept in the preferences store.
    static std::string getUUID();
    // True when start <= date <= end.
    static bool date(Date date, Date isBetweenDate, Date andDate);
    // SHA-256 of the text's bytes up to the first zero byte, as 64 lower-case hex digits.
    static std::string getHashedStringFromString(std::string_view text);
    // True when every character is a decimal digit of any script; an empty text is numeric.
    static bool isNumeric(std::string_view text);
    // The number in international E.164 form ("+491512345678"): a national number is read in
    // the environment's home region, a number with its own country code keeps it. None when
    // the text does not read as a phone number.
    static std::optional<std::string> getFormattedPhoneNumberFromPhoneNumber(std::string_view phoneNumber);
    static std::string getArrayAsCommaSeperatedList(const std::vector<std::string>& values);
    // The date and time as shown to the user, in local time.
    static std::string getStringFromDate(Date date);
    // "14:02", local time.
    static std::string getTimeOfDayFromDate(Date date);
    // How long ago, as a person says it beside a name: "40 s ago", "4 min ago", "3 h ago".
    static std::string getAgeTextFromSeconds(std::chrono::seconds age);

    static constexpr const char* kDeviceIDKey = "kDeviceID";
};

}  // namespace kelpa
