/*
 * Runs the live map of the joined group: members' last positions, waypoints, trails and routes,
 * and sharing the device's own fixes. On appearance followJoinedGroup sets the labels, configures
 * the location source for the group's travel mode, starts a repeating download of positions and
 * announces that this user watches the map; disappearing stops the timer and the watch. Each fix
 * goes through shareFix, where the trip tracker and, with the battery saver on, BatterySaver
 * decide whether uploadLocation reports it now or FixBacklog keeps it for later. Pushes arrive as
 * notifications that move pins, change who watches or show trip events, and many replies recheck
 * the joined group's id before using their data.
 */
#include "client/location/MapViewController.h"

#include "client/app/ScreenSupport.h"
#include "client/app/SystemNotices.h"
#include "client/location/KelpaAnnotation.h"
#include "client/location/PinsRegion.h"
#include "client/model/Device.h"
#include "client/model/Functions.h"
#include "client/model/KelpaDefaults.h"
#include "client/model/Group.h"
#include "client/model/Member.h"
#include "client/model/Position.h"
#include "client/model/User.h"
#include "client/model/Waypoint.h"
#include "client/service/JSONConversion.h"
#include "client/service/ServiceReachability.h"
#include "client/trip/FixBacklog.h"
#include "client/trip/TripBoardViewController.h"
#include "platform/Environment.h"
#include "platform/Log.h"
#include "platform/location/LocationAccuracy.h"
#include "platform/maps/Directions.h"
#include "platform/maps/MapItem.h"
#include "platform/maps/PinAnnotationView.h"
#include "platform/maps/PolylineView.h"
#include "platform/maps/UserLocation.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace kelpa {

namespace ui = platform::ui;
using platform::log;

namespace {
// How each travel mode shares: what the location source is asked for and how often the
// group's positions are fetched. Other modes do not share.
struct Sharing {
    double accuracy;
    // Passed to the location source as its distance filter, in metres.
    double distanceFilter;
    // Also sets when a member's pin fades: after two intervals, as staleAfter computes.
    std::chrono::seconds downloadInterval;
};

// Modes 1 to 3 share at decreasing accuracy and download every 10, 20 and 30 seconds. Any other
// mode, including 0 for no group, returns none, which stops location updates and starts no
// download timer.
std::optional<Sharing> sharingFor(std::int32_t travelMode) {
    switch (travelMode) {
        case 1: return Sharing{platform::kCLLocationAccuracyBestForNavigation, 5.0, std::chrono::seconds(10)};
        case 2: return Sharing{platform::kCLLocationAccuracyBest, 5.0, std::chrono::seconds(20)};
        case 3: return Sharing{platform::kCLLocationAccuracyNearestTenMeters, 10.0, std::chrono::seconds(30)};
        default: return std::nullopt;
    }
}

// 0 when no group is joined, a mode sharingFor does not share in.
std::int32_t travelModeOf(const std::shared_ptr<Group>& group) { return group ? group->GroupType : 0; }


// Where a waypoint's pin stands and what it is titled; none without a place (not a pin off the
// coast of Africa at 0,0).
struct WaypointPin {
    platform::LocationCoordinate2D coordinate;
    std::string title;
};
// Needs both coordinates; the title is the waypoint's number cut to an int, "0" when it has none.
// The coordinates are narrowed like the pins' own, so waypointPinsShow can compare them exactly.
std::optional<WaypointPin> waypointPin(const std::shared_ptr<Waypoint>& waypoint) {
    if (!waypoint || !waypoint->lati || !waypoint->longi) return std::nullopt;
    return WaypointPin{{KelpaAnnotation::narrowed(*waypoint->lati), KelpaAnnotation::narrowed(*waypoint->longi)},
                       fmt::format("{}", static_cast<int>(waypoint->number.value_or(0)))};
}

// The region shown until the person moves the map; setupRegion applies it once the view loads.
const platform::CoordinateRegion kInitialRegion{{51.299711, 10.107422}, {8.5, 8.5}};
const ui::Color kRouteColor{55.0 / 255, 168.0 / 255, 219.0 / 255, 1.0};
constexpr double kRouteWidth = 10.0;
constexpr double kCalloutPictureSide = 30;
// Alpha of a member pin whose position is older than staleAfter.
constexpr double kStaleAlpha = 0.45;
// How long the line saying who arrived at a waypoint stays.
constexpr std::chrono::seconds kTripBannerShown{10};
}  // namespace

void MapViewController::loadView() {
    MasterViewController::loadView();
    map = std::make_shared<platform::MapView>("map");
    map->setAccessibilityLabel("Map");
    // The device's own marker is the map's; this screen leaves its look to the map.
    map->setShowsUserLocation(true);
    view()->addSubview(map);
    groupStatus = std::make_shared<ui::Label>("groupStatus");
    view()->addSubview(groupStatus);
    sharingCaption = std::make_shared<ui::Label>("sharingCaption");
    view()->addSubview(sharingCaption);
    waitingMembers = std::make_shared<ui::Label>("waitingMembers");
    view()->addSubview(waitingMembers);
    offlineNotice = std::make_shared<ui::Label>("offlineNotice");
    view()->addSubview(offlineNotice);
    startHint = std::make_shared<ui::Label>("startHint");
    startHint->setText("Join or create a group in the Groups tab");
    view()->addSubview(startHint);
    tripBanner = std::make_shared<ui::Label>("tripBanner");
    tripBanner->setHidden(true);
    view()->addSubview(tripBanner);
    unjoinButton = std::make_shared<ui::Button>("unjoin");
    unjoinButton->setTitle("Leave group");
    unjoinButton->addTarget(ui::Control::Event::primaryAction, [this](ui::Control& sender) { unjoin(&sender); });
    view()->addSubview(unjoinButton);
    showEveryoneButton = std::make_shared<ui::Button>("showEveryone");
    showEveryoneButton->setTitle("Show everyone");
    showEveryoneButton->addTarget(ui::Control::Event::primaryAction, [this](ui::Control&) { showEveryone(); });
    view()->addSubview(showEveryoneButton);
    tripButton = std::make_shared<ui::Button>("tripBoard");
    tripButton->setTitle("Trip board");
    tripButton->setAccessibilityLabel("Trip board");
    tripButton->addTarget(ui::Control::Event::primaryAction, [this](ui::Control&) { showTripBoard(); });
    view()->addSubview(tripButton);
}

