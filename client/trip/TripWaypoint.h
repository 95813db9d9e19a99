#pragma once

#include "platform/location/LocationCoordinate2D.h"

#include <memory>
#include <vector>

namespace kelpa {

class Waypoint;

// A numbered point of the group's route, as the trip logic sees it.
struct TripWaypoint {
    int number = 0;
    platform::LocationCoordinate2D coordinate;

    bool operator==(const TripWaypoint&) const = default;

    // The group's waypoints that have a place and a number, in the order of their numbers.
    static std::vector<TripWaypoint> fromWaypoints(const std::vector<std::shared_ptr<Waypoint>>& waypoints);
};

}  // namespace kelpa
