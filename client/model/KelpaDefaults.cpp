/*
 * Reads and writes the signed-in user's identifier and the battery saver setting in the current
 * environment's preferences store. Every call looks the store up afresh, so each environment keeps
 * its own values. Changing battery saver also posts a notification for observers.
 */
#include "client/model/KelpaDefaults.h"

#include "client/service/JSONConversion.h"
#include "platform/Environment.h"
#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"

namespace kelpa {

namespace {
platform::Preferences& store() { return *platform::Environment::current()->preferences; }
}  // namespace

void KelpaDefaults::saveUserID(const std::string& userID) { store().set(kUserIDKey, userID); }

std::optional<std::string> KelpaDefaults::getUserID() {
    auto value = store().value(kUserIDKey);
    // A stored null counts as no identifier, the same as a missing key.
    if (!value || value->is_null()) return std::nullopt;
    return JSONConversion::valueText(*value);
}

void KelpaDefaults::removeUserID() { store().remove(kUserIDKey); }

bool KelpaDefaults::batterySaver() {
    auto value = store().value(kBatterySaverKey);
    // Anything other than a stored boolean true reads as off.
    return value && value->is_boolean() && value->get<bool>();
}

void KelpaDefaults::setBatterySaver(bool on) {
    store().set(kBatterySaverKey, on);
    platform::Environment::current()->notifications->post(kBatterySaverChangedNotification);
}

}  // namespace kelpa