void MapViewController::showTripBoard() {
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::make_shared<TripBoardViewController>(), true);
}

void MapViewController::viewDidLoad() {
    MasterViewController::viewDidLoad();
    // The map fills the screen; the bar is hidden here and on each appearance, and shown again on
    // disappearance for the screens pushed after this one.
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
    setupRegion();
    memberAnnotations.clear();
    waypointAnnotations.clear();
    // Emptied first, so loading the view again does not keep the earlier subscriptions in the
    // list.
    observers_.clear();
    observers_.push_back(observe("reloadMembers", &MapViewController::reloadMembers));
    observers_.push_back(observe(ServiceReachability::kChangedNotification,
                                 [](MapViewController& self, const auto&) { self.showOfflineNotice(); }));
    observers_.push_back(observe("positionsPushed", &MapViewController::positionsPushed));
    observers_.push_back(observe("viewersPushed", &MapViewController::viewersPushed));
    observers_.push_back(observe("tripEventPushed", &MapViewController::tripEventPushed));
    observers_.push_back(observe(KelpaDefaults::kBatterySaverChangedNotification, [](MapViewController& self, const auto&) {
        // A changed battery-saver setting changes the accuracy wanted; only once the location
        // manager exists, which configureLocationSource uses.
        if (self.locationManager) self.configureLocationSource(travelModeOf(Group::getJoinedGroup()));
    }));
    observers_.push_back(observe(Group::kJoinedGroupChangedNotification,
                                 [](MapViewController& self, const auto&) { self.joinedGroupChanged(); }));
}

platform::NotificationSubscription MapViewController::observe(
    const char* name, std::function<void(MapViewController&, const platform::Notification&)> act) {
    return platform::NotificationSubscription(
        platform::Environment::current()->notifications, name,
        [weak = weakAs<MapViewController>(), act = std::move(act)](const platform::Notification& notification) {
            // Handlers hold the screen weakly; a notification after it is gone does nothing.
            if (auto self = weak.lock()) act(*self, notification);
        });
}

void MapViewController::viewWillAppear(bool animated) {
    MasterViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
    followJoinedGroup();
}

void MapViewController::viewWillDisappear(bool animated) {
    // The download timer and the watch stop while the map is hidden; followJoinedGroup starts both
    // again on the next appearance.
    disableLocationDownloader();
    announceWatching(false);
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
    MasterViewController::viewWillDisappear(animated);
}

void MapViewController::followJoinedGroup() {
    auto joined = Group::getJoinedGroup();
    // Recorded first, so joinedGroupChanged can tell whether a later groups load brings another
    // group.
    followedGroup_ = joined;
    setupState();
    // The manager is made on the first appearance only; later ones adjust it to the current mode.
    if (!locationManager) {
        setupLocationManager();
    } else {
        configureLocationSource(travelModeOf(joined));
    }
    // No group: pins, overlays and trails go, and nothing is downloaded, announced or shared.
    if (!joined) return clearGroupFromMap();
    // Coming back to the same group keeps its pins, an open callout and the route drawn.
    if (joined->groupID != pinnedGroupID_) {
        clearGroupFromMap();
        // A new group also gets a fresh battery saver, so distances and turns are not measured
        // from fixes taken for the previous one.
        saver_.reset();
    }
    pinnedGroupID_ = joined->groupID;
    // Also when coming back: the trails fill what happened while the map was not shown.
    loadTrails(*joined);
    followTrip(*joined);
    announceWatching(true);
    // A fix that does not come within two intervals from now is a position not shared.
    if (!lastFixAt_) lastFixAt_ = platform::Environment::current()->mainQueue->now();
    startDownloadingPositions();
    // Waypoint pins are redrawn only when they differ from the group's waypoints in place, title,
    // count or order.
    if (!waypointPinsShow(*joined)) addWaypointAnnotations();
    moveMemberAnnotations();
    // Without this member's device record no fix can be reported, so the members are fetched again
    // first.
    if (!ownDeviceIn(*joined)) return reloadOwnMember(joined);
    // The newest fix is shared at once instead of waiting for an update, which the distance filter
    // may hold back.
    if (auto fix = locationManager->location()) shareFix(*fix);
}

bool MapViewController::ownDeviceIn(const Group& group) {
    auto me = User::getCurrentUser();
    auto member = me ? group.getMemberFromUser(*me) : nullptr;
    return member && member->device;
}

void MapViewController::reloadOwnMember(const std::shared_ptr<Group>& group) {
    // A group joined on its details screen comes from the groups list, where this member had
    // no device yet: until the members are fetched again there is nothing to report with.
    group->loadMembersWithCompletitionHandler(
        [weak = weakAs<MapViewController>(), group](std::optional<RecordList<Member>> members, Info) {
            auto self = weak.lock();
            // The reply is ignored when the screen is gone, the fetch failed, another group was
            // joined meanwhile or the device is still missing.
            if (!self || !members || Group::getJoinedGroup() != group || !ownDeviceIn(*group)) return;
            self->addMemberAnnotations();
            if (auto fix = self->locationManager->location()) self->shareFix(*fix);
        },
        true);
}

