#pragma once

#include "client/service/DateFormat.h"

#include <optional>

namespace kelpa {

// Whether the service answers. Every request tells it how it went (on whichever thread it
// ran); a change is taken on the main queue, where the time requests began to fail is kept
// until one is answered again, and kChangedNotification is posted. The push connection is
// told to reconnect at once when the service answers again.
class ServiceReachability {
public:
    static constexpr const char* kChangedNotification = "serviceReachabilityChanged";

    static void requestAnswered();
    static void requestUnanswered();
    // Main queue: since when requests have gone unanswered; none while the service answers.
    static std::optional<Date> offlineSince();
};

}  // namespace kelpa
