#pragma once

#include <optional>
#include <string>

namespace kelpa::testing {

// The service's outbox of text messages, one JSON object a line ({"at", "to", "body"}), read
// the way a person reads the texts on their phone.
class SmsOutbox {
public:
    // The four-digit code of the latest text to a number that contains `digits`.
    static std::optional<std::string> lastCodeTo(const std::string& path, const std::string& digits);
};

}  // namespace kelpa::testing