void MapViewController::joinedGroupChanged() {
    // Changes while the map is hidden are taken up by followJoinedGroup on the next appearance.
    if (!isViewLoaded() || !isAppeared()) return;
    auto joined = Group::getJoinedGroup();
    // Every groups load brings new records for the same group; only another group, or another
    // travel mode, starts the sharing anew (and its timer with it).
    const bool sameGroup = joined && followedGroup_ && joined->groupID == followedGroup_->groupID &&
                           joined->GroupType == followedGroup_->GroupType;
    // Both null also counts as no change.
    if (sameGroup || joined == followedGroup_) {
        followedGroup_ = joined;
        // A new record of the same group may bring other waypoints.
        if (joined) followTrip(*joined);
        // A newer record of the same group may still lack this member's device; it is fetched
        // again.
        if (joined && !ownDeviceIn(*joined)) reloadOwnMember(joined);
        return;
    }
    // The timer belongs to the group it was started for, and so does the watch.
    disableLocationDownloader();
    announceWatching(false);
    followJoinedGroup();
}

void MapViewController::setupLocationManager() {
    map->setDelegate(weakAs<platform::MapViewDelegate>());
    locationManager = platform::LocationManager::create();
    // Authorisation is asked for only where ScreenSupport reports system version 8 or later.
    if (ScreenSupport::systemVersion() >= 8.0) {
        locationManager->requestWhenInUseAuthorization();
        locationManager->requestAlwaysAuthorization();
    }
    locationManager->setDelegate(weakAs<platform::LocationManagerDelegate>());
    configureLocationSource(travelModeOf(Group::getJoinedGroup()));
}

void MapViewController::configureLocationSource(std::int32_t travelMode) {
    const std::pair wanted{travelMode, coarseFixes()};
    // Reconfigured only when the mode or the coarse choice changes, e.g. from (2, false) to (2,
    // true) when the battery saver turns on, so repeated calls do not restart updates.
    if (configuredSource_ == wanted) return;
    configuredSource_ = wanted;
    auto sharing = sharingFor(travelMode);
    // A mode that does not share stops updates; the pair is still recorded, so returning to a
    // sharing mode starts them again.
    if (!sharing) {
        locationManager->stopUpdatingLocation();
        return;
    }
    // Coarse fixes ask for hundred-metre accuracy whatever the mode; the distance filter stays the
    // mode's.
    locationManager->setDesiredAccuracy(wanted.second ? platform::kCLLocationAccuracyHundredMeters : sharing->accuracy);
    locationManager->setDistanceFilter(sharing->distanceFilter);
    turnOnLocationManager();
}

void MapViewController::turnOnLocationManager() { locationManager->startUpdatingLocation(); }

void MapViewController::setupState() {
    auto joined = Group::getJoinedGroup();
    groupStatus->setText(joined ? joined->jDescription.value_or("") : "NULL");
    // The leave, show-everyone and trip buttons appear only with a joined group, the start hint
    // only without.
    unjoinButton->setHidden(!joined);
    showEveryoneButton->setHidden(!joined);
    tripButton->setHidden(!joined);
    startHint->setHidden(joined != nullptr);
    showSharingState();
    showWaitingMembers();
    showOfflineNotice();
}

void MapViewController::startDownloadingPositions() {
    // At most one timer runs; disableLocationDownloader must drop it before another group or mode
    // can start its own.
    if (downloadTimer) return;
    auto sharing = sharingFor(travelModeOf(Group::getJoinedGroup()));
    // Modes that do not share fetch no positions.
    if (!sharing) return;
    downloadTimer = platform::Timer::scheduledTimer(
        sharing->downloadInterval, true, [weak = weakAs<MapViewController>()](platform::Timer&) {
            if (auto self = weak.lock()) self->downloadPositions();
        });
}

void MapViewController::downloadPositions() {
    log("download positions");
    // A member standing near a waypoint arrives a minute after the fix that found them there
    // (in the fixes' time: the time since that fix added to its own).
    if (trip_ && trip_->progress().lastFix()) {
        const auto& fix = *trip_->progress().lastFix();
        // The main-queue time since the last fix is added to that fix's own timestamp, so the
        // tracker's clock runs on while no fix comes; when tick yields events, the last fix is
        // uploaded again to carry them.
        const auto since = platform::Environment::current()->mainQueue->now() - tripFixSeenAt_;
        if (!trip_->tick(fix.timestamp + since).empty()) uploadLocation(fix);
    }
    auto asked = Group::getJoinedGroup();
    // Only the group id is captured: the reply goes into whatever record is joined when it
    // arrives, the id being the check.
    auto merged = [weak = weakAs<MapViewController>(), askedID = asked ? asked->groupID : std::nullopt](
                      std::optional<RecordList<Position>> positions, Info error) {
        // Into the joined group as it is when the reply comes (a groups load may have replaced
        // its record meanwhile), and only if it is still the group the positions are of.
        auto group = Group::getJoinedGroup();
        // A group joined meanwhile under another id must not take these positions.
        if (group && group->groupID != askedID) group = nullptr;
        if (!error && positions && group && group->members) {
            for (const auto& member : *group->members) {
                // Only joined members with a device take a position, matched by device id; a
                // device missing from the reply keeps the position it had.
                if (!member || !member->joined || !member->device) continue;
                for (const auto& position : *positions) {
                    if (position && position->deviceID == member->device->deviceID) member->device->position = position;
                }
            }
        }
        log("positions downloaded");
        // A device standing still reports nothing new; the answer says the service is back.
        if (!error && positions) FixBacklog::current().sendRest();
        if (auto self = weak.lock()) {
            self->addMemberAnnotations();
            self->showSharingState();
        }
    };
    // With no group the same handler runs with nothing, so the pins are still cleared and the
    // caption updated.
    if (!asked) return merged(std::nullopt, std::nullopt);
    asked->loadPositionsWithCompletitionHandler(merged);
}

