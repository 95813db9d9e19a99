/*
 * Drives and inspects a map view as a test would. Each method looks the map up again by name
 * through the ui::Driver, so it follows whatever screen is in front. When no such map is shown,
 * the methods return empty results, null or false. Pins are matched by annotation title.
 */
#include "platform/maps/MapDriver.h"

#include "platform/maps/UserLocation.h"

namespace kelpa::platform {

MapDriver::MapDriver(const ui::Driver& driver, std::string mapName) : driver_(driver), mapName_(std::move(mapName)) {}

std::shared_ptr<MapView> MapDriver::map() const { return driver_.find<MapView>(mapName_); }

std::vector<std::string> MapDriver::pins() const {
    std::vector<std::string> shown;
    auto view = map();
    if (!view) return shown;
    for (const auto& annotation : view->annotations()) {
        // The device's own marker is left out here, but tags() below does include its label if it
        // carries one.
        if (std::dynamic_pointer_cast<UserLocation>(annotation)) continue;
        auto line = annotation->title().value_or("");
        if (auto subtitle = annotation->subtitle(); subtitle && !subtitle->empty()) line += " | " + *subtitle;
        shown.push_back(line);
    }
    return shown;
}

std::vector<std::string> MapDriver::tags() const {
    std::vector<std::string> shown;
    auto view = map();
    if (!view) return shown;
    for (const auto& annotation : view->annotations()) {
        auto marker = view->viewForAnnotation(annotation);
        if (!marker || !marker->label()) continue;
        // A marker counts as faded when its alpha is below 1, so at alpha 0.5 a label "Boat" is
        // listed as "Boat (faded)".
        shown.push_back(*marker->label() + (marker->alpha() < 1.0 ? " (faded)" : ""));
    }
    return shown;
}

std::shared_ptr<Annotation> MapDriver::pin(const std::string& title) const {
    auto view = map();
    if (!view) return nullptr;
    for (const auto& annotation : view->annotations()) {
        if (std::dynamic_pointer_cast<UserLocation>(annotation)) continue;
        // When several pins share a title, the first in annotation order is returned.
        if (annotation->title() == title) return annotation;
    }
    return nullptr;
}

bool MapDriver::selectPin(const std::string& title) {
    auto view = map();
    auto annotation = pin(title);
    if (!view || !annotation) return false;
    view->selectAnnotation(annotation, true);
    return true;
}

bool MapDriver::deselectPin() {
    auto view = map();
    if (!view) return false;
    // Deselects every selected annotation, and returns true even when none was selected.
    for (const auto& selected : view->selectedAnnotations()) view->deselectAnnotation(selected, true);
    return true;
}

bool MapDriver::tapCalloutDetail(const std::string& title) {
    auto view = map();
    auto annotation = pin(title);
    if (!view || !annotation) return false;
    auto marker = view->viewForAnnotation(annotation);
    // The accessory can be tapped only while the callout is open, which needs a selected pin that
    // has a title.
    if (!marker || !marker->isShowingCallout()) return false;
    // The right accessory must be a ui::Control; a plain view in that place cannot be tapped.
    auto control = std::dynamic_pointer_cast<ui::Control>(marker->rightCalloutAccessoryView());
    if (!control) return false;
    view->tapCalloutAccessory(*marker, *control);
    return true;
}

size_t MapDriver::routeCount() const {
    auto view = map();
    // Every overlay counts as a route.
    return view ? view->overlays().size() : 0;
}

}  // namespace kelpa::platform
