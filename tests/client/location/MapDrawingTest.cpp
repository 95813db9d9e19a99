/*
 * Checks how the live map draws the joined group: the opening region, red numbered waypoint pins
 * and green member pins, which records get no pin, routes asked from the routing service when a
 * waypoint is selected, the directions link behind a waypoint's callout button, and how the map
 * follows leaving, rejoining and switching tabs. Most tests use the Drawing fixture, which joins a
 * group through MapFixture, shows the tab bar and settles the app before asserting. The two
 * standalone tests either build a fresh MapFixture per case or call KelpaAnnotation and
 * MapViewController::directionsURL directly.
 */
#include "MapFixture.h"

#include "client/location/KelpaAnnotation.h"
#include "client/model/Member.h"
#include "client/model/Waypoint.h"
#include "platform/maps/DirectionsTransportType.h"
#include "platform/maps/PinAnnotationView.h"
#include "platform/maps/PolylineView.h"
#include "platform/ui/ImageView.h"


namespace kelpa::testing {
namespace {

using namespace std::chrono_literals;

// pinView downcasts because the map hands back a generic annotation view.
struct Drawing : ::testing::Test, MapFixture {
    // The tour's map with the route from here to waypoint 1 drawn.
    void showRouteToWaypoint1() {
        // The device location has to be known before a pin is selected, because the route request
        // starts from it (48.0, 11.0 here).
        app.location->setLastKnownLocation(MapFixture::place(48.0, 11.0));
        join(tour());
        show();
        // Selecting the pin only asks for the route; the count is checked after the settle, once
        // the answer has been drawn.
        ASSERT_TRUE(mapDriver.selectPin("1"));
        app.t.settle();
        ASSERT_EQ(mapDriver.routeCount(), 1u);
    }
    std::shared_ptr<platform::PinAnnotationView> pinView(const std::string& title) {
        // Yields null when no pin has that title or its view is not a pin view, so callers that
        // dereference the result rely on the pin existing.
        return std::dynamic_pointer_cast<platform::PinAnnotationView>(
            mapDriver.map()->viewForAnnotation(mapDriver.pin(title)));
    }
};

TEST_F(Drawing, TheMapStartsOverGermany) {
    show();
    const auto& region = mapDriver.map()->region();
    EXPECT_DOUBLE_EQ(region.center.latitude, 51.299711);
    EXPECT_DOUBLE_EQ(region.center.longitude, 10.107422);
    EXPECT_DOUBLE_EQ(region.span.latitudeDelta, 8.5);
    EXPECT_DOUBLE_EQ(region.span.longitudeDelta, 8.5);
    // The opening region is set with animation.
    EXPECT_TRUE(mapDriver.map()->lastRegionAnimated());
}

TEST_F(Drawing, OtherJoinedMembersAreGreenPinsAndWaypointsNumberedRedPins) {
    join(tour());
    show();
    auto pins = mapDriver.pins();
    // Waypoints first (drawn first on appearing), then members; no pin for Ann herself or for
    // Cid, who has not joined.
    ASSERT_EQ(pins.size(), 3u);
    EXPECT_EQ(pins[0], "0");
    EXPECT_EQ(pins[1], "1");
    // rfind at position 0 is a starts-with check; the rest of the title carries the sync time.
    EXPECT_EQ(pins[2].rfind("Bob | synced: ", 0), 0u) << pins[2];
    EXPECT_EQ(pinView("0")->pinColor(), platform::PinAnnotationView::red);
    EXPECT_TRUE(pinView("0")->canShowCallout());
    // The waypoint callout's right accessory is a detail-disclosure button, the one
    // tapCalloutDetail presses in the directions test.
    auto detail = std::dynamic_pointer_cast<platform::ui::Button>(pinView("0")->rightCalloutAccessoryView());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->buttonType(), platform::ui::Button::Type::detailDisclosure);
    EXPECT_EQ(pinView("Bob")->pinColor(), platform::PinAnnotationView::green);
    EXPECT_TRUE(pinView("Bob")->canShowCallout());
    // One member annotation (Bob) and two waypoint annotations, matching the three pins.
    EXPECT_EQ(screen->memberAnnotations.size(), 1u);
    EXPECT_EQ(screen->waypointAnnotations.size(), 2u);
}

TEST_F(Drawing, AMembersPictureArrivesInTheCalloutLater) {
    join(tour());
    show();
    auto view = pinView("Bob");
    // The service has no picture (no reply): the default one shows, 30 by 30.
    auto picture = std::dynamic_pointer_cast<platform::ui::ImageView>(view->leftCalloutAccessoryView());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->frame(), (platform::ui::Rect{0, 0, 30, 30}));
}