void MapViewController::disableLocationDownloader() {
    if (!downloadTimer) return;
    downloadTimer->invalidate();
    downloadTimer.reset();
}

void MapViewController::disableLocationUploader() {
    if (uploadTimer) uploadTimer->invalidate();
    uploadTimer.reset();
}

void MapViewController::unjoin(ui::View*) {
    auto joined = Group::getJoinedGroup();
    if (!joined) return;
    joined->unjoinWithCompletitionHandler([weak = weakAs<MapViewController>()](std::int32_t code, Info) {
        auto self = weak.lock();
        // A failed leave changes nothing on the screen.
        if (!self || code != 0) return;
        Group::setJoinedGroup(nullptr);
        self->watchingGroupID_.reset();  // leaving ends the watch
        // The joined group is cleared before setupState, which reads it to hide the group's
        // buttons and captions.
        self->setupState();
        self->clearGroupFromMap();
        self->disableLocationDownloader();
        self->disableLocationUploader();
    });
}

void MapViewController::reloadMembers(const platform::Notification&) {
    auto joined = Group::getJoinedGroup();
    if (!joined) return;
    joined->loadMembersWithCompletitionHandler(
        [joined](std::optional<RecordList<Member>> members, Info error) {
            // Failures are only logged; the members shown before stay.
            if (error || !members) {
                log(error.value_or("(null)"));
                return;
            }
            joined->members = *members;
        },
        true);
}

void MapViewController::positionsPushed(const platform::Notification& notification) {
    const auto* push = std::any_cast<nlohmann::json>(&notification.object);
    auto joined = Group::getJoinedGroup();
    // Pins move only when takePushedPositions reports that the push changed the joined group.
    if (!push || !joined || !joined->takePushedPositions(*push)) return;
    moveMemberAnnotations();
}

void MapViewController::didUpdateToLocation(platform::LocationManager&, const platform::Location& newLocation,
                                            const std::optional<platform::Location>&) {
    // A new fix means sharing works: it clears an earlier failure and restarts the clock
    // showSharingState compares with staleAfter.
    lastFixAt_ = platform::Environment::current()->mainQueue->now();
    locationFailed_ = false;
    showSharingState();
    shareFix(newLocation);
}

void MapViewController::followTrip(const Group& group) {
    const auto waypoints = group.waypoints ? TripWaypoint::fromWaypoints(*group.waypoints) : std::vector<TripWaypoint>{};
    // The tracker is kept while the group and its waypoints stay the same, so progress is not lost
    // on every groups load.
    if (trip_ && tripGroupID_ == group.groupID && trip_->progress().waypoints() == waypoints) return;
    tripGroupID_ = group.groupID;
    // The generation lets uploadLocation's handler ignore replies to reports made for an earlier
    // tracker.
    ++tripGeneration_;
    trip_ = TripTracker::forGroup(group);
}

void MapViewController::tripEventPushed(const platform::Notification& notification) {
    const auto* push = std::any_cast<nlohmann::json>(&notification.object);
    auto joined = Group::getJoinedGroup();
    auto me = User::getCurrentUser();
    if (!push || !joined || !joined->groupID || !joined->members || !me) return;
    const auto text = [&](const char* key) {
        const auto* value = JSONConversion::member(*push, key);
        return value ? JSONConversion::valueText(*value) : std::string();
    };
    // Only pushes about the joined group and about somebody else are shown; this user is not told
    // of their own events.
    if (text("groupID") != *joined->groupID || text("userID") == me->userID.value_or("")) return;
    const auto kind = TripEvent::kindNamed(text("event"));
    const auto waypoint = text("waypoint");
    // An unknown event kind or a push without a waypoint shows nothing.
    if (!kind || waypoint.empty()) return;
    for (const auto& member : *joined->members) {
        // The event's user is looked up among the loaded members; one who is not there shows no
        // banner.
        if (!member || !member->user || member->user->userID != std::optional(text("userID"))) continue;
        const auto name = member->user->displayName.value_or("A member");
        showTripBanner(fmt::format("{} {} {}", name, TripEvent::verb(*kind), waypoint));
        // Arrivals also post a system notice; other kinds only show the banner.
        if (*kind == TripEvent::Kind::arrived) SystemNotices::arrived(name, waypoint, *joined);
    }
}

void MapViewController::showTripBanner(const std::string& text) {
    tripBanner->setText(text);
    tripBanner->setHidden(false);
    // A new banner cancels the older timer, so an earlier event cannot hide it before its full ten
    // seconds.
    if (bannerTimer_) bannerTimer_->invalidate();
    bannerTimer_ = platform::Timer::scheduledTimer(kTripBannerShown, false,
                                                   [weak = weakAs<MapViewController>()](platform::Timer&) {
                                                       if (auto self = weak.lock()) self->tripBanner->setHidden(true);
                                                   });
}

