// The two waypoint maps: the last step of planning a group, which numbers the places as pins
// and waypoints from 0 and creates the group, and a group's stored waypoints, read-only.
#include "GroupsFixture.h"

#include "client/groups/GroupDetailsViewController.h"
#include "client/location/AddAnnotationsViewController.h"
#include "client/location/PinsRegion.h"
#include "client/location/WaypointsMapViewController.h"
#include "client/model/Waypoint.h"
#include "platform/ui/Application.h"

namespace kelpa::testing {
namespace {

// One annotation as the tests see it. The title is optional because an annotation may have none,
// and the defaulted == compares the coordinates exactly, with no tolerance.
struct Pin {
    std::optional<std::string> title;
    double latitude;
    double longitude;
    bool operator==(const Pin&) const = default;
};

// Pins are read in the order the map holds its annotations, and the vector comparisons depend on
// that order. While reading, the helper also checks that no annotation has a subtitle.
std::vector<Pin> pins(const platform::MapView& map) {
    std::vector<Pin> out;
    for (const auto& annotation : map.annotations()) {
        EXPECT_FALSE(annotation->subtitle());
        out.push_back({annotation->title(), annotation->coordinate().latitude, annotation->coordinate().longitude});
    }
    return out;
}

// Each placemark gets only a coordinate, with both strings left empty.
std::vector<platform::Placemark> places(std::vector<platform::LocationCoordinate2D> coordinates) {
    std::vector<platform::Placemark> out;
    for (const auto& coordinate : coordinates) out.push_back({coordinate, "", ""});
    return out;
}

// The last step with the places handed in, shown over "Home" like the wizard's stack.
std::shared_ptr<AddAnnotationsViewController> lastStep(GroupsFixture& f, std::vector<platform::Placemark> placemarks,
                                                       RecordList<User> users = {}) {
    // The group gets description "Tour" and GroupType 2, which the create request is later checked
    // to carry. Every field is set before f.show, because the tests read the pins as soon as
    // lastStep returns, without settling.
    auto screen = std::make_shared<AddAnnotationsViewController>();
    screen->placemarks = std::move(placemarks);
    screen->users = std::move(users);
    screen->group = std::make_shared<Group>();
    screen->group->jDescription = "Tour";
    screen->group->GroupType = 2;
    f.show(screen);
    return screen;
}

TEST(AddAnnotations, PlacesBecomePinsAndWaypointsNumberedFromZero) {
    GroupsFixture f;
    // The third place, at 0,0, still gets a pin titled "2", so a zero coordinate here is not
    // treated as a missing one.
    auto screen = lastStep(f, places({{48.1373932, 11.5754485}, {-33.852306, 151.210787}, {0, 0}}));
    EXPECT_EQ(pins(*screen->map), (std::vector<Pin>{{"0", 48.1373932, 11.5754485},
                                                    {"1", -33.852306, 151.210787},
                                                    {"2", 0, 0}}));
    ASSERT_EQ(screen->waypoints.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Waypoint numbers are doubles, so the index is cast before comparing; place i becomes
        // waypoint i.
        EXPECT_EQ(screen->waypoints[i]->number, static_cast<double>(i));
        EXPECT_EQ(screen->waypoints[i]->lati, screen->placemarks[i].coordinate.latitude);
        EXPECT_EQ(screen->waypoints[i]->longi, screen->placemarks[i].coordinate.longitude);
        // The ids stay empty until the service creates the group and its waypoints.
        EXPECT_EQ(screen->waypoints[i]->waypointID, "");
        EXPECT_EQ(screen->waypoints[i]->groupID, "");
    }
    EXPECT_EQ(f.driver.text("create"), "Create");
}

TEST(AddAnnotations, CreatingSendsTheGroupItsWaypointsInOrderAndItsInvitations) {
    GroupsFixture f;
    lastStep(f, places({{48.1, 11.5}, {48.2, 11.6}}),
             {User::initWithJSON(AppFixture::userJSON("6", "Bob")), User::initWithJSON(AppFixture::userJSON("7", "Cleo"))});
    // A successful create reply carrying the new group id "44" and two words.
    f.app.t.http().queueJSONForAction(300, json{{"code", 0}, {"groupID", "44"}, {"wordOne", "kelp"}, {"wordTwo", "otter"}});
    EXPECT_TRUE(f.driver.tap("create"));
    f.app.t.settle();
    EXPECT_EQ(f.app.field(300, "description"), "Tour");
    EXPECT_EQ(f.app.field(300, "groupType"), "2");
    // Each waypoint is sent as its own 400 request, so two places give two requests.
    ASSERT_EQ(f.app.sent(400), 2u);
    // A multiset compares the two numbers without regard to the order the requests were sent in.
    std::multiset<std::string> numbers{*f.app.field(400, "number", 0), *f.app.field(400, "number", 1)};
    EXPECT_EQ(numbers, (std::multiset<std::string>{"0", "1"}));
    // One 306 invitation is sent for each user handed to the step.
    EXPECT_EQ(f.app.sent(306), 2u);
}

TEST(AddAnnotations, NoPlacesGiveNoPinsAndAGroupWithoutWaypoints) {
    GroupsFixture f;
    auto screen = lastStep(f, {});
    EXPECT_TRUE(screen->map->annotations().empty());
    EXPECT_TRUE(screen->waypoints.empty());
    f.app.t.http().queueJSONForAction(300, json{{"code", 0}, {"groupID", "44"}, {"wordOne", "a"}, {"wordTwo", "b"}});
    EXPECT_TRUE(f.driver.tap("create"));
    f.app.t.settle();
    // With no places, only the group request goes out and no 400 is sent.
    EXPECT_EQ(f.app.sent(300), 1u);
    EXPECT_EQ(f.app.sent(400), 0u);
    // The alert title is the two words joined by a space: "a" and "b" give "a b".
    EXPECT_EQ(f.driver.alertTitle(), "a b");
}

TEST(AddAnnotations, TheOutcomeOfCreation) {
    // A case without a reply queues nothing, so its create goes unanswered.
    for (const auto& c : GroupsFixture::creationOutcomes()) {
        SCOPED_TRACE(c.name);
        GroupsFixture f;
        lastStep(f, places({{48.1, 11.5}}));
        if (c.reply) f.app.t.http().queueJSONForAction(300, *c.reply);
        EXPECT_TRUE(f.driver.tap("create"));
        f.expectCreationOutcome(c, "AddAnnotationsViewController");
    }
}

TEST(AddAnnotations, CreateTakesOneTapAtATime) {
    GroupsFixture f;
    auto screen = lastStep(f, places({{48.1, 11.5}}));
    // Code 1 is a refusal, which is answered with the "Failed" alert.
    f.app.t.http().queueJSONForAction(300, json{{"code", 1}, {"info", "no"}});
    EXPECT_TRUE(f.driver.tap("create"));
    // The first is on its way: the button rests, and a second tap makes no second group.
    EXPECT_FALSE(f.driver.isEnabled("create"));
    EXPECT_FALSE(f.driver.tap("create"));
    // Calling next directly bypasses the disabled button, so the single 300 counted below shows
    // the handler itself refuses a second request while one is pending.
    screen->next(nullptr);
    f.app.t.settle();
    EXPECT_EQ(f.app.sent(300), 1u);
    EXPECT_EQ(f.driver.alertTitle(), "Failed");
    // Once the refusal arrives, the button is enabled again.
    EXPECT_TRUE(f.driver.isEnabled("create"));
}

// An application whose window is the fixture's, so screens that left it can still present.
struct FixtureApplication : platform::ui::ApplicationDelegate {
    explicit FixtureApplication(std::shared_ptr<platform::ui::Window> window) : shown(std::move(window)) {}
    bool didFinishLaunchingWithOptions(platform::ui::Application&, const platform::ui::LaunchOptions&) override {
        return true;
    }
    std::shared_ptr<platform::ui::Window> window() override { return shown; }
    std::shared_ptr<platform::ui::Window> shown;
};

TEST(AddAnnotations, TheWordsAreShownAlsoWhenThePersonWentBackMeanwhile) {
    GroupsFixture f;
    // Launching the application makes this delegate's window the one the application reports.
    auto application = std::make_shared<platform::ui::Application>(std::make_shared<FixtureApplication>(f.window));
    platform::ui::Application::launch(application);
    // Holding only a weak_ptr lets the test check, at the end, that the step is released.
    std::weak_ptr<AddAnnotationsViewController> step = lastStep(f, places({{48.1, 11.5}}));
    f.app.t.http().queueJSONForAction(300, json{{"code", 0}, {"groupID", "44"}, {"wordOne", "kelp"}, {"wordTwo", "otter"}});
    EXPECT_TRUE(f.driver.tap("create"));
    // Going back before settling makes the reply arrive after the step has left the stack.
    EXPECT_TRUE(f.driver.goBack());
    f.app.t.settle();
    // Shown once, never again: over whatever screen is in front now.
    EXPECT_EQ(f.driver.alertTitle(), "kelp otter");
    EXPECT_TRUE(f.driver.chooseAlertAction("OK"));
    f.app.t.settle();
    EXPECT_FALSE(f.driver.alert());
    // The alert was shown and dismissed without the step being kept alive.
    EXPECT_TRUE(step.expired());
}

// The "number" key is added only when a number is given.
json waypoint(const std::string& id, double lati, double longi, std::optional<double> number) {
    json w{{"waypointID", id}, {"lati", lati}, {"longi", longi}, {"groupID", "17"}};
    if (number) w["number"] = *number;
    return w;
}

TEST(WaypointsMap, TheGroupsWaypointsFromItsDetailsAsPinsTitledByNumber) {
    GroupsFixture f;
    json tour = GroupsFixture::group("17", "Tour");
    // The waypoints are listed as 4 and then 0, and the pins keep that order rather than sorting
    // by number.
    tour["Waypoints"] = json::array({waypoint("w4", 48.1234567, 11.7654321, 4), waypoint("w0", -33.5, 151.25, 0)});
    auto details = std::dynamic_pointer_cast<GroupDetailsViewController>(f.screen("GroupDetails"));
    ASSERT_TRUE(details);
    details->group = Group::initWithJSON(tour);
    f.show(details);
    EXPECT_TRUE(f.driver.tap("groupWaypoints"));
    f.app.t.settle();
    auto* map = dynamic_cast<WaypointsMapViewController*>(f.driver.frontmost());
    ASSERT_TRUE(map);
    // The map receives the same group object as the details screen, not a copy.
    EXPECT_EQ(map->group, details->group);
    // Single precision, as the pins are placed.
    EXPECT_EQ(pins(*map->mapView), (std::vector<Pin>{{"4", static_cast<float>(48.1234567), static_cast<float>(11.7654321)},
                                                     {"0", -33.5, 151.25}}));
    // The map only reads the stored waypoints and sends no 400 request.
    EXPECT_EQ(f.app.sent(400), 0u);
}

TEST(WaypointsMap, AWaypointWithoutAPlaceHasNoPin) {
    GroupsFixture f;
    auto map = std::make_shared<WaypointsMapViewController>();
    json tour = GroupsFixture::group("17", "Tour");
    // This waypoint's lati is null and it has no longi, so it has no place and gets no pin.
    json noPlace{{"waypointID", "w1"}, {"number", 1}, {"groupID", "17"}, {"lati", nullptr}};
    tour["Waypoints"] = json::array({waypoint("w0", 48.5, 11.25, 0), noPlace});
    map->group = Group::initWithJSON(tour);
    f.show(map);
    EXPECT_EQ(pins(*map->mapView), (std::vector<Pin>{{"0", 48.5, 11.25}}));
    // The region is the one around the pin, not stretched to the equator.
    EXPECT_GT(map->mapView->region().center.latitude, 40);
}

TEST(WaypointsMap, NoWaypointsNoPins) {
    // The map is shown both with an explicitly empty waypoint list and with the list left unset;
    // neither gives pins.
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed);
        GroupsFixture f;
        auto map = std::make_shared<WaypointsMapViewController>();
        map->group = std::make_shared<Group>();
        if (listed) map->group->waypoints = RecordList<Waypoint>{};
        f.show(map);
        EXPECT_TRUE(map->mapView->annotations().empty());
    }
}

