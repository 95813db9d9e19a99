/*
 * Keeps, for each user ID, a time-ordered map of positions and mirrors it onto the map as one
 * polyline overlay per user. Points arrive through see or take in any order. draw trims each trail
 * to the span before now, rebuilds only the overlays whose coordinates changed, and drops users
 * whose trails have emptied. lines_ holds just the overlays currently on the map, so clear,
 * isTrail and viewFor all work from it, and viewFor styles only those.
 */
#include "client/location/TrailLines.h"

#include "platform/maps/MapView.h"
#include "platform/maps/OverlayLevel.h"
#include "platform/maps/Polyline.h"
#include "platform/maps/PolylineView.h"

#include <algorithm>

namespace kelpa {
namespace {

// Thinner and fainter than a route, in the green of the member pins.
const platform::ui::Color kTrailColor{46.0 / 255, 160.0 / 255, 67.0 / 255, 0.75};
constexpr double kTrailWidth = 4.0;

}  // namespace

void TrailLines::see(const std::string& userID, platform::LocationCoordinate2D at, Date time) {
    // emplace leaves an existing entry untouched, so a second position with the same time keeps
    // the first place.
    trails_[userID].emplace(time, at);
}

void TrailLines::take(const std::vector<TrackPoint>& points, const std::string& exceptUserID) {
    for (const auto& point : points) {
        if (point.userID != exceptUserID) see(point.userID, {point.lati, point.longi}, point.time);
    }
}

void TrailLines::draw(platform::MapView& map, Date now) {
    const auto oldest = now - kSpan;
    for (auto trail = trails_.begin(); trail != trails_.end();) {
        auto& points = trail->second;
        // lower_bound keeps a point exactly kSpan old; everything strictly earlier is erased.
        points.erase(points.begin(), points.lower_bound(oldest));
        std::vector<platform::LocationCoordinate2D> coordinates;
        for (const auto& [time, at] : points) coordinates.push_back(at);
        auto line = lines_.find(trail->first);
        // Comparing coordinates avoids removing and re-adding an unchanged overlay on every draw.
        const bool same = line != lines_.end() && line->second->coordinates() == coordinates;
        if (!same) {
            if (line != lines_.end()) {
                map.removeOverlay(line->second);
                lines_.erase(line);
            }
            // A trail with one point loses any old line and gets no new one, yet stays in trails_
            // until it empties.
            if (coordinates.size() >= 2) {
                auto drawn = platform::Polyline::polylineWithCoordinates(std::move(coordinates));
                lines_[trail->first] = drawn;
                map.addOverlay(drawn, platform::OverlayLevel::aboveRoads);
            }
        }
        trail = points.empty() ? trails_.erase(trail) : std::next(trail);
    }
}

void TrailLines::clear(platform::MapView& map) {
    for (const auto& [userID, line] : lines_) map.removeOverlay(line);
    lines_.clear();
    trails_.clear();
}

bool TrailLines::isTrail(const std::shared_ptr<platform::Overlay>& overlay) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const auto& entry) { return entry.second == overlay; });
}

std::shared_ptr<platform::OverlayView> TrailLines::viewFor(const std::shared_ptr<platform::Overlay>& overlay) const {
    auto polyline = std::dynamic_pointer_cast<platform::Polyline>(overlay);
    if (!polyline || !isTrail(overlay)) return nullptr;
    auto view = std::make_shared<platform::PolylineView>(polyline);
    view->setLineWidth(kTrailWidth);
    view->setStrokeColor(kTrailColor);
    return view;
}

}  // namespace kelpa