void MapViewController::shareFix(const platform::Location& fix) {
    // A fix that makes something happen on the trip is uploaded even when the saver would hold it
    // back.
    const bool happened = trip_ && Group::getJoinedGroup() && !trip_->fix(fix).empty();
    // Remembered for downloadPositions, which adds the time since then to this fix's timestamp.
    tripFixSeenAt_ = platform::Environment::current()->mainQueue->now();
    // The saver applies only with the setting on and a joined group; fixes skipped by this check,
    // trip events included, are never shown to it.
    if (!happened && KelpaDefaults::batterySaver() && Group::getJoinedGroup() && !saver_.shouldReport(fix)) {
        // The own marker still moves to a held fix.
        if (map) map->setUserLocationFix(fix);
        // Held back from the live view, not from the track: it goes with the next batch.
        if (auto joined = Group::getJoinedGroup(); joined->groupID) FixBacklog::current().keep(*joined->groupID, fix);
        return;
    }
    uploadLocation(fix);
}

// Coarse only while saving battery and nobody else looks; a watcher brings back the mode's full
// accuracy.
bool MapViewController::coarseFixes() const { return KelpaDefaults::batterySaver() && !saver_.watched(); }

void MapViewController::setWatchedByOthers(bool watched) {
    // No change in the watched state, no reconfiguration.
    if (saver_.watched() == watched) return;
    saver_.setWatched(watched);
    if (locationManager) configureLocationSource(travelModeOf(Group::getJoinedGroup()));
}

void MapViewController::announceWatching(bool watching) {
    auto joined = Group::getJoinedGroup();
    if (watching) {
        // Announced once per group id: another appearance for the same group sends nothing.
        if (!joined || !joined->groupID || watchingGroupID_ == joined->groupID) return;
        watchingGroupID_ = joined->groupID;
    } else {
        // Nothing to withdraw when no watch was announced.
        if (!watchingGroupID_) return;
        // The group told may since have been left or replaced; the record only carries its id.
        if (!joined || joined->groupID != watchingGroupID_) {
            joined = std::make_shared<Group>();
            joined->groupID = watchingGroupID_;
        }
        // Cleared before the request goes out, so a following announcement for the same group is
        // not skipped.
        watchingGroupID_.reset();
    }
    joined->watchMapWithCompletionHandler(
        watching, [weak = weakAs<MapViewController>(), watching](std::int32_t code, Info info, bool watched) {
            if (code != 0) log(fmt::format("Watching the map failed {}", info.value_or("(null)")));
            auto self = weak.lock();
            // Only an announcement's reply says whether others watch; a withdrawal's reply changes
            // nothing here.
            if (self && watching && code == 0) self->setWatchedByOthers(watched);
        });
}

void MapViewController::viewersPushed(const platform::Notification& notification) {
    const auto* push = std::any_cast<nlohmann::json>(&notification.object);
    auto joined = Group::getJoinedGroup();
    auto me = User::getCurrentUser();
    if (!push || !joined || !joined->groupID || !me) return;
    // watchedByOthers gives none for other pushes or groups, which leave the state as it is.
    if (auto watched = BatterySaver::watchedByOthers(*push, *joined->groupID, me->userID.value_or("")))
        setWatchedByOthers(*watched);
}

void MapViewController::uploadLocation(const platform::Location& location) {
    // The own marker follows every fix given here, whether or not the report reaches the service.
    if (map) map->setUserLocationFix(location);
    auto joined = Group::getJoinedGroup();
    auto me = User::getCurrentUser();
    if (!joined || !me) return;
    // Kept before anything is sent, so that neither a failed report nor a restart loses it.
    const auto kept = joined->groupID ? FixBacklog::current().keep(*joined->groupID, location) : std::nullopt;
    auto member = joined->getMemberFromUser(*me);
    // The fix is already in the backlog when there is no device to report with.
    if (!member || !member->device) return;
    auto& device = *member->device;
    // A device that has not reported in this group yet has no position record; its first
    // report makes one.
    if (!device.position) {
        device.position = std::make_shared<Position>();
        device.position->deviceID = device.deviceID;
    }
    // The progress goes with the report; its events are sent until the service takes them.
    auto trip = trip_ && tripGroupID_ == joined->groupID ? std::optional(trip_->report()) : std::nullopt;
    device.position->reportPosition(
        location.coordinate.latitude, location.coordinate.longitude,
        [weak = weakAs<MapViewController>(), generation = tripGeneration_, trip, kept](std::int32_t code, Info info,
                                                                                     bool watched) {
            auto self = weak.lock();
            const bool current = self && trip && self->trip_ && self->tripGeneration_ == generation;
            if (current && code != 0) self->trip_->failed(*trip);
            // Code 1 is logged; other non-zero codes are not, but every non-zero code marks the
            // trip report failed.
            if (code == 1) {
                log(fmt::format("Position updating failed {}", info.value_or("(null)")));
            } else if (code == 0) {
                log("Position Updated");
                // The service answers again: what it missed meanwhile follows.
                if (kept) FixBacklog::current().delivered(*kept);
                if (!self) return;
                // Each successful report also says whether others watch, so the accuracy follows
                // without waiting for a push.
                self->setWatchedByOthers(watched);
                if (current) self->trip_->delivered(*trip);
            }
        },
        trip, location.timestamp);
}

void MapViewController::didFailWithError(platform::LocationManager&, const std::string& error) {
    log(fmt::format("didFailWithError: {}", error));
    // The caption says the position is not shared until the next fix clears this flag.
    locationFailed_ = true;
    showSharingState();
}

