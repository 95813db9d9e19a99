/*
 * Converts group waypoints to trip waypoints, dropping null ones and any without latitude,
 * longitude or number.
 */
#include "client/trip/TripWaypoint.h"

#include "client/model/Waypoint.h"

#include <algorithm>
#include <cmath>

namespace kelpa {

std::vector<TripWaypoint> TripWaypoint::fromWaypoints(const std::vector<std::shared_ptr<Waypoint>>& waypoints) {
    std::vector<TripWaypoint> out;
    for (const auto& w : waypoints) {
        if (!w || !w->lati || !w->longi || !w->number) continue;
        // The number is rounded to the nearest integer, halves away from zero, so 2.5 becomes 3.
        out.push_back({static_cast<int>(std::lround(*w->number)), {*w->lati, *w->longi}});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const TripWaypoint& a, const TripWaypoint& b) { return a.number < b.number; });
    return out;
}

}  // namespace kelpa
