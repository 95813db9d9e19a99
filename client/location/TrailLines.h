#pragma once

#include "client/model/TrackPoint.h"
#include "platform/location/LocationCoordinate2D.h"
#include "platform/maps/Overlay.h"
#include "platform/maps/OverlayView.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelpa::platform {
class MapView;
class Polyline;
}  // namespace kelpa::platform

namespace kelpa {

// The line behind each member's pin: where the member was in the last ten minutes, from
// the group's tracks when the map opens and from every position seen since.
class TrailLines {
public:
    static constexpr std::chrono::minutes kSpan{10};

    // A member seen at a place at a time; a time already held adds nothing.
    void see(const std::string& userID, platform::LocationCoordinate2D at, Date time);
    // The group's tracks, except the points of `exceptUserID` (this device draws its own).
    void take(const std::vector<TrackPoint>& points, const std::string& exceptUserID);
    // Forgets what is older than the span before `now` and puts the lines on the map anew
    // where they changed: a member with fewer than two points has none.
    void draw(platform::MapView& map, Date now);
    // Takes every line off the map and forgets the trails.
    void clear(platform::MapView& map);

    bool isTrail(const std::shared_ptr<platform::Overlay>& overlay) const;
    std::shared_ptr<platform::OverlayView> viewFor(const std::shared_ptr<platform::Overlay>& overlay) const;

private:
    std::map<std::string, std::map<Date, platform::LocationCoordinate2D>> trails_;
    std::map<std::string, std::shared_ptr<platform::Polyline>> lines_;
};

}  // namespace kelpa