void MapViewController::clearGroupFromMap() {
    // Removing a selected pin closes its callout, and the route goes with the selection.
    map->removeAnnotations(std::vector<std::shared_ptr<platform::Annotation>>(memberAnnotations.begin(),
                                                                             memberAnnotations.end()));
    map->removeAnnotations(std::vector<std::shared_ptr<platform::Annotation>>(waypointAnnotations.begin(),
                                                                             waypointAnnotations.end()));
    // Routes and trails go together; the trails' own record is cleared next so it keeps no overlay
    // the map no longer has.
    map->removeOverlays(map->overlays());
    trails_.clear(*map);
    memberAnnotations.clear();
    waypointAnnotations.clear();
    // With no pinned group, the next followJoinedGroup treats any group as new.
    pinnedGroupID_.reset();
}

void MapViewController::showEveryone() {
    std::vector<platform::LocationCoordinate2D> places;
    for (const auto& pin : memberAnnotations) places.push_back(pin->coordinate());
    for (const auto& pin : waypointAnnotations) places.push_back(pin->coordinate());
    // The own position counts only when the map has a location for it.
    if (auto me = map->userLocation(); me && me->location()) places.push_back(me->coordinate());
    // When around gives no region, the map stays where it is.
    if (auto region = PinsRegion::around(places)) map->setRegion(*region, true);
}

void MapViewController::setupRegion() { map->setRegion(kInitialRegion, true); }

std::shared_ptr<Position> MapViewController::pinnedPosition(const std::shared_ptr<Member>& member) {
    // A member gets a pin only when joined, not the current user (whose marker is the map's) and
    // with both coordinates; moveMemberAnnotations counts pins by this test.
    if (!member || !member->joined) return nullptr;
    auto me = User::getCurrentUser();
    if (me && member->user && member->user->userID == me->userID) return nullptr;
    auto position = member->device ? member->device->position : nullptr;
    return position && position->lati && position->longi ? position : nullptr;
}

void MapViewController::placeMemberPin(const std::shared_ptr<KelpaAnnotation>& pin, const Member& member,
                                       const Position& position) {
    pin->setCoordinate({KelpaAnnotation::narrowed(*position.lati), KelpaAnnotation::narrowed(*position.longi)});
    pin->setTitle(member.user ? member.user->displayName : std::nullopt);
    pin->setSubtitle(fmt::format(
        "synced: {}", position.synchronized ? Functions::getStringFromDate(*position.synchronized) : std::string("(null)")));
    // A pin without a view yet is styled by viewForAnnotation when the map asks for one.
    if (auto view = map->viewForAnnotation(pin)) styleMemberPin(*view, member, position);
}

std::optional<std::chrono::seconds> MapViewController::staleAfter() const {
    auto sharing = sharingFor(travelModeOf(Group::getJoinedGroup()));
    if (!sharing) return std::nullopt;
    // E.g. mode 2 downloads every 20 seconds, so a position older than 40 seconds is stale.
    return 2 * sharing->downloadInterval;
}

void MapViewController::styleMemberPin(platform::AnnotationView& view, const Member& member,
                                       const Position& position) const {
    std::string label = member.user ? member.user->displayName.value_or("") : "";
    const auto limit = staleAfter();
    // A position without a sync time counts as endlessly old: faded, but with no age in its label.
    const auto age = position.synchronized ? std::chrono::duration_cast<std::chrono::seconds>(
                                                 platform::Environment::current()->mainQueue->now() - *position.synchronized)
                                           : std::chrono::seconds::max();
    // With a mode that does not share there is no limit, and no pin fades.
    const bool stale = limit && age > *limit;
    view.setAlpha(stale ? kStaleAlpha : 1.0);
    if (stale && position.synchronized) label += " \u00b7 " + Functions::getAgeTextFromSeconds(age);
    view.setLabel(label.empty() ? std::nullopt : std::optional(label));
}

void MapViewController::showSharingState() {
    // Handlers may call this before loadView made the caption.
    if (!sharingCaption) return;
    auto joined = Group::getJoinedGroup();
    if (!joined) return sharingCaption->setText("Joined group");
    const auto limit = staleAfter();
    const auto now = platform::Environment::current()->mainQueue->now();
    // Standing still, the distance filter lets no fix through; the source still has new ones.
    if (auto fix = locationManager ? locationManager->location() : std::nullopt; fix && fix != lastSeenFix_) {
        lastSeenFix_ = fix;
        lastFixAt_ = now;
    }
    // E.g. in mode 1 the limit is 20 seconds: with no new fix for 25 seconds the caption says the
    // position is not shared.
    const bool waitedTooLong = limit && lastFixAt_ && now - *lastFixAt_ > *limit;
    sharingCaption->setText(locationFailed_ || waitedTooLong ? "Your position is not shared: location unavailable"
                                                              : "Sharing with");
}

void MapViewController::showOfflineNotice() {
    // The pins stay where they were last seen, with their age, meanwhile.
    const auto since = ServiceReachability::offlineSince();
    // The time of day comes from Functions, so a date long past shows only its time.
    offlineNotice->setText(since ? fmt::format("Offline since {}, retrying", Functions::getTimeOfDayFromDate(*since)) : "");
    offlineNotice->setHidden(!since);
}

void MapViewController::showWaitingMembers() {
    auto joined = Group::getJoinedGroup();
    std::string names;
    if (joined && joined->members) {
        auto me = User::getCurrentUser();
        for (const auto& member : *joined->members) {
            // Skips the current user and members without a user record; everyone else without both
            // coordinates is listed, joined or not.
            if (!member || !member->user || (me && member->user->userID == me->userID)) continue;
            const auto& device = member->device;
            if (device && device->position && device->position->lati && device->position->longi) continue;
            // Members without a display name appear as "?", separated by commas.
            names += (names.empty() ? "" : ", ") + member->user->displayName.value_or("?");
        }
    }
    waitingMembers->setText(names.empty() ? "" : "No position yet: " + names);
    waitingMembers->setHidden(names.empty());
}

