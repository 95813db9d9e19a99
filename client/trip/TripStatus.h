#pragma once

#include "client/trip/TripEvent.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <vector>

namespace kelpa {

// A member's progress as it goes over the wire: reported with a position (the `trip` field
// of 200) and relayed to the other members in positions (201, push 303). Dates are in the
// wire's format.
struct TripStatus {
    using Clock = std::chrono::system_clock;

    std::optional<int> next;          // the waypoint headed for; none once all are reached
    std::optional<double> distance;   // metres to it
    std::optional<Clock::time_point> eta;
    std::vector<int> reached;         // the waypoints reached, in order
    std::optional<int> at;            // the waypoint arrived at and not yet left
    std::vector<TripEvent> events;    // what happened since the last report the service took

    nlohmann::json toJSON() const;
    // None when the object is not a progress (a field of the wrong kind).
    static std::optional<TripStatus> fromJSON(const nlohmann::json& json);
};

}  // namespace kelpa
