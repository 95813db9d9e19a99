/*
 * Combines waypoint progress, recent speed and optional road routes into the status sent with each
 * position. fix and tick queue their progress events in pending_, where each stays until delivered
 * removes it. report marks unsent events as sending, so a second report in flight does not repeat
 * them. failed clears that mark so they go out again.
 */
#include "client/trip/TripTracker.h"

#include "client/model/Group.h"
#include "platform/Environment.h"

#include <algorithm>

namespace kelpa {

TripTracker::TripTracker(std::vector<TripWaypoint> waypoints, std::optional<unsigned> routes)
    : progress_(std::move(waypoints)), route_(routes ? std::make_shared<TripRoute>(*routes) : nullptr) {}

std::unique_ptr<TripTracker> TripTracker::forGroup(const Group& group) {
    std::optional<unsigned> routes;
    // A route helper exists only when the environment has a routing service; otherwise distance
    // and eta use straight lines.
    if (platform::Environment::current()->routing) routes = TripRoute::transportTypeFor(group.GroupType);
    return std::make_unique<TripTracker>(
        group.waypoints ? TripWaypoint::fromWaypoints(*group.waypoints) : std::vector<TripWaypoint>{}, routes);
}

std::vector<TripEvent> TripTracker::fix(const platform::Location& fix) {
    speed_.add(fix);
    auto events = keep(progress_.update(fix));
    // A member standing (or not yet seen moving) needs no route: there is no arrival time.
    if (route_ && progress_.next() && speed_.movingSpeed() && !speed_.standing())
        route_->update(fix, *progress_.next());
    return events;
}

std::vector<TripEvent> TripTracker::tick(Clock::time_point now) { return keep(progress_.tick(now)); }

std::vector<TripEvent> TripTracker::keep(std::vector<TripEvent> events) {
    // The events are queued for reporting and also returned unchanged.
    for (const auto& e : events) pending_.push_back({e, false});
    return events;
}

std::optional<double> TripTracker::distance() const {
    const auto& fix = progress_.lastFix();
    if (!fix || !progress_.next()) return std::nullopt;
    if (route_)
        if (const auto leg = route_->leg(*fix, *progress_.next())) return leg->distance;
    return progress_.distanceToNext();
}

std::optional<TripTracker::Clock::time_point> TripTracker::eta() const {
    const auto& fix = progress_.lastFix();
    if (!fix || !progress_.next() || speed_.standing()) return std::nullopt;
    const auto moving = speed_.movingSpeed();
    std::optional<double> seconds;
    const auto leg = route_ ? route_->leg(*fix, *progress_.next()) : std::nullopt;
    // The route's time scaled by how much slower (or faster) the member goes than the route
    // expects comes to the road distance at the member's speed; without a route, the
    // straight one.
    if (moving && *moving > 0) seconds = (leg ? leg->distance : *progress_.distanceToNext()) / *moving;
    if (!seconds) return std::nullopt;
    return fix->timestamp + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*seconds));
}

TripStatus TripTracker::report() {
    TripStatus s;
    if (progress_.next()) s.next = progress_.next()->number;
    s.distance = distance();
    s.eta = eta();
    s.reached = progress_.reached();
    s.at = progress_.at();
    for (auto& p : pending_) {
        if (p.sending) continue;
        p.sending = true;
        s.events.push_back(p.event);
    }
    return s;
}

void TripTracker::delivered(const TripStatus& reported) {
    std::erase_if(pending_, [&reported](const Pending& p) {
        // Events match by equality of kind, waypoint and time, and only those marked sending are
        // removed.
        return p.sending && std::find(reported.events.begin(), reported.events.end(), p.event) != reported.events.end();
    });
}

void TripTracker::failed(const TripStatus& reported) {
    for (auto& p : pending_)
        if (std::find(reported.events.begin(), reported.events.end(), p.event) != reported.events.end()) p.sending = false;
}

}  // namespace kelpa