TEST_F(Drawing, MembersWithoutAPlaceOrNotJoinedGetNoPin) {
    auto halfPlaced = member("8", "Dan", "D8", std::pair{48.0, 11.0});
    // Ann is this device's own user, Bob has no position, Dan has a latitude but no longitude, and
    // Eve has no joined time, so none of the four gets a pin.
    halfPlaced["Device"]["Position"].erase("longi");
    auto notJoined = member("9", "Eve", "D9", std::pair{48.0, 11.0});
    notJoined.erase("joined");
    join(groupJSON(1, json::array({member("5", "Ann", "D5", std::pair{48.0, 11.0}), member("6", "Bob", "D6"),
                                   halfPlaced, notJoined})));
    show();
    EXPECT_TRUE(mapDriver.pins().empty());
}

TEST_F(Drawing, AWaypointWithoutAPlaceHasNoPin) {
    auto group = tour();
    // Waypoint 2 has no coordinates and waypoint 3 only a latitude; a waypoint needs both to get a
    // pin.
    group["Waypoints"].push_back({{"waypointID", "w2"}, {"number", 2}, {"groupID", "17"}});
    group["Waypoints"].push_back({{"waypointID", "w3"}, {"number", 3}, {"groupID", "17"}, {"lati", 47.0}});
    join(group);
    show();
    EXPECT_TRUE(mapDriver.pin("0"));
    EXPECT_TRUE(mapDriver.pin("1"));
    EXPECT_FALSE(mapDriver.pin("2"));
    EXPECT_FALSE(mapDriver.pin("3"));
}

TEST_F(Drawing, EachCycleReplacesTheMemberPinsInsteadOfMovingThem) {
    join(tour());
    show();
    auto first = mapDriver.pin("Bob");
    // Queued as the reply to the next download; ten seconds of virtual time covers one download
    // cycle.
    app.t.http().queueJSONForAction(201, json::array({position("D6", 48.6, 11.6)}));
    run(10s);
    auto second = mapDriver.pin("Bob");
    ASSERT_TRUE(second);
    // A new annotation object replaces the old one, which keeps 48.5. The latitudes are compared
    // as float because that is the precision the annotation holds.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->coordinate().latitude, static_cast<float>(48.5));
    EXPECT_EQ(second->coordinate().latitude, static_cast<float>(48.6));
    // Still two waypoints plus Bob: the old member pin is removed, not left beside the new one.
    EXPECT_EQ(mapDriver.pins().size(), 3u);
}

TEST_F(Drawing, LeavingTakesTheGroupsPinsRouteAndCalloutOffTheMap) {
    ASSERT_NO_FATAL_FAILURE(showRouteToWaypoint1());
    // A reply with code 0 lets the leave request succeed.
    app.t.http().queueJSONForAction(308, {{"code", 0}});
    driver.tap("unjoin");
    app.t.settle();
    EXPECT_TRUE(mapDriver.pins().empty());
    EXPECT_EQ(mapDriver.routeCount(), 0u);
    // The selected waypoint is deselected as well, so no callout stays open on an empty map.
    EXPECT_TRUE(mapDriver.map()->selectedAnnotations().empty());
    EXPECT_EQ(driver.text("groupStatus"), "NULL");
    EXPECT_TRUE(driver.isVisible("startHint"));
}

TEST_F(Drawing, AGroupLeftElsewhereGoesFromTheMapToo) {
    join(tour());
    show();
    EXPECT_FALSE(driver.isVisible("startHint"));
    // The joined group is cleared directly, outside the map, and the map still follows once the
    // app settles.
    Group::setJoinedGroup(nullptr);
    app.t.settle();
    EXPECT_TRUE(mapDriver.pins().empty());
    EXPECT_TRUE(driver.isVisible("startHint"));
    EXPECT_EQ(driver.text("startHint"), "Join or create a group in the Groups tab");
}

TEST_F(Drawing, ShowEveryoneFitsTheMembersThisDeviceAndTheWaypoints) {
    show();
    // With no joined group the button stays hidden.
    EXPECT_FALSE(driver.isVisible("showEveryone"));
    app.location->setLastKnownLocation(MapFixture::place(47.9, 11.0));
    join(tour());
    ASSERT_TRUE(driver.isVisible("showEveryone"));
    EXPECT_EQ(driver.text("showEveryone"), "Show everyone");
    driver.tap("showEveryone");
    // Bob at 48.5,11.5, the waypoints at 48.1 and 48.5 by 11.25, this device at 47.9,11.0; the
    // extent with a margin.
    const auto& region = mapDriver.map()->region();
    // Latitudes run from 47.9 to 48.5, giving centre 48.2 and extent 0.6; longitudes run from 11.0
    // to 11.5, giving centre 11.25 and extent 0.5; each extent is then widened by 1.4.
    EXPECT_NEAR(region.center.latitude, 48.2, 1e-5);
    EXPECT_NEAR(region.center.longitude, 11.25, 1e-5);
    EXPECT_NEAR(region.span.latitudeDelta, 0.6 * 1.4, 1e-5);
    EXPECT_NEAR(region.span.longitudeDelta, 0.5 * 1.4, 1e-5);
}

