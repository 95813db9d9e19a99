#pragma once

#include "client/bluetooth/MasterViewController.h"
#include "client/location/BatterySaver.h"
#include "client/location/TrailLines.h"
#include "client/trip/TripTracker.h"
#include "platform/NotificationSubscription.h"
#include "platform/Timer.h"
#include "platform/location/LocationManager.h"
#include "platform/location/LocationManagerDelegate.h"
#include "platform/maps/DirectionsResponse.h"
#include "platform/maps/MapView.h"
#include "platform/maps/MapViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelpa {

class Group;
class KelpaAnnotation;
class Member;
class Position;

// The live map of the joined group. While a group is joined it reports this device's
// position on every location event and fetches the group's positions on a timer, and it
// draws the other joined members and the group's waypoints as pins; a waypoint pin, once
// selected, shows the route to it.
class MapViewController : public MasterViewController,
                          public platform::LocationManagerDelegate,
                          public platform::MapViewDelegate {
public:
    const char* className() const override { return "MapViewController"; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Sharing.
    void setupLocationManager();
    void turnOnLocationManager();
    void setupState();
    void startDownloadingPositions();
    void downloadPositions();
    void disableLocationDownloader();
    void disableLocationUploader();
    void unjoin(platform::ui::View* sender);
    void reloadMembers(const platform::Notification& notification);
    // Moves the pins of a position push of the joined group at once.
    void positionsPushed(const platform::Notification& notification);
    // Who has the joined group's map open changed: with the battery saver on, every fix is
    // reported while somebody else looks.
    void viewersPushed(const platform::Notification& notification);

    void didUpdateToLocation(platform::LocationManager& manager, const platform::Location& newLocation,
                             const std::optional<platform::Location>& fromLocation) override;
    void didFailWithError(platform::LocationManager& manager, const std::string& error) override;

    // Drawing.
    void setupRegion();
    void addMemberAnnotations();
    // Moves the member pins to the members' positions, adding pins only where one is missing.
    void moveMemberAnnotations();
    void addWaypointAnnotations();
    void showRoute(const platform::DirectionsResponse& response);
    // Fits the map to the joined group: its members' pins, this device's position and the
    // waypoints. Nothing to show leaves the map where it is.
    void showEveryone();
    // Takes the group's pins, route and open callout off the map (when it is left).
    void clearGroupFromMap();

    std::shared_ptr<platform::AnnotationView> viewForAnnotation(
        platform::MapView& mapView, const std::shared_ptr<platform::Annotation>& annotation) override;
    void didSelectAnnotationView(platform::MapView& mapView, platform::AnnotationView& view) override;
    void didDeselectAnnotationView(platform::MapView& mapView, platform::AnnotationView& view) override;
    std::shared_ptr<platform::OverlayView> viewForOverlay(platform::MapView& mapView,
                                                          const std::shared_ptr<platform::Overlay>& overlay) override;
    void calloutAccessoryControlTapped(platform::MapView& mapView, platform::AnnotationView& view,
                                       platform::ui::Control& control) override;

    // What the directions link for a waypoint pin at this place reads, for a group of this
    // travel mode (0: none known).
    static std::string directionsURL(const platform::LocationCoordinate2D& coordinate, std::int32_t travelMode = 0);

    std::shared_ptr<platform::LocationManager> locationManager;
    std::shared_ptr<platform::Timer> uploadTimer;
    std::shared_ptr<platform::Timer> downloadTimer;
    std::shared_ptr<platform::ui::Label> groupStatus;
    std::shared_ptr<platform::ui::Label> startHint;  // shown while no group is joined
    // What the card says of this device's sharing: "Sharing with", or why nothing is shared.
    std::shared_ptr<platform::ui::Label> sharingCaption;
    // The members of the joined group with no position in it yet.
    std::shared_ptr<platform::ui::Label> waitingMembers;
    // Shown while the service does not answer.
    std::shared_ptr<platform::ui::Label> offlineNotice;
    // Says for a while who arrived at, left or passed a waypoint, as their devices tell.
    std::shared_ptr<platform::ui::Label> tripBanner;
    std::shared_ptr<platform::ui::Button> unjoinButton;
    std::shared_ptr<platform::ui::Button> showEveryoneButton;
    // Leads to the trip board: who arrives when at the waypoints.
    std::shared_ptr<platform::ui::Button> tripButton;
    std::shared_ptr<platform::MapView> map;
    std::vector<std::shared_ptr<KelpaAnnotation>> memberAnnotations;
    std::vector<std::shared_ptr<KelpaAnnotation>> waypointAnnotations;

private:
    // What appearing does after the base and the navigation bar: state, location source,
    // timer, pins, and the upload of the last fix. Also run when the joined group changes
    // while the map is on screen.
    void followJoinedGroup();
    void joinedGroupChanged();
    // Sets the location source up for the joined group's travel mode, when it changed.
    void configureLocationSource(std::int32_t travelMode);
    void uploadLocation(const platform::Location& location);
    // A fix of this device: on the map, and to the service unless the battery saver holds
    // it back (a fix that arrives at or leaves a waypoint always goes).
    void shareFix(const platform::Location& fix);
    // This device's progress along the joined group's waypoints, begun anew for another
    // group or other waypoints.
    void followTrip(const Group& group);
    void tripEventPushed(const platform::Notification& notification);
    void showTripBanner(const std::string& text);
    void showTripBoard();
    // Tells the service that this map of the joined group opened or closed.
    void announceWatching(bool watching);
    void setWatchedByOthers(bool watched);
    // Coarse fixes while the saver is on and nobody else looks.
    bool coarseFixes() const;
    // Whether the signed-in user's member record in the group has a device to report with.
    static bool ownDeviceIn(const Group& group);
    void reloadOwnMember(const std::shared_ptr<Group>& group);
    // The position a member's pin stands at: other members joined, with a place.
    static std::shared_ptr<Position> pinnedPosition(const std::shared_ptr<Member>& member);
    void placeMemberPin(const std::shared_ptr<KelpaAnnotation>& pin, const Member& member, const Position& position);
    // Faded with how long ago it was seen when the position is older than two download
    // intervals; the member's name beside it always.
    void styleMemberPin(platform::AnnotationView& view, const Member& member, const Position& position) const;
    std::optional<std::chrono::seconds> staleAfter() const;
    // The card's caption and its line of members without a position.
    void showSharingState();
    void showWaitingMembers();
    void showOfflineNotice();

    // A subscription that calls `act` on this screen while it lives.
    platform::NotificationSubscription observe(const char* name,
                                               std::function<void(MapViewController&, const platform::Notification&)> act);
    // Whether the waypoint pins stand for these waypoints already (then they, and a route
    // drawn to one of them, stay).
    bool waypointPinsShow(const Group& group) const;
    // The other members' trails: loaded from the group's tracks when the group comes on the
    // map, then grown by every position pinned and trimmed to the last minutes.
    void loadTrails(const Group& group);
    void drawTrails();
    // The route drawn to a selected waypoint goes; the trails stay.
    void removeRoute();

    std::optional<std::pair<std::int32_t, bool>> configuredSource_;  // travel mode, coarse
    BatterySaver saver_;
    std::unique_ptr<TripTracker> trip_;
    TrailLines trails_;
    int tripGeneration_ = 0;  // which tracker a report in flight was made from
    std::chrono::system_clock::time_point tripFixSeenAt_;  // on the main queue's clock
    std::optional<std::string> tripGroupID_;
    std::shared_ptr<platform::Timer> bannerTimer_;
    std::optional<std::string> watchingGroupID_;  // the group this map told it looks at
    // The group whose pins are on the map.
    std::optional<std::string> pinnedGroupID_;
    // When this device last had a fix, or began waiting for one; whether the source failed.
    std::optional<std::chrono::system_clock::time_point> lastFixAt_;
    bool locationFailed_ = false;
    std::optional<platform::Location> lastSeenFix_;  // the source's latest, filtered or not
    std::shared_ptr<Group> followedGroup_;
    // What this screen hears while it lives, each for as long as it is held here.
    std::vector<platform::NotificationSubscription> observers_;
};

}  // namespace kelpa
