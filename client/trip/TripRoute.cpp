/*
 * Asks the routing service for the way from the fix to the next waypoint, one request at a time.
 * The first route is kept together with the straight-line distance at the time it was asked. The
 * completion holds only a weak reference, so an answer that comes after the TripRoute is gone is
 * dropped.
 */
#include "client/trip/TripRoute.h"

#include "client/trip/TripProgress.h"
#include "platform/maps/Directions.h"
#include "platform/maps/DirectionsTransportType.h"
#include "platform/maps/MapItem.h"

namespace kelpa {

unsigned TripRoute::transportTypeFor(std::int32_t travelMode) {
    switch (travelMode) {
        case 1: return platform::automobile;
        case 3: return platform::walking;
        default: return platform::any;
    }
}

void TripRoute::update(const platform::Location& fix, const TripWaypoint& next) {
    if (waiting_) return;
    const bool sameWaypoint = asked_ && askedFor_ == next.number;
    // A different waypoint is asked for at once. The same waypoint waits kRefresh from the last
    // ask, measured by fix timestamps.
    if (sameWaypoint && fix.timestamp - *asked_ < kRefresh) return;
    asked_ = fix.timestamp;
    askedFor_ = next.number;
    waiting_ = true;

    platform::DirectionsRequest request;
    request.setSource(platform::MapItem::initWithPlacemark(platform::Placemark{fix.coordinate, {}, {}}));
    request.setDestination(platform::MapItem::initWithPlacemark(platform::Placemark{next.coordinate, {}, {}}));
    request.setRequestsAlternateRoutes(false);
    request.setTransportType(transportType_);
    platform::Directions directions(request);
    directions.calculateDirectionsWithCompletionHandler(
        [weak = weak_from_this(), waypoint = next.number, straight = TripProgress::distance(fix, next)](
            std::optional<platform::DirectionsResponse> response, std::optional<std::string>) {
            auto self = weak.lock();
            if (!self) return;
            self->waiting_ = false;
            if (!response || response->routes.empty()) return;  // kept, or a straight line
            const auto& route = response->routes.front();
            self->answer_ = Answer{waypoint, straight, {route.distance, route.expectedTravelTime}};
        });
}

std::optional<TripRoute::Leg> TripRoute::leg(const platform::Location& fix, const TripWaypoint& next) const {
    if (!answer_ || answer_->waypoint != next.number) return std::nullopt;
    // A straight distance of zero, asked at the waypoint itself, cannot divide, so the leg is used
    // unscaled.
    if (answer_->straight <= 0) return answer_->leg;
    const double scale = TripProgress::distance(fix, next) / answer_->straight;
    // For example, asked 1000 m away with 1400 m and 600 s by road, then 500 m away now: the scale
    // is 0.5, giving 700 m and 300 s.
    return Leg{answer_->leg.distance * scale, answer_->leg.duration * scale};
}

}  // namespace kelpa