TEST_F(Drawing, AnotherTabAndBackKeepsTheRegionTheCalloutAndTheRoute) {
    ASSERT_NO_FATAL_FAILURE(showRouteToWaypoint1());
    const platform::CoordinateRegion looked{{48.3, 11.3}, {0.2, 0.3}};
    mapDriver.map()->setRegion(looked, false);  // as the person's panning leaves it
    auto bob = mapDriver.pin("Bob");

    goElsewhere();
    comeBack();
    // Returning to the tab must not reset the region the person left.
    EXPECT_EQ(mapDriver.map()->region(), looked);
    EXPECT_EQ(mapDriver.routeCount(), 1u);
    ASSERT_EQ(mapDriver.map()->selectedAnnotations().size(), 1u);
    EXPECT_EQ(mapDriver.map()->selectedAnnotations().front()->title(), "1");
    // The same annotation object: coming back does not rebuild Bob's pin.
    EXPECT_EQ(mapDriver.pin("Bob"), bob);
    // Only the first selection asked for a route; the route shown after returning is the one that
    // was kept.
    EXPECT_EQ(routing->asked().size(), 1u);
}

TEST_F(Drawing, AnotherGroupJoinedMeanwhileReplacesThePins) {
    join(tour());
    show();
    goElsewhere();
    auto other = groupJSON(1, json::array({member("5", "Ann", "D5"), member("8", "Dan", "D8", std::pair{47.0, 9.0})}),
                           json::array({waypoint(4, 47.1, 9.1)}));
    other["groupID"] = "18";
    // Joined while the map is hidden, so the change only shows on coming back.
    join(other);
    comeBack();
    auto pins = mapDriver.pins();
    // Only group 18's waypoint 4 and Dan are left. Ann has a device but no position, so she adds
    // no pin.
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0], "4");
    EXPECT_EQ(pins[1].rfind("Dan | ", 0), 0u) << pins[1];
}

// Each case builds a fresh MapFixture, so it starts with a new map and no recorded route requests.
TEST(DrawingRoutes, AWaypointsRouteUsesTheTravelModesTransport) {
    struct Case {
        int type;
        unsigned transport;
    };
    // Car, walking, bike (any way), and a mode that leaves the default.
    const Case cases[] = {{1, platform::automobile}, {3, platform::walking}, {2, platform::any}, {0, platform::any}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        MapFixture m;
        m.app.location->setLastKnownLocation(MapFixture::place(48.0, 11.0));
        m.join(MapFixture::tour(c.type));
        m.show();
        ASSERT_TRUE(m.mapDriver.selectPin("1"));
        m.app.t.settle();
        auto asked = m.routing->asked();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].transportType, c.transport);
        // One request per selection, never asking for alternatives.
        EXPECT_FALSE(asked[0].alternatives);
        EXPECT_EQ(asked[0].to.latitude, static_cast<float>(48.5));
        // The start is the device's last known location, compared as double; the destination is
        // the waypoint's stored latitude, compared as float.
        EXPECT_EQ(asked[0].from.latitude, 48.0);
        ASSERT_EQ(m.mapDriver.routeCount(), 1u);
        auto line = std::dynamic_pointer_cast<platform::PolylineView>(
            m.mapDriver.map()->viewForOverlay(m.mapDriver.map()->overlays()[0]));
        ASSERT_TRUE(line);
        // The route is drawn as one polyline overlay in the above-roads level, 10 wide.
        EXPECT_EQ(line->lineWidth(), 10.0);
        EXPECT_EQ(line->strokeColor(), (platform::ui::Color{55.0 / 255, 168.0 / 255, 219.0 / 255, 1.0}));
        EXPECT_EQ(m.mapDriver.map()->overlaysInLevel(platform::OverlayLevel::aboveRoads).size(), 1u);
    }
}