void MapViewController::addMemberAnnotations() {
    // Removing and adding every pin closes an open callout, which is why moveMemberAnnotations
    // avoids this when it can.
    for (const auto& pin : memberAnnotations) map->removeAnnotation(pin);
    memberAnnotations.clear();
    auto joined = Group::getJoinedGroup();
    if (!joined || !joined->members) return;
    for (const auto& member : *joined->members) {
        auto position = pinnedPosition(member);
        if (!position) continue;
        // The pin holds the member record, from which viewForAnnotation picks its look.
        auto pin = KelpaAnnotation::initWithObject(member);
        placeMemberPin(pin, *member, *position);
        memberAnnotations.push_back(pin);
        map->addAnnotation(pin);
    }
    drawTrails();
    showWaitingMembers();
}

void MapViewController::moveMemberAnnotations() {
    auto joined = Group::getJoinedGroup();
    if (!joined || !joined->members) return addMemberAnnotations();
    // Pins that stand move in place, so that an open callout stays open; a member's first
    // position, or a pinned member gone, draws the pins anew.
    std::size_t pinned = 0;
    // If the number of members with a pin changed, pins must be added or removed, which a full
    // redraw does.
    for (const auto& member : *joined->members) pinned += pinnedPosition(member) != nullptr;
    if (pinned != memberAnnotations.size()) return addMemberAnnotations();
    for (const auto& member : *joined->members) {
        auto position = pinnedPosition(member);
        if (!position) continue;
        auto pin = std::find_if(memberAnnotations.begin(), memberAnnotations.end(), [&](const auto& p) {
            auto held = p->member();
            // Matched by user id, not by record, since a groups load replaces the member records.
            return held && held->user && member->user && held->user->userID == member->user->userID;
        });
        // A member with a position but no matching pin falls back to a full redraw.
        if (pin == memberAnnotations.end()) return addMemberAnnotations();
        placeMemberPin(*pin, *member, *position);
    }
    drawTrails();
    showWaitingMembers();
}

bool MapViewController::waypointPinsShow(const Group& group) const {
    std::vector<WaypointPin> wanted;
    for (const auto& waypoint : group.waypoints.value_or(RecordList<Waypoint>{})) {
        if (auto pin = waypointPin(waypoint)) wanted.push_back(std::move(*pin));
    }
    // Equal only with the same count and, pin by pin in order, the same coordinate and title.
    return std::equal(wanted.begin(), wanted.end(), waypointAnnotations.begin(), waypointAnnotations.end(),
                      [](const WaypointPin& want, const auto& pin) {
                          return pin->coordinate() == want.coordinate && pin->title() == want.title;
                      });
}

void MapViewController::addWaypointAnnotations() {
    for (const auto& pin : waypointAnnotations) map->removeAnnotation(pin);
    waypointAnnotations.clear();
    auto joined = Group::getJoinedGroup();
    if (!joined || !joined->waypoints) return;
    for (const auto& waypoint : *joined->waypoints) {
        auto place = waypointPin(waypoint);
        if (!place) continue;
        auto pin = KelpaAnnotation::initWithObject(waypoint);
        pin->setCoordinate(place->coordinate);
        pin->setTitle(place->title);
        // Waypoint pins carry an empty subtitle.
        pin->setSubtitle("");
        waypointAnnotations.push_back(pin);
        map->addAnnotation(pin);
    }
}

std::shared_ptr<platform::AnnotationView> MapViewController::viewForAnnotation(
    platform::MapView&, const std::shared_ptr<platform::Annotation>& annotation) {
    auto pin = std::dynamic_pointer_cast<KelpaAnnotation>(annotation);
    // Only this screen's own pins get a view here; other annotations, such as the own location,
    // get null.
    if (!pin) return nullptr;
    // Waypoint pins are red with a detail button that leads to calloutAccessoryControlTapped.
    if (pin->waypoint()) {
        auto view = std::make_shared<platform::PinAnnotationView>(annotation, std::nullopt);
        view->setPinColor(platform::PinAnnotationView::red);
        view->setCanShowCallout(true);
        view->setRightCalloutAccessoryView(ui::Button::buttonWithType(ui::Button::Type::detailDisclosure));
        return view;
    }
    auto member = pin->member();
    if (!member) return nullptr;
    auto view = std::make_shared<platform::PinAnnotationView>(annotation, std::nullopt);
    view->setPinColor(platform::PinAnnotationView::green);
    view->setCanShowCallout(true);
    // A member without a pinned position keeps the plain green look.
    if (auto position = pinnedPosition(member)) styleMemberPin(*view, *member, *position);
    if (member->user) {
        // The picture arrives later and is set on this view when it comes.
        member->user->getProfileImageFromAPIWithCompletitionHandler([view](ImagePtr image) {
            auto picture = std::make_shared<ui::ImageView>(std::move(image));
            picture->setFrame({0, 0, kCalloutPictureSide, kCalloutPictureSide});
            view->setLeftCalloutAccessoryView(picture);
        });
    }
    return view;
}

