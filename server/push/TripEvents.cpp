/*
 * Turns the waypoint events a member's device reported into one push each for the devices of the
 * group's other currently joined members. Store supplies the receivers and their devices and takes
 * each push for publication.
 */
#include "server/push/TripEvents.h"

#include "server/store/Store.h"

#include <algorithm>

namespace kelpa::server {

void TripEvents::publish(Store& store, std::int64_t group, std::int64_t user, const nlohmann::json& events,
                         std::int64_t now) {
    if (events.empty()) return;
    auto receivers = store.joinedMemberIds(group, now);
    // The reporting user is removed from the receivers, so their own devices get no push.
    receivers.erase(std::remove(receivers.begin(), receivers.end(), user), receivers.end());
    if (receivers.empty()) return;
    // The devices are looked up once and reused for every event in the list.
    const auto devices = store.pushDevicesOf(receivers);
    for (const auto& e : events) {
        nlohmann::json push{{"acme-action", 305},
                            {"groupID", std::to_string(group)},
                            {"userID", std::to_string(user)},
                            {"event", e["event"]},
                            {"waypoint", e["waypoint"]},
                            {"time", e["time"]}};
        store.publishPush(devices, push.dump());
    }
}

}  // namespace kelpa::server
