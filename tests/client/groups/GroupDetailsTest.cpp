// A group's details: its fields with dates shown as days, the join control decided by the
// joined group and the window, a join or leave that pops back on success only, the
// advertising control for the leader, and the group handed on to members and waypoints.
#include "GroupsFixture.h"

#include "client/bluetooth/GroupAdvertiser.h"
#include "client/bluetooth/MasterViewController.h"
#include "client/groups/GroupDetailsViewController.h"
#include "client/trip/TripExport.h"
#include "platform/ui/Application.h"
#include "platform/ui/SegmentedControl.h"

#include <fstream>
#include <iterator>

namespace kelpa::testing {
namespace {

// kNone is the index a segmented control reports when no segment is selected.
constexpr int kNone = platform::ui::SegmentedControl::noSegment;

// Tour (17) of Ann (5), Bob (6) and Cid (7); Bob leads unless Ann does.
json tour(bool annLeads = false, const std::string& start = "2026-03-01T18:30:00",
          const std::string& end = "2026-03-04T07:15:00") {
    // Builds group 17 with members 5, 6 and 7, where exactly one of Ann (5) and Bob (6) leads.
    return GroupsFixture::group("17", "Tour",
                                json::array({GroupsFixture::member("5", annLeads), GroupsFixture::member("6", !annLeads),
                                             GroupsFixture::member("7", false)}),
                                start, end);
}

std::shared_ptr<GroupDetailsViewController> detailsOf(GroupsFixture& f) {
    // The screen comes from the fixture's storyboard by name; the cast gives null if that scene
    // holds another class.
    return std::dynamic_pointer_cast<GroupDetailsViewController>(f.screen("GroupDetails"));
}

struct GroupDetails : ::testing::Test {
    // The group is set before the screen is shown, as every test here does.
    void open(std::shared_ptr<Group> group) {
        details->group = std::move(group);
        f.show(details);
    }
    std::shared_ptr<platform::ui::SegmentedControl> segment(const char* name) {
        return f.driver.find<platform::ui::SegmentedControl>(name);
    }
    // Starts a probe and runs the loop for two seconds; the returned probe holds the names it
    // heard advertised.
    std::shared_ptr<ScanProbe> scan() {
        auto probe = std::make_shared<ScanProbe>();
        probe->start();
        f.app.t.loop().runFor(std::chrono::seconds(2));
        return probe;
    }

