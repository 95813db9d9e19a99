#pragma once

#include "client/trip/RecentSpeed.h"
#include "client/trip/TripProgress.h"
#include "client/trip/TripRoute.h"
#include "client/trip/TripStatus.h"

#include <memory>
#include <optional>
#include <vector>

namespace kelpa {

class Group;

// This device's trip in the joined group: its progress along the waypoints, the distance
// and arrival time at the next one, and the arrivals and departures not yet taken by the
// service.
//
// The arrival time comes from the road route's expected duration scaled by how fast the
// member has lately been moving compared with what the route expects; without a route, from
// the straight distance and the recent moving speed; there is none while the member stands.
class TripTracker {
public:
    using Clock = std::chrono::system_clock;

    // With a transport type (DirectionsTransportType) for `routes`, legs are asked of the
    // environment's routing service, once the member moves.
    TripTracker(std::vector<TripWaypoint> waypoints, std::optional<unsigned> routes);

    // The trip in this group: its numbered waypoints, with road routes of its travel mode
    // when the environment has a routing service.
    static std::unique_ptr<TripTracker> forGroup(const Group& group);

    // Takes a fix; returns what happened at the waypoints.
    std::vector<TripEvent> fix(const platform::Location& fix);
    std::vector<TripEvent> tick(Clock::time_point now);

    // What to report with the next position: the progress now and the events that are
    // neither taken by the service nor on their way in another report (those are now).
    TripStatus report();
    // The service took the report: its events are not sent again.
    void delivered(const TripStatus& reported);
    // The report did not reach the service: its events go with the next one.
    void failed(const TripStatus& reported);

    const TripProgress& progress() const { return progress_; }
    std::optional<double> distance() const;
    std::optional<Clock::time_point> eta() const;

private:
    std::vector<TripEvent> keep(std::vector<TripEvent> events);

    TripProgress progress_;
    RecentSpeed speed_;
    std::shared_ptr<TripRoute> route_;
    struct Pending {
        TripEvent event;
        bool sending = false;
    };
    std::vector<Pending> pending_;
};

}  // namespace kelpa
