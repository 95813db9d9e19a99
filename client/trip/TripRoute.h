#pragma once

#include "client/trip/TripWaypoint.h"
#include "platform/location/Location.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace kelpa {

// The way by road to the next waypoint, from the environment's routing service: asked again
// at most once a minute (at once for another waypoint), and kept while the service does not
// answer. Between answers it is scaled by how much nearer the member has come in a straight
// line.
class TripRoute : public std::enable_shared_from_this<TripRoute> {
public:
    using Clock = std::chrono::system_clock;
    static constexpr std::chrono::seconds kRefresh{60};

    struct Leg {
        double distance = 0;  // metres by road
        double duration = 0;  // seconds, as the routing service expects
    };

    // How routes go for a group of this travel mode (a DirectionsTransportType): by car,
    // on foot, or any way (bikes, and a mode not known).
    static unsigned transportTypeFor(std::int32_t travelMode);

    // Routes of a DirectionsTransportType.
    explicit TripRoute(unsigned transportType) : transportType_(transportType) {}

    // Asks for a route from this fix when one is due.
    void update(const platform::Location& fix, const TripWaypoint& next);
    // The leg from this fix to the next waypoint; none without an answer for it.
    std::optional<Leg> leg(const platform::Location& fix, const TripWaypoint& next) const;

private:
    struct Answer {
        int waypoint = 0;
        double straight = 0;  // the straight-line distance when it was asked
        Leg leg;
    };

    unsigned transportType_;
    std::optional<Answer> answer_;
    std::optional<Clock::time_point> asked_;
    int askedFor_ = 0;
    bool waiting_ = false;
};

}  // namespace kelpa
