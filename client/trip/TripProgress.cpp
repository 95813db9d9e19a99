/*
 * Follows a member along the ordered waypoints from successive fixes. update stores the fix and
 * checks departure from the current waypoint first. It then tries arrival or passing at the next
 * waypoint until neither applies. tick lets elapsed time alone complete an arrival. reach is the
 * only place that advances next_ and clears the near-fix state.
 */
#include "client/trip/TripProgress.h"

#include <algorithm>

namespace kelpa {

TripProgress::TripProgress(std::vector<TripWaypoint> waypoints) : waypoints_(std::move(waypoints)) {}

double TripProgress::radius(const platform::Location& fix) {
    // A fix with 40 m accuracy gives 80 m, while one with 10 m gives the 50 m floor.
    return std::max(kMinRadius, 2 * fix.horizontalAccuracy);
}

double TripProgress::distance(const platform::Location& fix, const TripWaypoint& waypoint) {
    platform::Location place;
    place.coordinate = waypoint.coordinate;
    return fix.distanceFromLocation(place);
}

const TripWaypoint* TripProgress::next() const {
    return next_ < waypoints_.size() ? &waypoints_[next_] : nullptr;
}

std::optional<int> TripProgress::at() const {
    if (!at_) return std::nullopt;
    return waypoints_[*at_].number;
}

std::optional<double> TripProgress::distanceToNext() const {
    if (!lastFix_ || !next()) return std::nullopt;
    return distance(*lastFix_, *next());
}

std::vector<TripEvent> TripProgress::update(const platform::Location& fix) {
    std::vector<TripEvent> events;
    lastFix_ = fix;
    checkDeparture(fix, events);
    // One fix may reach several waypoints that lie close together, each in turn.
    while (next() && (checkArrival(fix, events) || checkPassing(fix, events))) {
    }
    return events;
}

std::vector<TripEvent> TripProgress::tick(Clock::time_point now) {
    std::vector<TripEvent> events;
    // Only a run of near fixes that began at least kDwell ago completes the arrival, and the
    // arrival is timed at now rather than at a fix.
    if (next() && nearSince_ && now - *nearSince_ >= kDwell) arrive(now, events);
    return events;
}

void TripProgress::checkDeparture(const platform::Location& fix, std::vector<TripEvent>& events) {
    if (!at_) return;
    // Subtracting the accuracy takes the fix at its closest possible place. For example, 120 m off
    // with 20 m accuracy is 100 m, which is beyond R + 25 = 75 m, so the fix counts as away.
    const double away = distance(fix, waypoints_[*at_]) - fix.horizontalAccuracy;
    awayFixes_ = away > radius(fix) + kDepartureMargin ? awayFixes_ + 1 : 0;
    // Any fix inside the margin resets the count, so only two away fixes in a row depart.
    if (awayFixes_ >= 2) depart(fix.timestamp, events);
}

bool TripProgress::checkArrival(const platform::Location& fix, std::vector<TripEvent>& events) {
    const double d = distance(fix, *next());
    // The closest approach is updated even by far fixes, because checkPassing relies on it.
    closest_ = std::min(closest_.value_or(d), d);
    if (d > radius(fix)) {
        nearSince_.reset();
        nearFixes_ = 0;
        return false;
    }
    if (!nearSince_) nearSince_ = fix.timestamp;
    ++nearFixes_;
    // The first near fix never arrives on its own, because its dwell is zero; the second near fix
    // in a row arrives.
    if (nearFixes_ < 2 && fix.timestamp - *nearSince_ < kDwell) return false;
    arrive(fix.timestamp, events);
    return true;
}

bool TripProgress::checkPassing(const platform::Location& fix, std::vector<TripEvent>& events) {
    // The last waypoint has no following one, so it can only be arrived at, never passed.
    if (next_ + 1 >= waypoints_.size()) return false;
    const auto& current = waypoints_[next_];
    const auto& following = waypoints_[next_ + 1];
    platform::Location place;
    place.coordinate = current.coordinate;
    const double leg = distance(place, following);
    const double toCurrent = distance(fix, current);
    // Passing needs the fix to be nearer the following waypoint, and the closest approach to the
    // current one to be within R or half the leg, whichever is larger. For example, on a 400 m
    // leg, coming within 200 m is enough.
    if (distance(fix, following) >= toCurrent || closest_.value_or(toCurrent) > std::max(radius(fix), leg / 2))
        return false;
    events.push_back({TripEvent::Kind::passed, current.number, fix.timestamp});
    reach(next_);
    return true;
}

void TripProgress::arrive(Clock::time_point time, std::vector<TripEvent>& events) {
    // Waypoints close together: arriving at the next one leaves the last one.
    if (at_) depart(time, events);
    events.push_back({TripEvent::Kind::arrived, waypoints_[next_].number, time});
    at_ = next_;
    awayFixes_ = 0;
    // reach moves next_ one past the waypoint just arrived at, so at_ ends one behind next_.
    reach(next_);
}

void TripProgress::depart(Clock::time_point time, std::vector<TripEvent>& events) {
    events.push_back({TripEvent::Kind::departed, waypoints_[*at_].number, time});
    at_.reset();
    awayFixes_ = 0;
}

void TripProgress::reach(std::size_t index) {
    reached_.push_back(waypoints_[index].number);
    next_ = index + 1;
    nearSince_.reset();
    nearFixes_ = 0;
    closest_.reset();
}

}  // namespace kelpa
