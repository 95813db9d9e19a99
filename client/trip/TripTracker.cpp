#include "client/trip/TripTracker.h"

#include <algorithm>

namespace kelpa {

TripTracker::TripTracker(std::vector<TripWaypoint> waypoints, bool routes)
    : progress_(std::move(waypoints)), route_(routes ? std::make_shared<TripRoute>() : nullptr) {}

std::vector<TripEvent> TripTracker::fix(const platform::Location& fix) {
    speed_.add(fix);
    auto events = keep(progress_.update(fix));
    if (route_ && progress_.next()) route_->update(fix, *progress_.next());
    return events;
}

std::vector<TripEvent> TripTracker::tick(Clock::time_point now) { return keep(progress_.tick(now)); }

std::vector<TripEvent> TripTracker::keep(std::vector<TripEvent> events) {
    pending_.insert(pending_.end(), events.begin(), events.end());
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
    if (leg && leg->duration > 0) {
        // The route's time, as much longer as the member goes slower than it expects.
        const double expected = leg->distance / leg->duration;
        seconds = moving && *moving > 0 && expected > 0 ? leg->duration * expected / *moving : leg->duration;
    } else if (moving && *moving > 0) {
        seconds = *progress_.distanceToNext() / *moving;
    }
    if (!seconds) return std::nullopt;
    return fix->timestamp + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*seconds));
}

TripStatus TripTracker::status() const {
    TripStatus s;
    if (progress_.next()) s.next = progress_.next()->number;
    s.distance = distance();
    s.eta = eta();
    s.reached = progress_.reached();
    s.at = progress_.at();
    s.events = pending_;
    return s;
}

void TripTracker::delivered(const TripStatus& reported) {
    // Events come in order and only at the end: the reported ones are the first ones.
    const auto n = std::min(reported.events.size(), pending_.size());
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace kelpa