void MapViewController::didSelectAnnotationView(platform::MapView&, platform::AnnotationView& view) {
    // Selecting the own location keeps any route drawn.
    if (std::dynamic_pointer_cast<platform::UserLocation>(view.annotation())) return;
    // Any earlier route goes first, so at most the route to the selected waypoint shows; member
    // pins get no route.
    removeRoute();
    auto pin = std::dynamic_pointer_cast<KelpaAnnotation>(view.annotation());
    if (!pin || !pin->waypoint()) return;
    platform::DirectionsRequest request;
    request.setSource(platform::MapItem::mapItemForCurrentLocation());
    request.setDestination(platform::MapItem::initWithPlacemark(platform::Placemark{pin->coordinate(), {}, {}}));
    request.setRequestsAlternateRoutes(false);
    // One route from the current location, with the transport type of the group's travel mode.
    request.setTransportType(TripRoute::transportTypeFor(travelModeOf(Group::getJoinedGroup())));
    platform::Directions directions(request);
    directions.calculateDirectionsWithCompletionHandler(
        [weak = weakAs<MapViewController>()](std::optional<platform::DirectionsResponse> response, Info error) {
            if (error || !response) {
                log(fmt::format("Error {}", error.value_or("(null)")));
                return;
            }
            // The route is drawn only while the screen exists.
            if (auto self = weak.lock()) self->showRoute(*response);
        });
}

void MapViewController::didDeselectAnnotationView(platform::MapView&, platform::AnnotationView&) { removeRoute(); }

void MapViewController::removeRoute() {
    std::vector<std::shared_ptr<platform::Overlay>> routes;
    for (const auto& overlay : map->overlays())
        if (!trails_.isTrail(overlay)) routes.push_back(overlay);
    map->removeOverlays(routes);
}

void MapViewController::loadTrails(const Group& group) {
    // Only tracks within TrailLines::kSpan before now are asked for.
    const auto since = platform::Environment::current()->mainQueue->now() - TrailLines::kSpan;
    group.loadTracks(since, [weak = weakAs<MapViewController>(), groupID = group.groupID](
                                std::optional<std::vector<TrackPoint>> points, Info error) {
        auto self = weak.lock();
        // A reply for a group no longer pinned is dropped; an error is logged in each of these
        // cases.
        if (!self || !points || self->pinnedGroupID_ != groupID) {
            if (error) log(fmt::format("Loading the trails failed {}", *error));
            return;
        }
        auto me = User::getCurrentUser();
        // The current user's id goes along, empty when there is none.
        self->trails_.take(*points, me && me->userID ? *me->userID : std::string());
        self->drawTrails();
    });
}

void MapViewController::drawTrails() {
    auto joined = Group::getJoinedGroup();
    // Members' current positions extend the trails only for the pinned group; the trails are drawn
    // in any case.
    if (joined && joined->groupID == pinnedGroupID_ && joined->members) {
        for (const auto& member : *joined->members) {
            auto position = pinnedPosition(member);
            if (position && position->synchronized && member->user && member->user->userID)
                trails_.see(*member->user->userID, {*position->lati, *position->longi}, *position->synchronized);
        }
    }
    trails_.draw(*map, platform::Environment::current()->mainQueue->now());
}

void MapViewController::showRoute(const platform::DirectionsResponse& response) {
    for (const auto& route : response.routes) {
        // Routes lie above roads; viewForOverlay styles them.
        if (route.polyline) map->addOverlay(route.polyline, platform::OverlayLevel::aboveRoads);
    }
}

std::shared_ptr<platform::OverlayView> MapViewController::viewForOverlay(
    platform::MapView&, const std::shared_ptr<platform::Overlay>& overlay) {
    // Trails are styled by TrailLines; other polylines are routes, drawn with kRouteWidth and
    // kRouteColor.
    if (trails_.isTrail(overlay)) return trails_.viewFor(overlay);
    auto polyline = std::dynamic_pointer_cast<platform::Polyline>(overlay);
    if (!polyline) return nullptr;
    auto line = std::make_shared<platform::PolylineView>(polyline);
    line->setLineWidth(kRouteWidth);
    line->setStrokeColor(kRouteColor);
    return line;
}

void MapViewController::calloutAccessoryControlTapped(platform::MapView&, platform::AnnotationView& view,
                                                      ui::Control&) {
    auto pin = std::dynamic_pointer_cast<KelpaAnnotation>(view.annotation());
    // Only waypoints have the detail button; taps on anything else do nothing.
    if (!pin || !pin->waypoint()) return;
    if (auto application = ui::Application::sharedApplication()) {
        application->openURL(directionsURL(pin->coordinate(), travelModeOf(Group::getJoinedGroup())));
    }
}

std::string MapViewController::directionsURL(const platform::LocationCoordinate2D& coordinate, std::int32_t travelMode) {
    const auto& page = platform::Environment::current()->mapsDirectionsURL;
    // openstreetmap.org's directions page ignores "daddr": it reads "route" (from;to, each
    // "latitude,longitude", the start left for the person) and the routing engine by mode.
    if (page.find("://www.openstreetmap.org/directions") != std::string::npos ||
        page.find("://openstreetmap.org/directions") != std::string::npos) {
        // Modes 1, 2 and 3 pick the car, bike and foot engines; any other mode leaves the engine
        // out.
        const char* engine = travelMode == 1 ? "fossgis_osrm_car"
                             : travelMode == 2 ? "fossgis_osrm_bike"
                             : travelMode == 3 ? "fossgis_osrm_foot"
                                               : nullptr;
        // %3B and %2C are the encoded ";" and ",", the start left empty: 52.5, 13.4 in mode 3
        // gives "?engine=fossgis_osrm_foot&route=%3B52.500000%2C13.400000".
        return fmt::format("{}?{}route=%3B{:f}%2C{:f}", page, engine ? fmt::format("engine={}&", engine) : "",
                           coordinate.latitude, coordinate.longitude);
    }
    // Any other page gets the destination as daddr, with six decimals each.
    return fmt::format("{}?daddr={:f},{:f}", page, coordinate.latitude, coordinate.longitude);
}

}  // namespace kelpa