TEST(PinsRegion, BothMapsOpenOnTheirPins) {
    // With no pins there is no region at all.
    EXPECT_FALSE(PinsRegion::around({}));
    // One pin: a few streets around it.
    EXPECT_EQ(PinsRegion::around({{48.0, 11.0}}), (platform::CoordinateRegion{{48.0, 11.0}, {0.02, 0.02}}));
    // For these three pins, the midpoint of the extremes and the mean both give 48.5, 12.0. The
    // spans are the ranges scaled by 1.4: a latitude range of 1.0 gives 1.4, and a longitude range
    // of 2.0 gives 2.8.
    auto region = PinsRegion::around({{48.0, 11.0}, {49.0, 13.0}, {48.5, 12.0}});
    ASSERT_TRUE(region);
    EXPECT_DOUBLE_EQ(region->center.latitude, 48.5);
    EXPECT_DOUBLE_EQ(region->center.longitude, 12.0);
    EXPECT_DOUBLE_EQ(region->span.latitudeDelta, 1.4);
    EXPECT_DOUBLE_EQ(region->span.longitudeDelta, 2.8);

    GroupsFixture f;
    // The last step opens its map on the same centre that around gives for its pins.
    auto step = lastStep(f, places({{48.0, 11.0}, {49.0, 13.0}}));
    EXPECT_DOUBLE_EQ(step->map->region().center.latitude, 48.5);
    EXPECT_DOUBLE_EQ(step->map->region().center.longitude, 12.0);
}

}  // namespace
}  // namespace kelpa::testing