TEST_F(Drawing, TheRouteGoesOnDeselectionAndOnAnotherSelection) {
    app.location->setLastKnownLocation(MapFixture::place(48.0, 11.0));
    join(tour());
    show();
    mapDriver.selectPin("0");
    app.t.settle();
    ASSERT_EQ(mapDriver.routeCount(), 1u);
    // The route goes at once on deselection, without waiting for a settle.
    mapDriver.deselectPin();
    EXPECT_EQ(mapDriver.routeCount(), 0u);

    mapDriver.selectPin("0");
    app.t.settle();
    ASSERT_EQ(mapDriver.routeCount(), 1u);
    // A member pin clears the route and asks for none.
    mapDriver.selectPin("Bob");
    app.t.settle();
    EXPECT_EQ(mapDriver.routeCount(), 0u);
    // Both requests were for waypoint 0; selecting Bob added none.
    EXPECT_EQ(routing->asked().size(), 2u);

    // Another waypoint: one route, to it.
    mapDriver.selectPin("0");
    app.t.settle();
    mapDriver.selectPin("1");
    app.t.settle();
    // Selecting waypoint 1 right after waypoint 0 replaces the route rather than adding a second
    // one.
    EXPECT_EQ(mapDriver.routeCount(), 1u);
}

TEST_F(Drawing, DirectionsThatFailAreLoggedAndDrawNothing) {
    // Set before any selection, so route() records the request and returns this message as the
    // error alternative.
    routing->failWith = "no route";
    app.location->setLastKnownLocation(MapFixture::place(48.0, 11.0));
    join(tour());
    show();
    mapDriver.selectPin("1");
    app.t.settle();
    EXPECT_EQ(mapDriver.routeCount(), 0u);
    // The controller logs the service's message with an "Error " prefix.
    EXPECT_TRUE(app.t.logged("Error no route"));
}

TEST_F(Drawing, TheCalloutButtonOpensDirectionsToTheNarrowedPlace) {
    join(tour());
    show();
    mapDriver.selectPin("0");  // stored at 48.1, 11.25
    app.t.settle();
    ASSERT_TRUE(mapDriver.tapCalloutDetail("0"));
    mapDriver.selectPin("1");  // stored at 48.5, 11.25
    app.t.settle();
    // The waypoint's latitude is held as a float, so 48.1 prints as 48.099998 with six decimals,
    // while 48.5 and 11.25 are exact in float. %3B and %2C are the percent-encoded ";" and ",".
    ASSERT_TRUE(mapDriver.tapCalloutDetail("1"));
    // openstreetmap.org reads the destination from "route" (it ignores "daddr"), by car here.
    EXPECT_EQ(app.urls->opened,
              (std::vector<std::string>{
                  "https://www.openstreetmap.org/directions?engine=fossgis_osrm_car&route=%3B48.099998%2C11.250000",
                  "https://www.openstreetmap.org/directions?engine=fossgis_osrm_car&route=%3B48.500000%2C11.250000"}));
}

// The page comes from the environment. A page that is not openstreetmap.org gets a plain daddr
// query. openstreetmap.org, with or without www, gets a route parameter plus an engine chosen by
// travel mode (1 car, 2 bike, 3 foot), and mode 0 adds no engine.
TEST_F(Drawing, TheDirectionsPageIsTheEnvironmentsMapsApplication) {
    const struct {
        std::string page;
        std::int32_t travelMode;
        std::string url;
    } cases[] = {
        {"http://maps.example/dir", 1, "http://maps.example/dir?daddr=-33.500000,151.250000"},
        {"https://www.openstreetmap.org/directions", 2,
         "https://www.openstreetmap.org/directions?engine=fossgis_osrm_bike&route=%3B-33.500000%2C151.250000"},
        {"https://www.openstreetmap.org/directions", 3,
         "https://www.openstreetmap.org/directions?engine=fossgis_osrm_foot&route=%3B-33.500000%2C151.250000"},
        {"https://openstreetmap.org/directions", 0, "https://openstreetmap.org/directions?route=%3B-33.500000%2C151.250000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        app.t.env().mapsDirectionsURL = c.page;
        EXPECT_EQ(MapViewController::directionsURL({-33.5, 151.25}, c.travelMode), c.url);
    }
}

// initWithObject keeps the record and hands it back through member() or waypoint() according to
// its type; any other object gives neither.
TEST(KelpaAnnotationRecord, TheHeldRecordDecidesTheKind) {
    auto member = std::make_shared<Member>();
    auto waypoint = std::make_shared<Waypoint>();
    auto asMember = KelpaAnnotation::initWithObject(member);
    auto asWaypoint = KelpaAnnotation::initWithObject(waypoint);
    auto other = KelpaAnnotation::initWithObject(std::make_shared<int>(3));
    EXPECT_EQ(asMember->member(), member);
    EXPECT_FALSE(asMember->waypoint());
    EXPECT_EQ(asWaypoint->waypoint(), waypoint);
    EXPECT_FALSE(asWaypoint->member());
    EXPECT_FALSE(other->member());
    EXPECT_FALSE(other->waypoint());
    // A member record with nothing filled in yields no title.
    EXPECT_FALSE(asMember->title());
}

}  // namespace
}  // namespace kelpa::testing
