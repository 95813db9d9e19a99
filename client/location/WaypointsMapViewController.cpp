/*
 * Shows a group's waypoints as pins on a map. loadView builds and attaches the map view, and
 * viewDidLoad then uses it to add one pin per placed waypoint and fit the region around them.
 */
#include "client/location/WaypointsMapViewController.h"

#include "client/location/KelpaAnnotation.h"
#include "client/location/PinsRegion.h"
#include "client/model/Group.h"
#include "client/model/Waypoint.h"
#include "platform/maps/PointAnnotation.h"

#include <fmt/format.h>

#include <cmath>

namespace kelpa {

namespace {

// A number as its decimal text: whole numbers without a fraction.
std::string numberText(const std::optional<double>& number) {
    // Example: none gives "(null)", 3.0 gives "3" and 2.5 gives "2.5"; the 1e15 bound keeps the
    // cast to long long in range.
    if (!number) return "(null)";
    if (std::isfinite(*number) && std::trunc(*number) == *number && std::fabs(*number) < 1e15) {
        return fmt::format("{}", static_cast<long long>(*number));
    }
    return fmt::format("{}", *number);
}
}  // namespace

void WaypointsMapViewController::loadView() {
    MasterViewController::loadView();
    setTitle("Waypoints");
    mapView = std::make_shared<platform::MapView>("mapView");
    mapView->setAccessibilityLabel("Waypoints map");
    view()->addSubview(mapView);
}

void WaypointsMapViewController::viewDidLoad() {
    MasterViewController::viewDidLoad();
    // Without a group or its waypoint list the map stays empty at its default region.
    if (!group || !group->waypoints) return;
    std::vector<platform::LocationCoordinate2D> coordinates;
    for (const auto& waypoint : *group->waypoints) {
        // A waypoint without a place has no pin, and does not stretch the region to 0,0.
        if (!waypoint || !waypoint->lati || !waypoint->longi) continue;
        const platform::LocationCoordinate2D coordinate{KelpaAnnotation::narrowed(*waypoint->lati),
                                                        KelpaAnnotation::narrowed(*waypoint->longi)};
        mapView->addAnnotation(std::make_shared<platform::PointAnnotation>(coordinate, numberText(waypoint->number)));
        coordinates.push_back(coordinate);
    }
    // The region is set only when PinsRegion::around yields one for the collected places.
    if (auto region = PinsRegion::around(coordinates)) mapView->setRegion(*region, false);
}

}  // namespace kelpa
