#pragma once

#include "client/trip/TripEvent.h"
#include "client/trip/TripWaypoint.h"
#include "platform/location/Location.h"

#include <chrono>
#include <optional>
#include <vector>

namespace kelpa {

// Where this device is along the group's numbered waypoints, from its own fixes alone.
//
// The waypoints are taken in order. A member arrives at the next one after two fixes in a
// row, or one fix and 60 seconds, within R = max(50 m, twice the fix's accuracy) of it, and
// departs after two fixes in a row whose distance less their accuracy is beyond R + 25 m:
// a fix wandering about the edge of the circle neither arrives nor departs again and again.
// A member who goes on without stopping has passed the waypoint once they are closer to the
// following one than to it, having come at least within half the way between the two.
class TripProgress {
public:
    using Clock = std::chrono::system_clock;
    static constexpr double kMinRadius = 50;        // metres
    static constexpr double kDepartureMargin = 25;  // metres beyond the radius
    static constexpr std::chrono::seconds kDwell{60};

    explicit TripProgress(std::vector<TripWaypoint> waypoints);

    // Takes a fix; returns what happened, in order.
    std::vector<TripEvent> update(const platform::Location& fix);
    // Takes the time passing without a fix: a member who stays near the next waypoint arrives
    // 60 seconds after the fix that found them there.
    std::vector<TripEvent> tick(Clock::time_point now);

    const std::vector<TripWaypoint>& waypoints() const { return waypoints_; }
    // The waypoint the member heads for: the first not reached; none once all are.
    const TripWaypoint* next() const;
    // The waypoint the member has arrived at and not yet left.
    std::optional<int> at() const;
    // The numbers of the waypoints reached (arrived at or passed), in order.
    const std::vector<int>& reached() const { return reached_; }
    // The straight-line distance from the last fix to the next waypoint, in metres.
    std::optional<double> distanceToNext() const;
    const std::optional<platform::Location>& lastFix() const { return lastFix_; }

    static double radius(const platform::Location& fix);
    static double distance(const platform::Location& fix, const TripWaypoint& waypoint);

private:
    void checkDeparture(const platform::Location& fix, std::vector<TripEvent>& events);
    bool checkArrival(const platform::Location& fix, std::vector<TripEvent>& events);
    bool checkPassing(const platform::Location& fix, std::vector<TripEvent>& events);
    void reach(std::size_t index);
    void arrive(Clock::time_point time, std::vector<TripEvent>& events);
    void depart(Clock::time_point time, std::vector<TripEvent>& events);

    std::vector<TripWaypoint> waypoints_;
    std::size_t next_ = 0;               // index of the next waypoint; size() once all are reached
    std::optional<std::size_t> at_;      // index of the waypoint arrived at
    std::vector<int> reached_;
    std::optional<Clock::time_point> nearSince_;  // the first of the fixes in a row near the next
    int nearFixes_ = 0;
    int awayFixes_ = 0;                  // fixes in a row clearly away from the one arrived at
    std::optional<double> closest_;      // the closest approach to the next waypoint so far
    std::optional<platform::Location> lastFix_;
};

}  // namespace kelpa