    GroupsFixture f;
    std::shared_ptr<GroupDetailsViewController> details = detailsOf(f);
};

TEST_F(GroupDetails, ShowsTheFieldsWithDaysOnly) {
    json with = tour();
    // One waypoint is added so that its count (1) can be told apart from the member count (3).
    with["Waypoints"] = json::array({{{"waypointID", "w1"}, {"lati", 48.0}, {"longi", 11.0}, {"number", 0}}});
    open(Group::initWithJSON(with));
    EXPECT_EQ(f.driver.text("groupID"), "17");
    EXPECT_EQ(f.driver.text("groupDescription"), "Tour");
    EXPECT_EQ(f.driver.text("groupType"), "Bike");
    // Late and early hours on purpose: a time of day or a zone shift would show.
    EXPECT_EQ(f.driver.text("groupCreated"), "Feb 20, 2026");
    EXPECT_EQ(f.driver.text("groupStart"), "Mar 1, 2026");
    EXPECT_EQ(f.driver.text("groupEnd"), "Mar 4, 2026");
    EXPECT_EQ(f.driver.text("groupMembers"), "3");
    EXPECT_EQ(f.driver.text("groupWaypoints"), "1");
}

TEST(GroupDetailsCases, TheJoinControlFollowsTheJoinedGroupAndTheWindow) {
    struct Case {
        const char* name;
        const char* joined;  // "this", "other" or none
        const char* start;
        const char* end;
        bool enabled;
        int selected;
    };
    // When this group is joined, the control is enabled with 0 selected even after the window has
    // closed. When another group is joined, it is disabled with nothing selected. With none
    // joined, it is enabled with 1 selected only inside the window, both ends included. The
    // zero-length window and its neighbours one second before and after fix the bounds to the
    // second, and empty dates mean no window.
    const Case cases[] = {
        {"joined to this, window closed", "this", "2026-01-01T00:00:00", "2026-01-02T00:00:00", true, 0},
        {"joined to another, window open", "other", "2026-03-01T00:00:00", "2026-03-03T00:00:00", false, kNone},
        {"none joined, window open", nullptr, "2026-03-01T00:00:00", "2026-03-03T00:00:00", true, 1},
        {"none joined, window open to the second", nullptr, "2026-03-02T09:00:00", "2026-03-02T09:00:00", true, 1},
        {"none joined, window over", nullptr, "2026-02-01T00:00:00", "2026-03-02T08:59:59", false, kNone},
        {"none joined, window to come", nullptr, "2026-03-02T09:00:01", "2026-03-09T00:00:00", false, kNone},
        {"none joined, no window", nullptr, "", "", false, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GroupsFixture fresh;
        auto screen = detailsOf(fresh);
        auto group = Group::initWithJSON(tour(false, c.start, c.end));
        if (c.joined) {
            // For "this", a separately built group with the same id 17 is joined, so the screen
            // must recognise its group without holding the same object.
            Group::setJoinedGroup(std::string(c.joined) == "this" ? Group::initWithJSON(tour())
                                                                  : Group::initWithJSON(GroupsFixture::group("18", "Ride")));
        }
        screen->group = group;
        fresh.show(screen);
        EXPECT_EQ(screen->joinSegment->isEnabled(), c.enabled);
        EXPECT_EQ(screen->joinSegment->selectedSegmentIndex(), c.selected);
    }
}

TEST(GroupDetailsCases, ShareALinkIsOfferedForTheJoinedGroupOnlyAndOpensItsPage) {
    const std::pair<const char*, bool> cases[] = {{"this", true}, {"other", false}, {nullptr, false}};
    for (const auto& [joined, offered] : cases) {
        SCOPED_TRACE(joined ? joined : "none");
        GroupsFixture fresh;
        auto screen = detailsOf(fresh);
        screen->group = Group::initWithJSON(tour());
        if (joined) {
            // Here "this" joins the screen's own group object.
            Group::setJoinedGroup(std::string(joined) == "this" ? screen->group
                                                                : Group::initWithJSON(GroupsFixture::group("18", "Ride")));
        }
        fresh.show(screen);
        EXPECT_EQ(fresh.driver.isVisible("shareLink"), offered);
        if (!offered) continue;
        // An empty reply to the share request (321) is queued; the share screen opens all the
        // same.
        fresh.app.t.http().queueJSONForAction(321, json::array());
        ASSERT_TRUE(fresh.driver.tap("shareLink"));
        fresh.app.t.settle();
        EXPECT_EQ(fresh.driver.frontmostClass(), "ShareLinkViewController");
        EXPECT_EQ(fresh.app.field(321, "groupID"), "17");
    }
}

TEST_F(GroupDetails, ADisabledJoinControlIsNeverEnabledAgain) {
    Group::setJoinedGroup(Group::initWithJSON(GroupsFixture::group("18", "Ride")));
    open(Group::initWithJSON(tour()));
    // Another group is joined, so the control starts out disabled.
    EXPECT_FALSE(f.driver.isEnabled("joinSegment"));
    // The other group is left elsewhere; on coming back the window is open, yet the control stays off.
    Group::setJoinedGroup(nullptr);
    ASSERT_TRUE(f.driver.tap("groupMembers"));
    f.app.t.settle();
    ASSERT_TRUE(f.driver.goBack());
    f.app.t.settle();
    EXPECT_EQ(f.driver.frontmostClass(), "GroupDetailsViewController");
    EXPECT_FALSE(f.driver.isEnabled("joinSegment"));
    // On coming back the selection moves to 1 (not joined), yet the control stays disabled.
    EXPECT_EQ(details->joinSegment->selectedSegmentIndex(), 1);
}

TEST(GroupDetailsCases, AJoinOrLeavePopsBackOnSuccessOnly) {
    struct Case {
        const char* name;
        bool joinedBefore;
        int tapped;
        int action;
        std::optional<json> reply;
        bool popped;
    };
    // A refusal is a nonzero code with an info text.
    const json refused{{"code", 1}, {"info", "window closed"}};
    const Case cases[] = {
        {"join", false, 0, 305, json{{"code", 0}}, true},
        {"join refused", false, 0, 305, refused, false},
        {"join unanswered", false, 0, 305, std::nullopt, false},
        {"leave", true, 1, 308, json{{"code", 0}}, true},
        {"leave refused", true, 1, 308, refused, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GroupsFixture fresh;
        auto screen = detailsOf(fresh);
        screen->group = Group::initWithJSON(tour());
        if (c.joinedBefore) Group::setJoinedGroup(screen->group);
        fresh.show(screen);
        // The unanswered case queues nothing for its action.
        if (c.reply) fresh.app.t.http().queueJSONForAction(c.action, *c.reply);
        // Segment 0 sends the join (305) and segment 1 sends the leave (308).
        EXPECT_TRUE(fresh.driver.selectSegment("joinSegment", c.tapped));
        fresh.app.t.settle();
        EXPECT_EQ(fresh.app.sent(c.action), 1u);
        EXPECT_EQ(fresh.app.field(c.action, "groupID"), "17");
        // No alert appears in any case, refusals included.
        EXPECT_FALSE(fresh.driver.alert());
        if (c.popped) {
            // On success the screen pops back to the root without animation.
            EXPECT_EQ(fresh.stack(), (std::vector<std::string>{"TabPlaceholderViewController"}));
            EXPECT_FALSE(fresh.navigation->lastTransitionOfStackAnimated());
        } else {
            EXPECT_EQ(fresh.driver.frontmostClass(), "GroupDetailsViewController");
            EXPECT_EQ(screen->joinSegment->selectedSegmentIndex(), c.tapped);  // the user's choice stays
        }
    }
}

TEST(GroupDetailsCases, TheAdvertisingControlIsTheLeadersOnlyAndShowsWhatIsOnTheAir) {
    struct Case {
        const char* name;
        bool annLeads;
        const char* advertised;  // "this", "other" or none
        bool radioOn;
        bool shown;
        int selected;
    };
    // Members never see the advertising control. A leader sees 0 only when this group is on the
    // air with the radio on; with the radio off or another group on the air, the control shows 1.
    const Case cases[] = {
        {"member", false, "this", true, false, kNone},
        {"leader, this on the air", true, "this", true, true, 0},
        {"leader, this to advertise but the radio off", true, "this", false, true, 1},
        {"leader, another on the air", true, "other", true, true, 1},
        {"leader, none advertised", true, nullptr, true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GroupsFixture fresh;
        fresh.app.radio->setPoweredOn(c.radioOn);
        auto screen = detailsOf(fresh);
        screen->group = Group::initWithJSON(tour(c.annLeads));
        if (c.advertised) {
            MasterViewController::setGroupToAdvertise(std::string(c.advertised) == "this"
                                                          ? Group::initWithJSON(tour())
                                                          : Group::initWithJSON(GroupsFixture::group("18", "Ride")));
            // Advertising starts and the loop settles before the screen is shown, so the screen
            // sees the group already on the air.
            GroupAdvertiser::shared().startAdvertising();
            fresh.app.t.settle();
        }
        fresh.show(screen);
        EXPECT_EQ(fresh.driver.isVisible("bluetoothSegment"), c.shown);
        // Both the segment and the view holding it must agree on whether it is visible.
        EXPECT_EQ(!screen->bluetoothView->isHidden(), c.shown);
        if (c.shown) {
            EXPECT_EQ(screen->bluetoothSegment->selectedSegmentIndex(), c.selected);
        }
    }
}

TEST_F(GroupDetails, TheGroupStaysDiscoverableAfterItsDetailsGoAndTheNextDetailsCanStopIt) {
    auto group = Group::initWithJSON(tour(true));
    open(group);
    // Selecting 0 puts this group on the air.
    EXPECT_TRUE(f.driver.selectSegment("bluetoothSegment", 0));
    f.app.t.settle();
    // Back to the list: the details screen is let go of, the group stays on the air.
    std::weak_ptr<GroupDetailsViewController> gone = details;
    f.navigation->popViewControllerAnimated(false);
    // Dropping the test's own reference must free the screen; an expired weak_ptr shows nothing
    // else keeps it alive, while advertising goes on.
    details.reset();
    f.app.t.settle();
    ASSERT_TRUE(gone.expired());
    // The advertised name is the group id.
    EXPECT_EQ(scan()->names, (std::vector<std::string>{"17"}));

    // Another details screen of the group shows it found nearby, and switching off works.
    details = detailsOf(f);
    // A freshly built group with the same id is enough for the new screen to show 0, because 17 is
    // already on the air.
    open(Group::initWithJSON(tour(true)));
    EXPECT_EQ(details->bluetoothSegment->selectedSegmentIndex(), 0);
    EXPECT_TRUE(f.driver.selectSegment("bluetoothSegment", 1));
    f.app.t.settle();
    EXPECT_TRUE(scan()->names.empty());
}

TEST_F(GroupDetails, TheAdvertisingControlFollowsTheRadio) {
    open(Group::initWithJSON(tour(true)));
    f.app.radio->setPoweredOn(false);
    f.app.t.settle();
    // With the radio off, selecting 0 cannot go on the air, so the control falls back to 1.
    EXPECT_TRUE(f.driver.selectSegment("bluetoothSegment", 0));
    f.app.t.settle();
    // Nothing can be on the air: the control says so, and the group is still the one to advertise.
    EXPECT_EQ(details->bluetoothSegment->selectedSegmentIndex(), 1);
    EXPECT_TRUE(MasterViewController::getGroupToAdvertise());
    f.app.radio->setPoweredOn(true);
    f.app.t.settle();
    // Once the radio powers on, the control turns to 0 and the group goes on the air with no
    // further tap.
    EXPECT_EQ(details->bluetoothSegment->selectedSegmentIndex(), 0);
    EXPECT_EQ(scan()->names, (std::vector<std::string>{"17"}));
}

TEST_F(GroupDetails, SwitchingAdvertisingOnRestartsItWithThisGroupAndOffStopsIt) {
    auto group = Group::initWithJSON(tour(true));
    open(group);
    // This screen was advertising another group when the leader switches to this one.
    MasterViewController::setGroupToAdvertise(Group::initWithJSON(GroupsFixture::group("18", "Ride")));
    // Goes through the screen's own startAdvertising to put group 18 on the air first.
    details->startAdvertising();
    f.app.t.settle();
    ASSERT_EQ(scan()->names, (std::vector<std::string>{"18"}));

    EXPECT_TRUE(f.driver.selectSegment("bluetoothSegment", 0));
    f.app.t.settle();
    // Switching on replaces 18 with this screen's group and restarts advertising with it.
    EXPECT_EQ(MasterViewController::getGroupToAdvertise(), group);
    EXPECT_EQ(scan()->names, (std::vector<std::string>{"17"}));

    EXPECT_TRUE(f.driver.selectSegment("bluetoothSegment", 1));
    f.app.t.settle();
    // Switching off clears the group to advertise as well as stopping the broadcast.
    EXPECT_FALSE(MasterViewController::getGroupToAdvertise());
    EXPECT_TRUE(scan()->names.empty());
}


// An application that does nothing at launch, there to open the exported file.
struct IdleApplication : platform::ui::ApplicationDelegate {
    // Launch succeeds and provides no window, so nothing is drawn over the screen under test.
    bool didFinishLaunchingWithOptions(platform::ui::Application&, const platform::ui::LaunchOptions&) override {
        return true;
    }
    std::shared_ptr<platform::ui::Window> window() override { return nullptr; }
};

TEST_F(GroupDetails, ExportTripSavesTheTracksAsGpxAndSaysWhere) {
    auto application = std::make_shared<platform::ui::Application>(std::make_shared<IdleApplication>());
    // An application is launched so that the alert's "Open" action has somewhere to open the
    // exported file.
    platform::ui::Application::launch(application);
    // One track point is queued as the reply to the tracks request (204).
    f.app.t.http().queueJSONForAction(
        204, json::array({{{"id", "1"}, {"userID", "6"}, {"deviceID", "D6"}, {"lati", 48.1}, {"longi", 11.2},
                           {"time", "2026-03-02T08:30:00"}}}));
    open(Group::initWithJSON(tour()));
    ASSERT_TRUE(f.driver.tap("exportTrip"));
    f.app.t.settle();
    // The file goes under Documents/Trips and is named from the description and the id.
    const auto file = f.app.t.env().documentsDirectory / "Trips" / "Tour-17.gpx";
    EXPECT_EQ(f.driver.alertTitle(), "Trip exported");
    EXPECT_EQ(f.driver.alertMessage(), "Saved to " + file.string());
    std::ifstream in(file);
    const std::string gpx((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Coordinates are written with seven decimal places.
    EXPECT_NE(gpx.find("<trkpt lat=\"48.1000000\" lon=\"11.2000000\">"), std::string::npos) << gpx;
    ASSERT_TRUE(f.driver.chooseAlertAction("Open"));
    EXPECT_EQ(f.app.urls->opened, (std::vector<std::string>{"file://" + file.string()}));

    // No answer: nothing is written, and the person is told.
    ASSERT_TRUE(f.driver.tap("exportTrip"));
    f.app.t.settle();
    EXPECT_EQ(f.driver.alertTitle(), "Export failed");
    EXPECT_EQ(f.driver.alertMessage(), "Unknown Error");
}

TEST(GroupDetailsCases, TheExportedFileIsNamedForTheGroup) {
    // Each space, slash and colon becomes a dash, so "Alps / lakes: day 2" gives
    // "Alps---lakes--day-2". A description of only dots and a slash leaves no prefix, the same as
    // an empty one, and non-ASCII letters are kept.
    const std::pair<const char*, const char*> cases[] = {
        {"Tour", "Tour-17.gpx"},
        {"Alps / lakes: day 2", "Alps---lakes--day-2-17.gpx"},
        {"../..", "17.gpx"},
        {"", "17.gpx"},
        {"Zürich", "Zürich-17.gpx"},
    };
    for (const auto& [description, file] : cases) {
        // A bare Group with only its id and description set is enough to build the file name.
        Group group;
        group.groupID = "17";
        group.jDescription = description;
        EXPECT_EQ(TripExport::fileNameFor(group), file) << description;
    }
}

}  // namespace
}  // namespace kelpa::testing
