#pragma once

#include <optional>
#include <string>

namespace kelpa {

// The signed-in user's identifier, the one piece of the session that survives a restart,
// and the installation's settings.
class KelpaDefaults {
public:
    static constexpr const char* kUserIDKey = "kUserID";
    static constexpr const char* kBatterySaverKey = "kBatterySaver";
    static constexpr const char* kBatterySaverChangedNotification = "batterySaverChanged";

    static void saveUserID(const std::string& userID);
    static std::optional<std::string> getUserID();
    static void removeUserID();

    // Off unless chosen: every fix is reported.
    static bool batterySaver();
    static void setBatterySaver(bool on);
};

}  // namespace kelpa
